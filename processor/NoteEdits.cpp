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

// Makes list the edited one and publishes it; the list it replaces is released after the
// lock.
void replaceEditedNotes (MelograProcessor& p, NoteList list)
{
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        std::swap (p.editedNotes, list);
    }
    p.publishNotes();
}

// One step of undo (from the undo stack to the redo stack) or of redo (the other way): the
// notes in effect go onto `to`, the newest entry of `from` becomes the edited list. False,
// with nothing changed, when `from` is empty.
bool stepThroughHistory (MelograProcessor& p, std::vector<NoteList>& from, std::vector<NoteList>& to)
{
    if (from.empty())
        return false;

    to.push_back (share (p.buildNotes()));
    auto entry = std::move (from.back());
    from.pop_back();
    replaceEditedNotes (p, std::move (entry));
    return true;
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

    replaceEditedNotes (*this, share (std::move (notes)));
}

bool MelograProcessor::undo()
{
    forgetHistoryOfOtherSamples();
    return stepThroughHistory (*this, undoStack, redoStack);
}

bool MelograProcessor::redo()
{
    forgetHistoryOfOtherSamples();
    return stepThroughHistory (*this, redoStack, undoStack);
}

void MelograProcessor::clearEdits()
{
    forgetHistoryOfOtherSamples();
    if (! hasEdits())
        return;

    undoStack.push_back (share (buildNotes()));
    redoStack.clear();
    replaceEditedNotes (*this, nullptr);
}
