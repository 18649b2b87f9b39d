// Temporary bodies for operations whose full versions are still being written; each is
// removed from this file when its own source file lands.
#include "processor/MelograProcessor.h"

void MelograProcessor::prepareToPlay (double sampleRate, int)
{
    hostSampleRate = sampleRate;
    for (auto& v : voices)
        v.reset();
}

void MelograProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

void MelograProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.appendChild (uiState.createCopy(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MelograProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void MelograProcessor::run() {}
void MelograProcessor::startAnalysis() {}

std::shared_ptr<const mg::Result> MelograProcessor::getResult() const
{
    const juce::SpinLock::ScopedLockType lock (dataLock);
    return result;
}

juce::String MelograProcessor::getAudioFileName() const
{
    const juce::SpinLock::ScopedLockType lock (dataLock);
    return audioFileName;
}

bool MelograProcessor::hasEdits() const
{
    const juce::SpinLock::ScopedLockType lock (dataLock);
    return editedNotes != nullptr;
}

void MelograProcessor::publishNotes() {}
void MelograProcessor::commitEdit (std::vector<mg::Note>) {}
bool MelograProcessor::undo() { return false; }
bool MelograProcessor::redo() { return false; }
void MelograProcessor::clearEdits() {}
std::vector<mg::Note> MelograProcessor::buildNotes() const { return {}; }
mg::NoteSettings MelograProcessor::getNoteSettings() const { return {}; }
double MelograProcessor::getEffectiveBpm() const { return 120.0; }
juce::String MelograProcessor::loadAudioFile (const juce::File&) { return "No se pudo abrir ese archivo. Usa WAV, AIFF, FLAC, OGG o MP3."; }
juce::File MelograProcessor::exportMidiFile (const std::vector<mg::Note>&) { return {}; }
