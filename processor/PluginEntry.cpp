#include "processor/MelograProcessor.h"

// The JUCE plug-in entry point, used by both the VST3 wrapper and the standalone shell.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MelograProcessor();
}
