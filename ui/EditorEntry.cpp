#include "processor/MelograProcessor.h"
#include "ui/PlaceholderEditor.h"

// The processor's one upward call: the shell or the host asks it for its editor.
// Compiled into each program that links the user interface (an interface source), so that
// the processor library itself never links upwards.
juce::AudioProcessorEditor* MelograProcessor::createEditor()
{
    return new mgui::PlaceholderEditor (*this);
}
