#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::paintHeader (juce::Graphics&) {}
void Content::drawLogoMark (juce::Graphics&, juce::Rectangle<float>) {}

} // namespace mgui
