// The MIDI card's menu and its save flow through the real editor: the items, the save
// dialog (JUCE's own here) and what its callback writes, the question before replacing a
// file the dialog did not ask about, failures in the status line, the MIDI folder, and menus
// and dialogs that outlive the editor.
#include "EditorRig.h"
#include "FileUiTestSupport.h"
#include "processor/SettingsFolder.h"
#include "ui/MidiMenu.h"

namespace
{
using mgtest::EditorRig;
using mgtest::note;

// A design point that must stay inside the MIDI card, or the click in the last test opens no menu.
const juce::Point<float> cardPoint { 1421.0f, 757.0f };

// Decodes the bytes explicitly as UTF-8, since juce::String's plain char constructor expects ASCII
// and would garble the "…" in the menu text.
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// The text must match and still be on time: statusUntil is a deadline on the millisecond counter,
// so an expired message fails even with the right words.
bool statusIs (mgui::Content& c, const juce::String& text)
{
    return c.statusText == text && juce::Time::getMillisecondCounter() < c.statusUntil;
}

// Builds the path without creating the folder, which lets tests use exists() on it as proof that
// no export ran.
juce::File midiFolder() { return mg::getSettingsFolder().getChildFile ("MIDI"); }

// A file that cannot be read gives an empty block, so a comparison means something only when one
// side is known to hold data.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// An editor showing decoded notes, with a fresh MIDI folder.
struct DecodedRig
{
    explicit DecodedRig (float scale = 1.0f) : rig (scale)
    {
        // The folder is removed and not made again; the export recreates it. A test that then
        // finds one .mid file knows its own export wrote it.
        midiFolder().deleteRecursively();
        rig.showNotes ({ note (60, 0.5, 1.0), note (64, 1.0, 2.0), note (67, 2.0, 2.5) });
    }
    mgui::Content& content() { return rig.content(); }
    EditorRig rig;
};

//==============================================================================
TEST (MidiMenu, ItemsInOrder)
{
    EditorRig rig;
    const auto entries = mgtest::entriesOf (rig.content().buildMidiMenu());
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, utf8 ("Guardar el MIDI como…"));
    EXPECT_TRUE (entries[0].enabled);
    EXPECT_EQ (entries[1].id, 2);
    EXPECT_EQ (entries[1].text, "Abrir la carpeta de MIDI");
    EXPECT_TRUE (entries[1].enabled);
    // The separator takes a place in the list, which is why three ids make four entries.
    EXPECT_TRUE (entries[2].separator);
    EXPECT_EQ (entries[3].id, 3);
    EXPECT_EQ (entries[3].text, "Tip: arrastra esta tarjeta directo a tu DAW");
    EXPECT_FALSE (entries[3].enabled);
}

TEST (MidiMenu, SavingThroughTheDialogWritesTheExportedFile)
{
    mgtest::TempFolder place;
    for (float scale : mgtest::uiTestScales)
    {
        DecodedRig d (scale);
        // Choosing id 1 exports into the MIDI folder first and then opens the dialog, so the
        // export can be checked before the dialog is answered.
        d.content().midiMenuChosen (1);

        const auto exports = midiFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
        ASSERT_EQ (exports.size(), 1);
        EXPECT_TRUE (exports[0].getFileName().endsWith ("_MELOGRA.mid"));

        auto* browser = mgtest::openFileBrowser();
        ASSERT_NE (browser, nullptr) << scale;
        EXPECT_TRUE (browser->isSaveMode());
        EXPECT_EQ (browser->getSelectedFile (0).getFileName(), exports[0].getFileName()) << "it offers the export's name";

        // The folder is shared by the scales, so the name carries the scale: 1.5 gives "mi tema
        // 15", saved as "mi tema 15.mid". A repeated name would meet the earlier file and raise
        // the replace question.
        const auto chosen = place.file ("mi tema " + juce::String (juce::roundToInt (scale * 10.0f)));
        browser->setFileName (chosen.getFullPathName());
        ASSERT_TRUE (mgtest::pressModalButton ("Save"));
        const auto target = chosen.withFileExtension ("mid");
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return target.existsAsFile(); })) << scale;
        EXPECT_EQ (bytesOf (target), bytesOf (exports[0]));
        EXPECT_TRUE (statusIs (d.content(), "MIDI guardado: " + target.getFileName()));
        EXPECT_TRUE (exports[0].existsAsFile()) << "the export stays in the MIDI folder";
        // The dialog must be gone before the next scale starts, or openFileBrowser could find this
        // one.
        EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; }));
    }
}

TEST (MidiMenu, TheSavedFileAlwaysEndsInMid)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // Whatever follows the last dot is replaced, so "tema.final" loses "final", while an extension
    // that already reads mid in either case is kept as typed.
    const Case cases[] = { { "tema", "tema.mid" }, { "tema.txt", "tema.mid" }, { "TEMA.MID", "TEMA.MID" }, { "tema.mid", "tema.mid" }, { "tema.final", "tema.mid" } };
    mgtest::TempFolder place;
    DecodedRig d;
    const auto exported = d.rig.proc().exportMidiFile (d.content().notes);
    ASSERT_TRUE (exported.existsAsFile());

    for (const auto& c : cases)
    {
        EXPECT_EQ (mgui::midiSaveTarget (place.file (c.chosen)).getFileName(), c.written);
        mgui::saveExportedMidi (d.content(), exported, place.file (c.chosen));
        const auto target = place.file (c.written);
        EXPECT_EQ (bytesOf (target), bytesOf (exported)) << c.chosen;
        EXPECT_TRUE (statusIs (d.content(), "MIDI guardado: " + juce::String (c.written)));
        // Four of the five cases write tema.mid. Without this delete, the case after the first
        // would find the file there and stop at the replace question.
        target.deleteFile();
    }

    // Cancelled: nothing.
    d.content().statusText = {};
    // An empty File is what JUCE's chooser returns on cancel. The status was cleared just before,
    // since the last case's message would otherwise still be there.
    mgui::saveExportedMidi (d.content(), exported, juce::File());
    EXPECT_TRUE (d.content().statusText.isEmpty());
    EXPECT_EQ (place.folder.findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST (MidiMenu, ARenamedTargetThatExistsIsReplacedOnlyWhenTheUserSaysSo)
{
    mgtest::TempFolder place;
    DecodedRig d;
    auto& c = d.content();
    const auto exported = d.rig.proc().exportMidiFile (c.notes);
    const auto target = place.file ("tema.mid");
    target.replaceWithText ("old file");

    // The dialog would have checked "tema", but the write goes to tema.mid, which exists. The user
    // has not yet been asked about that file, so the box must appear.
    mgui::saveExportedMidi (c, exported, place.file ("tema"));
    ASSERT_NE (c.confirmBox, nullptr);
    EXPECT_TRUE (c.confirmBox->isCurrentlyModal());
    EXPECT_EQ (target.loadFileAsString(), "old file") << "nothing is written before the answer";

    ASSERT_TRUE (mgtest::pressModalButton ("Cancelar"));
    // The box closes through the message loop. Waiting for null here keeps the second question
    // from being confused with the first.
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return c.confirmBox == nullptr; }));
    EXPECT_EQ (target.loadFileAsString(), "old file");

    mgui::saveExportedMidi (c, exported, place.file ("tema"));
    ASSERT_TRUE (mgtest::pressModalButton ("Reemplazar"));
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return bytesOf (target) == bytesOf (exported); }));
    EXPECT_TRUE (statusIs (c, "MIDI guardado: tema.mid"));
    EXPECT_EQ (c.confirmBox, nullptr);

    // The name the dialog asked about is replaced without a second question.
    target.replaceWithText ("old file");
    mgui::saveExportedMidi (c, exported, target);
    EXPECT_EQ (c.confirmBox, nullptr);
    EXPECT_EQ (bytesOf (target), bytesOf (exported));
}

TEST (MidiMenu, AFailedCopyKeepsTheOldFileAndSaysSo)
{
    mgtest::TempFolder place;
    DecodedRig d;
    auto& c = d.content();
    const auto target = place.file ("tema.mid");
    target.replaceWithText ("old file");

    // The source was never created, so the copy fails after a target has been chosen; the old
    // content must survive that.
    mgui::saveExportedMidi (c, place.file ("missing export.mid"), target);
    EXPECT_EQ (target.loadFileAsString(), "old file");
    EXPECT_TRUE (statusIs (c, "No se pudo guardar el MIDI en tema.mid"));

    // A folder that cannot exist (its parent is a file).
    const auto exported = d.rig.proc().exportMidiFile (c.notes);
    mgui::saveExportedMidi (c, exported, target.getChildFile ("inside.mid"));
    EXPECT_TRUE (statusIs (c, "No se pudo guardar el MIDI en inside.mid"));
    // Counted without and then with hidden files, because a leftover temporary may be hidden. The
    // one file expected in both counts is tema.mid.
    EXPECT_EQ (place.folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true).size(), 1);
    EXPECT_EQ (place.folder.findChildFiles (juce::File::findFiles, true).size(), 1) << "no temporary file left";

    // Called directly, the copy replaces an existing target without asking; the question belongs
    // to saveExportedMidi.
    EXPECT_TRUE (mgui::copyThroughTemporary (exported, target));
    EXPECT_EQ (bytesOf (target), bytesOf (exported));
}

TEST (MidiMenu, AFailedExportOpensNoDialogAndSaysSo)
{
    DecodedRig d;
    auto& c = d.content();
    // A file where the MIDI folder should be: the export cannot write.
    midiFolder().replaceWithText ("in the way");
    // The export comes before the dialog, so when it fails no chooser is created and the status
    // line is the user's only sign.
    c.midiMenuChosen (1);
    EXPECT_EQ (c.fileChooser, nullptr);
    EXPECT_EQ (mgtest::modalCount(), 0);
    EXPECT_TRUE (statusIs (c, "No se pudo exportar el MIDI"));
    midiFolder().deleteFile();
}

TEST (MidiMenu, OpenTheMidiFolder)
{
    {
        // Declared before the rig, so it is destroyed after it and stays in place for as long as
        // the editor can launch something. The inner scopes also end this fake before the failing
        // one is set up.
        mgtest::FakeFileBrowser browser;
        DecodedRig d;
        d.content().midiMenuChosen (2);
        // The launch is awaited because the recorded run may arrive after midiMenuChosen returns.
        // Its single argument must be the whole folder path.
        ASSERT_TRUE (browser.waitForRuns (1));
        const auto run = browser.runs()[0];
        ASSERT_EQ (run.size(), 1);
        EXPECT_EQ (run[0], midiFolder().getFullPathName());
        EXPECT_EQ (midiFolder().findChildFiles (juce::File::findFiles, false, "*.mid").size(), 1) << "the notes were exported first";
    }
    {
        mgtest::FakeFileBrowser none (false);
        DecodedRig d;
        d.content().midiMenuChosen (2);
        EXPECT_TRUE (statusIs (d.content(), "No se pudo abrir la carpeta"));
    }
}

TEST (MidiMenu, OtherIdsAndVanishedNotesDoNothing)
{
    DecodedRig d;
    auto& c = d.content();
    // 0 is what a JUCE menu reports when dismissed, 3 is the disabled tip and 99 belongs to no
    // item. None may reach the export, which would create the folder.
    for (int id : { 0, 3, 99 })
        c.midiMenuChosen (id);
    EXPECT_FALSE (midiFolder().exists());

    // Notes can disappear between opening the menu and choosing from it, so the choice has to
    // check them again.
    c.notes.clear();
    c.midiMenuChosen (1);
    EXPECT_EQ (c.fileChooser, nullptr);
    EXPECT_FALSE (midiFolder().exists());
}

TEST (MidiMenu, TheMenuTheDialogAndTheQuestionCloseWithTheEditor)
{
    mgtest::TempFolder place;
    for (float scale : mgtest::uiTestScales)
    {
        // The menu, shown for real by a click on the card.
        {
            DecodedRig d (scale);
            d.rig.click (cardPoint);
            ASSERT_EQ (mgtest::visibleMenus(), 1) << "the menu is open at " << scale;
            // Taken while the content exists and called after the editor has closed, as a late
            // menu result would be. The handler must therefore notice that its content is gone.
            auto handler = mgui::midiMenuHandler (d.content());
            d.rig.closeEditor();
            EXPECT_EQ (mgtest::visibleMenus(), 0) << "the menu went with the editor";
            // The menu is already invisible, but its window and modal state are released through
            // the message loop, so they need pumping.
            EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::menuWindows() == 0 && mgtest::modalCount() == 0; }));
            handler (1);
            handler (2);
            EXPECT_FALSE (midiFolder().exists()) << "a late result does nothing";
            EXPECT_EQ (mgtest::modalCount(), 0);
        }
        // The save dialog.
        {
            DecodedRig d (scale);
            d.content().midiMenuChosen (1);
            ASSERT_NE (mgtest::openFileBrowser(), nullptr);
            d.rig.closeEditor();
            EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; }));
            // Gives late callbacks of the closed dialog time to run inside this test, where
            // touching the destroyed editor would show up.
            mgtest::pumpMessages (50);
        }
        // The question before replacing.
        {
            DecodedRig d (scale);
            const auto target = place.file ("tema.mid");
            // Rewritten for each scale so that the file exists and the question is raised; its
            // text then shows whether anything was copied.
            target.replaceWithText ("old file");
            const auto exported = d.rig.proc().exportMidiFile (d.content().notes);
            mgui::saveExportedMidi (d.content(), exported, place.file ("tema"));
            ASSERT_GT (mgtest::modalCount(), 0);
            d.rig.closeEditor();
            EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; }));
            mgtest::pumpMessages (50);
            // Checked after the extra pumping: closing the editor must count as no answer, never
            // as "Reemplazar", even when the result arrives late.
            EXPECT_EQ (target.loadFileAsString(), "old file");
        }
    }
}

} // namespace
