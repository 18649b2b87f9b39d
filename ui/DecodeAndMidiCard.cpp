#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::paintDecodeButton (juce::Graphics&) {}
void Content::paintMidiCard (juce::Graphics&) {}

} // namespace mgui
