#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::drawButton (juce::Graphics&, int, bool, const juce::String&, const juce::String&, IconPainter) {}
void Content::drawKnob (juce::Graphics&, int, float, const juce::String&, const juce::String&) {}
void Content::paintControls (juce::Graphics&) {}

} // namespace mgui
