#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::paintTransportBar (juce::Graphics&) {}

} // namespace mgui
