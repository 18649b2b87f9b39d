#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff111215)); }
void Content::renderBackground (juce::Graphics&) {}
void drawPanel (juce::Graphics&, juce::Rectangle<float>, float) {}
void drawText (juce::Graphics&, const juce::String&, float, float, const juce::Font&, juce::Colour, int) {}

} // namespace mgui
