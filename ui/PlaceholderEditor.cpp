/*
 * Fills the whole window with a dark colour and draws one centred line of white text, laid out
 * again from the current bounds on each paint.
 */
#include "ui/PlaceholderEditor.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

PlaceholderEditor::PlaceholderEditor (juce::AudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    setSize (800, 500);
}

void PlaceholderEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15161a));
    g.setColour (juce::Colours::white);
    g.setFont (24.0f);
    g.drawFittedText ("MELOGRA MIDI", getLocalBounds(), juce::Justification::centred, 1);
}

} // namespace mgui
