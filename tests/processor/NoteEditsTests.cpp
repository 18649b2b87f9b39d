// Edits, undo and redo, the published list, and the locked getters.
#include "ProcessorTestSupport.h"

#include "transcription/NoteOrder.h"

#include <gtest/gtest.h>

namespace
{
using mgtest::note;

// Wraps a note list in a result marked valid, so a test only spells out the notes it cares about.
mg::Result validResult (std::vector<mg::Note> notes)
{
    mg::Result r;
    r.notes = std::move (notes);
    r.keyMinor = false;
    r.valid = true;
    return r;
}

// A processor with a result whose derived notes (default settings) are one C.
struct EditedProcessor : ::testing::Test
{
    void SetUp() override
    {
        mgtest::installResult (p, validResult ({ note (60, 0.5, 1.0, 0.9f) }));
        // Index 0 of quant is the "Libre" choice, not the default "1/16". It is set before the
        // notes are built, so that derived reflects the same settings the test bodies start from.
        p.setParameterValue ("quant", 0.0f);
        derived = p.buildNotes();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // fixture without its one derived note.
        ASSERT_EQ (derived.size(), 1u);
    }

    MelograProcessor p;
    // Snapshot of the unedited note list, the reference for what undo and clearEdits must bring
    // back.
    std::vector<mg::Note> derived;
};

TEST (NoteOrder, ByStartThenPitch)
{
    // The start decides first: pitch 70 goes before pitch 60 because 1.0 is earlier than 1.5.
    EXPECT_TRUE (mg::noteLess (note (70, 1.0, 2.0), note (60, 1.5, 2.0)));
    // With equal starts the lower pitch wins, even though its note ends later (2.0 against 1.1).
    EXPECT_TRUE (mg::noteLess (note (60, 1.0, 2.0), note (61, 1.0, 1.1)));
    EXPECT_FALSE (mg::noteLess (note (61, 1.0, 2.0), note (60, 1.0, 2.0)));
    // Same start and pitch: an earlier end must not make a note sort first.
    EXPECT_FALSE (mg::noteLess (note (60, 1.0, 2.0), note (60, 1.0, 3.0)));
}

TEST (NoteEdits, GettersOfANewProcessor)
{
    MelograProcessor p;
    EXPECT_EQ (p.getResult(), nullptr);
    EXPECT_TRUE (p.getAudioFileName().isEmpty());
    EXPECT_FALSE (p.hasEdits());
    EXPECT_FALSE (p.undo());
    EXPECT_FALSE (p.redo());
    // Clearing when there are no edits must not record a step, which is why the undo stack is
    // still expected to be empty below.
    p.clearEdits();
    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (p.undoStack.empty());
}

// Without a result the published list is an empty list and not a null pointer, and a committed
// edit does not change that.
TEST (NoteEdits, PublishesAnEmptyListWithoutAResultEvenWithEdits)
{
    MelograProcessor p;
    p.publishNotes();
    auto published = mgtest::publishedOf (p);
    ASSERT_NE (published, nullptr);
    EXPECT_TRUE (published->empty());

    p.commitEdit ({ note (60, 0.0, 1.0) });
    published = mgtest::publishedOf (p);
    ASSERT_NE (published, nullptr);
    EXPECT_TRUE (published->empty());
}

TEST_F (EditedProcessor, CommitStoresSortedAndPublishes)
{
    // Given out of order on purpose. Two notes share the start 1.0, so their pitches settle it and
    // the stored order becomes 60, 64, 67.
    p.commitEdit ({ note (67, 2.0, 2.5), note (64, 1.0, 1.5), note (60, 1.0, 1.2) });
    ASSERT_TRUE (p.hasEdits());
    const auto edited = mgtest::editedOf (p);
    ASSERT_EQ (edited->size(), 3u);
    EXPECT_TRUE (std::is_sorted (edited->begin(), edited->end(), mg::noteLess));
    EXPECT_EQ ((*edited)[0].pitch, 60);
    EXPECT_EQ ((*edited)[2].pitch, 67);
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), *edited));

    // The edited list holds whatever the settings say.
    p.setParameterValue ("mode", 2.0f);
    EXPECT_TRUE (mgtest::sameNotes (p.buildNotes(), *edited));
}

TEST_F (EditedProcessor, UndoBringsBackTheFrozenDerivedNotesAndRedoTheEdit)
{
    const std::vector<mg::Note> edit { note (72, 0.1, 0.2) };
    p.commitEdit (edit);
    // The state before the first commit had no edited list. Undo does not return to that state but
    // installs the derived notes as an edited list, so hasEdits stays true.
    ASSERT_TRUE (p.undo());
    EXPECT_TRUE (p.hasEdits()); // the derived notes, frozen
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), derived));
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), derived));

    // Frozen: a settings change no longer moves them.
    p.setParameterValue ("minnote", 70.0f);
    EXPECT_TRUE (mgtest::sameNotes (p.buildNotes(), derived));

    ASSERT_TRUE (p.redo());
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), edit));
    EXPECT_FALSE (p.redo());
}

TEST_F (EditedProcessor, SixtyOneCommitsKeepSixtyUndos)
{
    // Each commit holds one note whose pitch, 40 to 100, tells which commit it came from.
    for (int i = 0; i < 61; ++i)
        p.commitEdit ({ note (40 + i, 0.0, 1.0) });
    // The 61st push goes past the limit of 60, so the oldest entry is dropped.
    EXPECT_EQ (p.undoStack.size(), 60u);

    for (int i = 0; i < 60; ++i)
    {
        ASSERT_TRUE (p.undo()) << i;
        // Undo i+1 brings back the list of commit 60-i-1; the oldest (the derived notes and
        // commit 0's predecessor) was dropped.
        const auto edited = mgtest::editedOf (p);
        ASSERT_EQ (edited->size(), 1u);
        // The first undo (i = 0) gives 99, the list before the last commit, and the last one (i =
        // 59) gives 40, the list of commit 0.
        EXPECT_EQ ((*edited)[0].pitch, 40 + 59 - i);
    }
    EXPECT_FALSE (p.undo());
    // Each undo moved one entry across, so the redo stack now holds all 60 steps.
    EXPECT_EQ (p.redoStack.size(), 60u);

    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE (p.redo());
    EXPECT_FALSE (p.redo());
    EXPECT_EQ ((*mgtest::editedOf (p))[0].pitch, 100);
}

TEST_F (EditedProcessor, UndoAndRedoKeepTheTotalAndOnlyCommitBoundsIt)
{
    for (int i = 0; i < 60; ++i)
        p.commitEdit ({ note (40 + i, 0.0, 1.0) });
    ASSERT_TRUE (p.undo());
    // An undo takes one entry from one stack and adds one to the other: 59 + 1 is still 60.
    EXPECT_EQ (p.undoStack.size() + p.redoStack.size(), 60u);
    ASSERT_TRUE (p.redo());
    EXPECT_EQ (p.undoStack.size(), 60u);

    p.clearEdits(); // no bound: 61
    EXPECT_EQ (p.undoStack.size(), 61u);
    p.commitEdit ({ note (30, 0.0, 1.0) }); // pushes one, drops one
    // The push makes 62 and a single drop leaves 61: a commit does not trim the stack back to 60.
    EXPECT_EQ (p.undoStack.size(), 61u);
}

// Undo with nothing to undo, and redo with nothing to redo, leave the lists and both stacks
// exactly as they were, whatever the other stack holds.
TEST_F (EditedProcessor, AStepFromAnEmptyStackChangesNothing)
{
    p.commitEdit ({ note (70, 0.0, 1.0) });
    // Takes undo or redo as a member function pointer, so both steps face the same check.
    const auto checkUnchangedBy = [this] (bool (MelograProcessor::*step)(), const char* name) {
        const auto edited = mgtest::editedOf (p);
        const auto published = mgtest::publishedOf (p);
        const auto undos = p.undoStack, redos = p.redoStack;
        EXPECT_FALSE ((p.*step)()) << name;
        EXPECT_EQ (mgtest::editedOf (p), edited) << name;
        // The published list is compared by pointer, so publishing a new list with equal notes
        // would fail too.
        EXPECT_EQ (mgtest::publishedOf (p), published) << name;
        EXPECT_EQ (p.undoStack, undos) << name;
        EXPECT_EQ (p.redoStack, redos) << name;
    };

    checkUnchangedBy (&MelograProcessor::redo, "redo, one undo waiting");
    ASSERT_TRUE (p.undo());
    checkUnchangedBy (&MelograProcessor::undo, "undo, one redo waiting");
}

TEST_F (EditedProcessor, CommitAfterUndoClearsRedo)
{
    p.commitEdit ({ note (70, 0.0, 1.0) });
    p.commitEdit ({ note (71, 0.0, 1.0) });
    // Puts the list with pitch 71 on the redo stack. The next commit starts a different line of
    // edits, so that entry must go.
    ASSERT_TRUE (p.undo());
    p.commitEdit ({ note (72, 0.0, 1.0) });
    EXPECT_FALSE (p.redo());
}

TEST_F (EditedProcessor, ClearEditsIsUndoableAndPushesOnce)
{
    const std::vector<mg::Note> edit { note (70, 0.0, 1.0) };
    p.commitEdit (edit);
    const auto before = p.undoStack.size();

    p.clearEdits();
    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), derived));
    // The second call finds no edits and must push nothing, hence a growth of one and not two.
    p.clearEdits();
    EXPECT_EQ (p.undoStack.size(), before + 1);

    // Clearing counts as a step like a commit, so one undo restores the edit itself.
    ASSERT_TRUE (p.undo());
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), edit));
}

// An empty edited list is still an edit. It must not be taken for "no edits", which would bring
// the derived note back.
TEST_F (EditedProcessor, EmptyCommitSilencesThePreview)
{
    p.commitEdit ({});
    EXPECT_TRUE (p.hasEdits());
    EXPECT_TRUE (mgtest::publishedOf (p)->empty());
    EXPECT_TRUE (p.buildNotes().empty());
}

} // namespace
