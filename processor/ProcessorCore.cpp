#include "processor/MelograProcessor.h"

#include "engine/Model.h"
#include "processor/SettingsFolder.h"

#include <BinaryData.h>

#include <cstdlib>
#include <climits>

namespace
{
// The theme number from "tema.txt": the trimmed text read as C's atoi does (leading
// digits with an optional sign), clamped to 0..2; empty or missing gives 0.
int readThemeNumber (const juce::File& file)
{
    const auto text = file.loadFileAsString().trim();
    if (text.isEmpty())
        return 0;

    // strtol instead of atoi: same parse, but a huge number saturates instead of being undefined.
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit (0L, 2L, value);
}
} // namespace

MelograProcessor::MelograProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread ("MELOGRA"),
      parameters (*this, nullptr, "MELOGRAPARAMS", createParameterLayout())
{
    int size = 0;
    if (const auto* data = BinaryData::getNamedResource ("mgnn_bin", size))
        mgnn::loadModelOnce (data, (size_t) size); // a failure leaves the fallback detector in charge

    loadTheme();
}

MelograProcessor::~MelograProcessor()
{
    // A running analysis sees the stop request between its steps and returns early; its
    // result is dropped and it touches nothing more. The thread is waited for, never killed.
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        analysisRequests.exit();
    }
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void MelograProcessor::loadTheme()
{
    const auto theme = readThemeNumber (mg::getSettingsFolder().getChildFile ("tema.txt"));
    uiState.setProperty ("theme", theme, nullptr);
}

//==============================================================================
const juce::String MelograProcessor::getName() const { return "MELOGRA MIDI"; }
void MelograProcessor::releaseResources() {}
double MelograProcessor::getTailLengthSeconds() const { return 0.0; }
bool MelograProcessor::acceptsMidi() const { return false; }
bool MelograProcessor::producesMidi() const { return false; }
bool MelograProcessor::hasEditor() const { return true; }
int MelograProcessor::getNumPrograms() { return 1; }
int MelograProcessor::getCurrentProgram() { return 0; }
void MelograProcessor::setCurrentProgram (int) {}
const juce::String MelograProcessor::getProgramName (int) { return "MELOGRA"; }
void MelograProcessor::changeProgramName (int, const juce::String&) {}

bool MelograProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    if (input == output)
        return true;

    return input.isDisabled();
}
