// Temporary bodies for operations whose full versions are still being written; each is
// removed from this file when its own source file lands.
#include "processor/MelograProcessor.h"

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
