// Editing notes in the piano roll: selection, moving and stretching, adding and deleting,
// undo and redo, the context menu and the keys. Every change goes to the processor as one
// undoable note list (MelograProcessor::commitEdit); `notes` is then read back from it.
#include "ui/RollEditing.h"

#include "processor/MelograProcessor.h"
#include "ui/Content.h"
#include "ui/MenuCloser.h"

namespace mgui
{

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

constexpr const char* movedStatus = "Nota movida · Ctrl+Z deshace";
constexpr const char* addedStatus = "Nota nueva · arrástrala o alarga su borde";
constexpr const char* backToAnalysisStatus = "Volviste al análisis · Ctrl+Z deshace";

// Pointer travel, in whole design units, below which a press on a note is still a click.
constexpr int dragThreshold = 3;

// The shortest note a stretch leaves: half a grid step, or this with alt (free) held.
constexpr double freeMinimumLength = 0.02;
} // namespace

RollView rollViewOf (const Content& content)
{
    return { content.viewStart, content.viewLength, content.pitchLow, content.pitchHigh };
}

std::function<void (int)> rollMenuHandler (Content& content)
{
    return [safe = juce::Component::SafePointer<Content> (&content)] (int id) {
        if (auto* c = safe.getComponent())
            c->rollMenuChosen (id);
    };
}

//==============================================================================
juce::Rectangle<float> Content::noteBounds (const mg::Note& note) const
{
    return noteBox (rollViewOf (*this), note);
}

int Content::noteAt (juce::Point<float> p) const
{
    return noteIndexAt (rollViewOf (*this), notes, p);
}

juce::MouseCursor Content::rollCursorAt (juce::Point<float> p) const
{
    if (! revealDone)
        return juce::MouseCursor::NormalCursor;

    const int i = noteAt (p);
    if (i < 0)
        return juce::MouseCursor::NormalCursor;

    return inStretchZone (noteBounds (notes[(size_t) i]), p.x) ? juce::MouseCursor::LeftRightResizeCursor
                                                               : juce::MouseCursor::DraggingHandCursor;
}

//==============================================================================
std::shared_ptr<const std::vector<mg::Note>> Content::currentPublishedList() const
{
    // The pointer is copied under the lock because the list can be replaced by others. The copy
    // then keeps its list alive after the lock is released.
    const juce::SpinLock::ScopedLockType lock (processor.dataLock);
    return processor.publishedNotes;
}

// Selected notes are held as indices, so a gesture is valid only for the list it began on. Lists
// are compared by pointer, not by content. As gestureList keeps the old list alive, a new one
// cannot appear at the same address and pass for it.
bool Content::noteGestureIsStale() const
{
    if (dragMode == 0 && ! lassoActive)
        return false;
    if (currentPublishedList() != gestureList)
        return true;
    // Also catches `notes` having been replaced by a list of another length since the drag copy
    // was made.
    return dragMode != 0 && dragNotes.size() != notes.size();
}

// Drops the gesture but leaves the selection and `notes` as they are. Since dragNotes is emptied,
// a caller that wants the dragged result has to take it first.
void Content::cancelNoteGesture()
{
    dragMode = 0;
    notesMoved = false;
    lassoActive = false;
    dragNotes.clear();
    gestureList.reset();
}

void Content::rollMouseDown (const juce::MouseEvent& e)
{
    if (! revealDone || processor.getResult() == nullptr)
        return;

    // Without the focus, keyPressed would not receive the delete and undo keys after a click on
    // the roll.
    grabKeyboardFocus();
    cancelNoteGesture();

    const auto p = e.position;
    const int i = noteAt (p);

    if (e.mods.isRightButtonDown())
    {
        // A right click on a note outside the selection selects that note alone. On a selected
        // note it keeps the group, so the menu acts on all of them.
        if (i >= 0 && selection.count (i) == 0)
            selection = { i };
        // The press now belongs to the menu: later drags and the release must not be taken for a
        // roll gesture.
        pressedId = -1;
        showRollMenu (e);
        return;
    }

    // Taken after cancelNoteGesture, which resets it, and before a lasso or drag is marked active,
    // because noteGestureIsStale compares against it from then on.
    gestureList = currentPublishedList();
    const bool shift = e.mods.isShiftDown();

    if (i < 0)
    {
        if (! shift)
            selection.clear();
        lassoActive = true;
        lassoStart = lassoEnd = p;
        return;
    }

    if (! shift)
    {
        // Pressing a note that is already selected keeps the whole selection, so a group can be
        // dragged by any of its notes.
        if (selection.count (i) == 0)
            selection = { i };
    }
    else if (selection.erase (i) == 0)
    {
        // With shift the press toggles: erase returns 0 when the note was not selected, and only
        // then is it added.
        selection.insert (i);
    }

    // 2 stretches, 1 moves, and 0 means no note drag.
    dragMode = inStretchZone (noteBounds (notes[(size_t) i]), p.x) ? 2 : 1;
    dragStart = p;
    dragNotes = notes;
    notesMoved = false;
}

void Content::rollMouseDrag (const juce::MouseEvent& e)
{
    if (noteGestureIsStale())
    {
        cancelNoteGesture();
        return;
    }

    const auto p = e.position;
    const auto view = rollViewOf (*this);

    if (lassoActive)
    {
        lassoEnd = p;
        // Worked out afresh from the whole band, so notes leave the selection again when the band
        // shrinks.
        selection = notesInBand (view, notes, lassoStart, lassoEnd);
        return;
    }

    // A shift press may have just deselected the only selected note, which leaves nothing to drag.
    if (dragMode == 0 || selection.empty())
        return;

    // The threshold counts only until the first real movement. After that, small distances are
    // followed too, so notes can be brought back to where they began.
    if (! notesMoved && e.getDistanceFromDragStart() < dragThreshold)
        return;

    notesMoved = true;
    // Each event starts again from the untouched notes and applies the total offset, so offsets
    // and snapping do not pile up.
    dragNotes = notes;

    const double grid = sixteenthSeconds (processor.getEffectiveBpm());
    const bool free = e.mods.isAltDown();
    const double dt = dragTimeOffset (view, p.x - dragStart.x, grid, free);
    // y grows downwards, so the subtraction is turned round to make an upward drag raise the
    // pitch.
    const int dp = dragPitchOffset (view, dragStart.y - p.y);
    const auto mode = dragMode == 2 ? NoteDragMode::stretch : NoteDragMode::move;
    // With a grid of 0.125 seconds a stretch leaves at least 0.0625 seconds, or 0.02 with alt
    // held.
    applyNoteDrag (notes, selection, mode, dt, dp, free ? freeMinimumLength : grid / 2.0, dragNotes);
}

void Content::rollMouseUp (const juce::MouseEvent&)
{
    // If the list changed during the drag, the result is dropped; committing it would overwrite
    // the newer notes with a copy of the old ones.
    if (noteGestureIsStale())
    {
        cancelNoteGesture();
        return;
    }

    if (lassoActive)
    {
        // The drags have already set the selection, so a lasso ends without a commit.
        lassoActive = false;
        gestureList.reset();
        return;
    }

    // A drag that snapped back to where it began changes nothing: committing it would only
    // add an empty undo step and turn the analysis' notes into edited ones.
    if (notesMoved && ! sameNoteLists (dragNotes, notes))
    {
        auto moved = dragNotes;
        commitEdit (std::move (moved), utf8 (movedStatus));
    }

    cancelNoteGesture();
}

void Content::rollDoubleClick (const juce::MouseEvent& e)
{
    if (! revealDone || processor.getResult() == nullptr)
        return;

    const int i = noteAt (e.position);
    if (i >= 0)
    {
        // Only the note under the pointer is deleted, even when a larger group was selected.
        selection = { i };
        deleteSelection();
        return;
    }

    const double grid = sixteenthSeconds (processor.getEffectiveBpm());
    auto list = notes;
    list.push_back (noteForDoubleClick (rollViewOf (*this), e.position, grid));
    // The new note is left unselected, and clearing first also keeps commitEdit from selecting the
    // old notes again.
    selection.clear();
    commitEdit (std::move (list), utf8 (addedStatus));
}

//==============================================================================
// The processor sorts a committed list, so the selected notes are found again in the list
// it gives back: a move that changes the order keeps the moved notes selected.
void Content::commitEdit (std::vector<mg::Note> newNotes, const juce::String& status)
{
    cancelNoteGesture();
    // The selection's indices must fit newNotes, not the list on screen. The notes are copied out
    // here because newNotes is moved away on the next step and the processor may reorder it.
    const auto selected = notesAt (newNotes, selection);

    processor.commitEdit (std::move (newNotes));
    notes = processor.buildNotes();
    selection = findNotes (selected, notes);

    if (status.isNotEmpty())
        showStatus (status);
}

void Content::deleteSelection()
{
    const auto doomed = notesAt (notes, selection);
    // Nothing to delete means no commit, so no empty undo step and no message.
    if (doomed.empty())
    {
        selection.clear();
        return;
    }

    auto kept = notesWithout (notes, selection);
    // The indices belong to the old list. With note 1 of three deleted, a kept index 1 would make
    // commitEdit select the note that used to be at 2.
    selection.clear();
    commitEdit (std::move (kept), deletedStatus ((int) doomed.size()));
}

void Content::undo()
{
    // With nothing to undo, the selection and any running gesture are left untouched.
    if (! processor.undo())
        return;

    cancelNoteGesture();
    selection.clear();
    notes = processor.buildNotes();
    showStatus ("Deshecho");
}

void Content::redo()
{
    if (! processor.redo())
        return;

    // As in undo, the gesture and the selection go because their indices refer to the list being
    // replaced.
    cancelNoteGesture();
    selection.clear();
    notes = processor.buildNotes();
    showStatus ("Rehecho");
}

//==============================================================================
bool Content::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Delete and space act only without modifiers; with one held they fall through and are
    // reported as not handled.
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain)
    {
        // The key counts as handled even when nothing is selected, so it does not travel on to a
        // parent.
        deleteSelection();
        return true;
    }

    if (mods.isCtrlDown())
    {
        if (code == 'Z' || code == 'z')
        {
            if (mods.isShiftDown())
                redo();
            else
                undo();
            return true;
        }
        if (code == 'Y' || code == 'y')
        {
            redo();
            return true;
        }
        if (code == 'A' || code == 'a')
        {
            rollMenuChosen (RollMenuId::selectAll);
            return true;
        }
    }

    if (code == juce::KeyPress::spaceKey && plain)
    {
        // Goes through the play button's action, which also starts over at the end of the sample.
        if (processor.audioNumSamples.load() > 0)
            controlClicked (ControlId::play);
        return true;
    }

    return false;
}

//==============================================================================
void Content::showRollMenu (const juce::MouseEvent& e)
{
    const auto at = e.getScreenPosition();
    // The content is the menu's target (its scale and window), the closer shuts the menu
    // when the content goes, and the handler does nothing after that.
    auto closer = std::make_shared<MenuCloser> (*this);
    buildRollMenu().showMenuAsync (juce::PopupMenu::Options()
                                       .withTargetComponent (this)
                                       .withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                   [closer, handler = rollMenuHandler (*this)] (int id) {
                                       // Detached first, since the menu has already closed and the
                                       // chosen action no longer needs the closer.
                                       closer->detach();
                                       handler (id);
                                   });
}

juce::PopupMenu Content::buildRollMenu() const
{
    // Counted the same way as in deleteSelection, so the number in the menu matches the number of
    // notes deleted.
    const int selected = (int) notesAt (notes, selection).size();

    juce::PopupMenu menu;
    menu.addItem (RollMenuId::deleteNotes,
                  selected < 2 ? juce::String ("Borrar nota") : "Borrar " + juce::String (selected) + " notas",
                  selected > 0);
    menu.addItem (RollMenuId::selectAll, "Seleccionar todas", ! notes.empty());
    menu.addSeparator();
    menu.addItem (RollMenuId::undo, "Deshacer   (Ctrl+Z)", ! processor.undoStack.empty());
    menu.addItem (RollMenuId::redo, "Rehacer   (Ctrl+Y)", ! processor.redoStack.empty());
    menu.addItem (RollMenuId::backToAnalysis, utf8 ("Volver al análisis (quitar mis cambios)"), processor.hasEdits());
    menu.addSeparator();
    // Disabled, so it serves as a line of text and needs no case in rollMenuChosen.
    menu.addItem (RollMenuId::tip, utf8 ("Tip: doble clic en vacío = nota nueva · doble clic en nota = borrar"), false);
    return menu;
}

void Content::rollMenuChosen (int id)
{
    switch (id)
    {
        case RollMenuId::deleteNotes:
            deleteSelection();
            break;
        case RollMenuId::undo:
            undo();
            break;
        case RollMenuId::redo:
            redo();
            break;
        case RollMenuId::backToAnalysis:
            // The edits are cleared before the notes are rebuilt, as buildNotes would otherwise
            // give the edited list again.
            processor.clearEdits();
            cancelNoteGesture();
            selection.clear();
            notes = processor.buildNotes();
            showStatus (utf8 (backToAnalysisStatus));
            break;
        case RollMenuId::selectAll:
            selection.clear();
            for (int i = 0; i < (int) notes.size(); ++i)
                selection.insert (selection.end(), i);
            break;
        // A menu closed without a choice reports 0 and ends here.
        default:
            break;
    }
}

} // namespace mgui
