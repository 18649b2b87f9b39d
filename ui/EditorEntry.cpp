#include "processor/MelograProcessor.h"
#include "ui/MelograEditor.h"

// The processor's one upward call: the shell or the host asks it for its editor.
// Compiled into each program that links the user interface, so that the processor library
// itself never links upwards.
juce::AudioProcessorEditor* MelograProcessor::createEditor()
{
    return new MelograEditor (*this);
}
