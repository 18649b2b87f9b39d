// The user's edited note list with its undo and redo history, the published list the
// preview plays, and the small locked getters of the shared members.
#include "processor/MelograProcessor.h"

#include "transcription/NoteOrder.h"

#include <algorithm>

namespace
{
using NoteList = std::shared_ptr<const std::vector<mg::Note>>;

constexpr size_t maxUndoEntries = 60;

NoteList share (std::vector<mg::Note> notes)
{
    return std::make_shared<const std::vector<mg::Note>> (std::move (notes));
}
} // namespace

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

void MelograProcessor::publishNotes()
{
    auto notes = share (buildNotes());
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        std::swap (publishedNotes, notes);
    }
    // The previous list goes here, outside the lock, unless the audio thread still holds it.
}

// The stacks hold note lists of one sample. Once another sample has been loaded they are
// dropped before any use, also when no editor was open to clear them on the new generation.
void MelograProcessor::forgetHistoryOfOtherSamples()
{
    int serial = 0;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        serial = analysisRequests.sampleSerial();
    }
    if (historySerial != serial)
    {
        undoStack.clear();
        redoStack.clear();
        historySerial = serial;
    }
}

void MelograProcessor::commitEdit (std::vector<mg::Note> notes)
{
    forgetHistoryOfOtherSamples();
    std::sort (notes.begin(), notes.end(), mg::noteLess);

    undoStack.push_back (share (buildNotes()));
    if (undoStack.size() > maxUndoEntries)
        undoStack.erase (undoStack.begin());
    redoStack.clear();

    auto edited = share (std::move (notes));
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        std::swap (editedNotes, edited);
    }
    publishNotes();
}

bool MelograProcessor::undo()
{
    forgetHistoryOfOtherSamples();
    if (undoStack.empty())
        return false;

    redoStack.push_back (share (buildNotes()));
    auto entry = std::move (undoStack.back());
    undoStack.pop_back();
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        std::swap (editedNotes, entry);
    }
    publishNotes();
    return true;
}

bool MelograProcessor::redo()
{
    forgetHistoryOfOtherSamples();
    if (redoStack.empty())
        return false;

    undoStack.push_back (share (buildNotes()));
    auto entry = std::move (redoStack.back());
    redoStack.pop_back();
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        std::swap (editedNotes, entry);
    }
    publishNotes();
    return true;
}

void MelograProcessor::clearEdits()
{
    forgetHistoryOfOtherSamples();
    if (! hasEdits())
        return;

    undoStack.push_back (share (buildNotes()));
    redoStack.clear();
    NoteList none;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        std::swap (editedNotes, none);
    }
    publishNotes();
}
