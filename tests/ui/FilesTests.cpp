// Files in and out through the real editor: dropped files, the open dialog, the "SAMPLES"
// menu with its items, the file browser started without a shell, and the MIDI card's
// drag-out with the URI it hands to the system.
#include "EditorRig.h"
#include "FileUiTestSupport.h"
#include "processor/SettingsFolder.h"
#include "ui/FileBrowser.h"
#include "ui/FilesInOut.h"

#include "XTestPointer.h"

#include <X11/Xatom.h>

#include <cctype>
#include <string>

namespace
{
using mgtest::EditorRig;
using mgtest::note;

// Points on the 1600 x 1000 design canvas, not window pixels, so the same three constants serve
// every scale a test runs at. At 0.6, for example, cardPoint lands near pixel (853, 454) of the
// window.
const juce::Point<float> openPoint { 1150.0f, 62.0f };
const juce::Point<float> samplesPoint { 1236.0f, 62.0f };
const juce::Point<float> cardPoint { 1421.0f, 757.0f };

// The expected texts hold accents, "·" and "…". Building a juce::String straight from such a
// literal would not read the bytes as UTF-8, and the comparisons would fail.
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// The deadline counts as well as the text: a message still stored after statusUntil has passed is
// treated as not shown.
bool statusIs (mgui::Content& c, const juce::String& text)
{
    return c.statusText == text && juce::Time::getMillisecondCounter() < c.statusUntil;
}

// Writes a mono file; the default 2.0 s gives 88200 samples at 44100 Hz. A failed write throws,
// because gtest's ASSERT macros work only in functions that return void.
juce::File writeTone (const juce::File& file, double seconds = 2.0)
{
    const int rate = 44100;
    if (! mgtest::writeWav (file, mgtest::toneBuffer (1, (int) (seconds * rate), rate, 330.0), rate))
        throw std::runtime_error ("test sample not written");
    return file;
}

// The editor's own list in the shared settings folder, so a test that depends on its content must
// write or delete it first.
juce::File recentList() { return mg::getSettingsFolder().getChildFile ("recientes.txt"); }

// Returns a copy made while dataLock is held; the lock is released after the return value exists.
// The caller must not hold dataLock already, since a SpinLock is not re-entrant.
juce::File loadedFile (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.audioFile;
}

// Drags files over the editor at a design point and drops them, as the window system would.
bool dragOver (EditorRig& rig, const juce::StringArray& files, juce::Point<float> at)
{
    // Sends just the move, so the drag stays in progress until a drop or an exit follows. The
    // result tells whether something under the point took it.
    return rig.peer().handleDragMove (rig.fileDrag (files, at));
}

// A drop nobody takes ends the drag session as the window system would, with an exit.
void dropOn (EditorRig& rig, const juce::StringArray& files, juce::Point<float> at)
{
    // One DragInfo serves all the steps, so files and position agree. JUCE delivers an accepted
    // drop through an asynchronous message, which is why callers pump messages before they look at
    // the outcome.
    const auto info = rig.fileDrag (files, at);
    rig.peer().handleDragMove (info);
    if (! rig.peer().handleDragDrop (info))
        rig.peer().handleDragExit (info);
}

//==============================================================================
TEST (Files, SampleExtensionsIgnoreLetterCaseAndNeedADot)
{
    // The table separates the rules: the last extension decides ("b.wav.txt" is refused), a name
    // without a dot has none ("/a/wav"), and the path need be neither absolute nor existing.
    struct Case
    {
        const char* path;
        bool accepted;
    };
    const Case cases[] = {
        { "/a/b.wav", true },
        { "/a/b.WAV", true },
        { "/a/b.Mp3", true },
        { "/a/b.aif", true },
        { "/a/b.aiff", true },
        { "/a/b.flac", true },
        { "/a/b.ogg", true },
        { "relative.wav", true },
        { "/a/b.txt", false },
        { "/a/wav", false },
        { "/a/b.wav.txt", false },
        { "/a/b.mid", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::isSampleFile (c.path), c.accepted) << c.path;
}

TEST (Files, DroppedFilesLoadTheFirstSampleAndRefuseTheRest)
{
    for (float scale : mgtest::uiTestScales)
    {
        mgtest::TempFolder folder;
        EditorRig rig (scale);
        auto& c = rig.content();
        const auto text = folder.file ("notes.txt");
        text.replaceWithText ("not audio");
        const auto wav = writeTone (folder.file ("Lead.WAV"));
        const auto other = writeTone (folder.file ("other.wav"));

        // Only unsupported files: no highlight, nothing loaded.
        dragOver (rig, { text.getFullPathName() }, { 600.0f, 500.0f });
        EXPECT_FALSE (c.fileDragOver);
        // Nothing should happen here, so there is no condition to wait for. The short pump gives a
        // wrongly accepted drop the time to arrive before the sample count is checked.
        dropOn (rig, { text.getFullPathName() }, { 600.0f, 500.0f });
        mgtest::pumpMessages (30);
        EXPECT_EQ (rig.proc().audioNumSamples.load(), 0);

        // A text file before two samples: the first sample loads.
        const juce::StringArray files { text.getFullPathName(), wav.getFullPathName(), other.getFullPathName() };
        dragOver (rig, files, { 600.0f, 500.0f });
        EXPECT_TRUE (c.fileDragOver) << scale;
        // A marker value: finding 38 afterwards proves that loading reset the pitch range rather
        // than leaving it as it was.
        c.pitchLow = 50;
        dropOn (rig, files, { 600.0f, 500.0f });
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return rig.proc().audioNumSamples.load() > 0; })) << scale;
        EXPECT_FALSE (c.fileDragOver);
        // Both samples last 2 s, so the view length below could not tell them apart. The path
        // shows that the first one in the list was chosen.
        EXPECT_EQ (loadedFile (rig.proc()), wav);
        EXPECT_TRUE (statusIs (c, utf8 ("Sample cargado · pulsa DECODIFICAR")));
        EXPECT_EQ (c.pitchLow, 38);
        EXPECT_EQ (c.pitchHigh, 87);
        EXPECT_DOUBLE_EQ (c.viewLength, 2.0) << "the view spans the new sample";
        EXPECT_EQ (c.revealClock, -1.0);
        EXPECT_FALSE (c.revealDone);
        // A fresh sample has not been analysed, so a tick that picks up the processor's state must
        // still find no notes.
        rig.tick();
        EXPECT_TRUE (c.notes.empty());

        // Leaving clears the highlight.
        dragOver (rig, { wav.getFullPathName() }, { 600.0f, 500.0f });
        EXPECT_TRUE (c.fileDragOver);
        juce::ComponentPeer::DragInfo info;
        info.files = juce::StringArray { wav.getFullPathName() };
        rig.peer().handleDragExit (info);
        EXPECT_FALSE (c.fileDragOver);
    }
}

TEST (Files, ASampleTheLoaderRefusesShowsItsErrorAndChangesNothing)
{
    mgtest::TempFolder folder;
    EditorRig rig;
    auto& c = rig.content();
    const auto good = rig.loadTone (4.0);
    rig.tick();
    const auto bad = folder.file ("broken.wav");
    // The name passes the extension check and the first four bytes look right, so the refusal has
    // to come from the loader and not from the drop filter.
    bad.replaceWithText ("RIFF but not really");

    // A successful load would reset this to 38; 45 surviving shows that the refused file left the
    // view alone.
    c.pitchLow = 45;
    dropOn (rig, { bad.getFullPathName() }, { 600.0f, 500.0f });
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return c.statusText.isNotEmpty(); }));
    // Loading the same file again fetches the text to compare with. The path check that follows
    // therefore covers two refusals, the drop and this direct call.
    EXPECT_EQ (c.statusText, rig.proc().loadAudioFile (bad)) << "the loader's own error text";
    EXPECT_EQ (loadedFile (rig.proc()), good);
    EXPECT_EQ (c.pitchLow, 45);
}

TEST (Files, RecentListKeepsAbsolutePathsInOrder)
{
    mgtest::TempFolder folder;
    const auto list = folder.file ("recientes.txt");
    EXPECT_TRUE (mgui::readRecentPaths (list).isEmpty()) << "missing file";

    // Mixes CRLF, LF and a lone CR as line ends. It splits into six lines: two absolute paths, two
    // relative ones, an empty one and one of spaces. Just the absolute paths survive. Without the
    // split at the lone CR, "./four.wav" would stick to the end of three.wav's path.
    list.replaceWithText ("/a/one.wav\r\n\r\nrelative/two.wav\n   \n/b/three.wav\r./four.wav\n");
    const auto paths = mgui::readRecentPaths (list);
    ASSERT_EQ (paths.size(), 2);
    EXPECT_EQ (paths[0], "/a/one.wav");
    EXPECT_EQ (paths[1], "/b/three.wav");

    EXPECT_TRUE (mgui::readRecentPaths (folder.folder).isEmpty()) << "a folder is not a list";
}

TEST (Files, RecentMenuOffersTheFilesThatStillExist)
{
    mgtest::TempFolder folder;
    EditorRig rig;
    auto& c = rig.content();
    const auto first = writeTone (folder.file ("first.wav"));
    // Named in the list but never created, so it takes position 2 there without appearing in the
    // menu.
    const auto gone = folder.file ("gone.wav");
    const auto third = writeTone (folder.file ("third take.aiff.wav"));
    recentList().replaceWithText (first.getFullPathName() + "\r\n" + gone.getFullPathName() + "\r\n" + third.getFullPathName());

    auto entries = mgtest::entriesOf (c.buildRecentMenu());
    // Header, two existing files, separator and the open item. A file's id is its position in the
    // list counted from 1, and missing files keep their number: third.wav's entry is 3, not 2.
    // Renumbering the visible items would make a choice load the wrong path.
    ASSERT_EQ (entries.size(), 5u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "RECIENTES");
    EXPECT_EQ (entries[1].id, 1);
    EXPECT_EQ (entries[1].text, "first.wav");
    EXPECT_TRUE (entries[1].enabled);
    EXPECT_EQ (entries[2].id, 3);
    EXPECT_EQ (entries[2].text, "third take.aiff.wav");
    EXPECT_TRUE (entries[3].separator);
    EXPECT_EQ (entries[4].id, 900);
    EXPECT_EQ (entries[4].text, utf8 ("Abrir un sample…"));
    EXPECT_TRUE (entries[4].enabled);

    c.recentMenuChosen (3);
    EXPECT_EQ (loadedFile (rig.proc()), third);
    EXPECT_TRUE (statusIs (c, utf8 ("Sample cargado · pulsa DECODIFICAR")));

    // With a loaded sample on disk the last item shows its folder; the loader moved it to the top.
    entries = mgtest::entriesOf (c.buildRecentMenu());
    ASSERT_FALSE (entries.empty());
    EXPECT_EQ (entries.back().id, 901);
    EXPECT_EQ (entries.back().text, "Mostrar el sample en su carpeta");
    EXPECT_EQ (entries[1].text, "third take.aiff.wav");

    // A file deleted after the menu was built: the loader's error is shown.
    const auto paths = mgui::readRecentPaths (recentList());
    // The paths were read before the deletion, as they are when a menu is already open, so the
    // stale entry reaches the loader.
    first.deleteFile();
    // The position is looked up by path because the earlier load reordered the list. indexOf
    // counts from 0 and menu ids from 1, hence the + 1.
    mgui::chooseRecent (c, paths, paths.indexOf (first.getFullPathName()) + 1);
    EXPECT_EQ (loadedFile (rig.proc()), third);
    EXPECT_TRUE (c.statusText.isNotEmpty());
    EXPECT_NE (c.statusText, utf8 ("Sample cargado · pulsa DECODIFICAR"));

    // The loaded sample deleted: no item 901.
    third.deleteFile();
    entries = mgtest::entriesOf (c.buildRecentMenu());
    EXPECT_NE (entries.back().id, 901);
}

TEST (Files, RecentMenuWithNothingToOffer)
{
    // An empty text stands for a list file that is absent; the other text is a file with nothing
    // but blanks and line ends. Both must give the same menu.
    for (const auto& listText : { juce::String(), juce::String ("  \r\n\n") })
    {
        EditorRig rig;
        recentList().deleteFile();
        if (listText.isNotEmpty())
            recentList().replaceWithText (listText);

        const auto entries = mgtest::entriesOf (rig.content().buildRecentMenu());
        ASSERT_EQ (entries.size(), 4u);
        EXPECT_TRUE (entries[0].header);
        // A disabled placeholder fills the place of the files; its id lies far from the ids that
        // number list entries.
        EXPECT_EQ (entries[1].id, 999);
        EXPECT_EQ (entries[1].text, utf8 ("(todavía no abriste ninguno)"));
        EXPECT_FALSE (entries[1].enabled);
        EXPECT_TRUE (entries[2].separator);
        EXPECT_EQ (entries[3].id, 900);

        // 0 is what a JUCE menu reports when it is dismissed, and 999 is the placeholder. Neither
        // may load a file or create a file chooser.
        rig.content().recentMenuChosen (999);
        rig.content().recentMenuChosen (0);
        EXPECT_EQ (rig.proc().audioNumSamples.load(), 0);
        EXPECT_EQ (rig.content().fileChooser, nullptr);
    }
}

TEST (Files, RecentMenuItemsOpenTheDialogAndTheSampleFolder)
{
    // Must exist before the menu action runs, because it replaces the PATH on which xdg-open is
    // found. Declared before the rig, it also outlives it.
    mgtest::FakeFileBrowser browser;
    EditorRig rig;
    const auto sample = rig.loadTone();

    rig.content().recentMenuChosen (901);
    ASSERT_TRUE (browser.waitForRuns (1));
    const auto run = browser.runs()[0];
    // One argument exactly: the folder of the sample, not the sample itself and not a path split
    // at spaces.
    ASSERT_EQ (run.size(), 1);
    EXPECT_EQ (run[0], sample.getParentDirectory().getFullPathName());

    rig.content().recentMenuChosen (900);
    EXPECT_NE (rig.content().fileChooser, nullptr);
    EXPECT_NE (mgtest::openFileBrowser(), nullptr);
}

TEST (Files, TheFileBrowserGetsTheFolderAsOneArgumentWithoutAShell)
{
    mgtest::TempFolder folder;
    // The working folder is where a command run by a shell would have made its files.
    struct WorkingFolder
    {
        // The member initialiser of previous runs before this body, so it records the old folder
        // before the change. The object is declared after the temporary folder and thus destroyed
        // first, which moves the process out of that folder before it goes.
        explicit WorkingFolder (const juce::File& f) { f.setAsCurrentWorkingDirectory(); }
        ~WorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
        juce::File previous = juce::File::getCurrentWorkingDirectory();
    } workingFolder (folder.folder);
    // Each form that a shell would act on makes a file of its own: "$(...)" makes pwned, the
    // backticks pwned2 and the semicolon pwned3. A leftover file then tells which form was
    // interpreted. The unpaired quotes would also upset a quoted command line.
    const auto hostile = folder.file ("x $(touch pwned) `touch pwned2` \"q' ; touch pwned3");
    ASSERT_TRUE (hostile.createDirectory());

    {
        // The block limits the changed PATH to these calls; the second block needs a folder
        // without the script.
        mgtest::FakeFileBrowser browser;
        EXPECT_TRUE (mgui::openFolderInFileBrowser (hostile));
        ASSERT_TRUE (browser.waitForRuns (1));
        const auto run = browser.runs()[0];
        ASSERT_EQ (run.size(), 1);
        EXPECT_EQ (run[0], hostile.getFullPathName());
        // The script writes its log before it exits, so a logged run does not mean that the
        // process has ended. The pending count is therefore polled instead of read once.
        EXPECT_TRUE (mgtest::pumpUntil ([] { return mgui::fileBrowserProcessesPending() == 0; })) << "the process is reaped";

        EXPECT_FALSE (mgui::openFolderInFileBrowser (folder.file ("missing"))) << "no folder, nothing started";
        // a.wav does not exist, yet the call succeeds: its parent folder is what gets opened. As
        // the second run must hold that folder, a run started for "missing" would show up in its
        // place.
        EXPECT_TRUE (mgui::showFileInFileBrowser (hostile.getChildFile ("a.wav")));
        ASSERT_TRUE (browser.waitForRuns (2));
        EXPECT_EQ (browser.runs()[1][0], hostile.getFullPathName());
    }
    // Both candidates for a relative path are searched: the working folder and the oddly named
    // folder itself.
    for (const char* name : { "pwned", "pwned2", "pwned3" })
    {
        EXPECT_FALSE (folder.file (name).exists()) << name;
        EXPECT_FALSE (hostile.getChildFile (name).exists()) << name;
    }

    {
        mgtest::FakeFileBrowser none (false);
        EXPECT_FALSE (mgui::openFolderInFileBrowser (hostile)) << "no xdg-open on the PATH";
    }
}

TEST (Files, OpenDialogStartsBesideTheSampleAndLoadsTheChosenFile)
{
    mgtest::TempFolder folder;
    const auto chosen = writeTone (folder.file ("chosen.flac.wav"));
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        const auto sample = rig.loadTone();

        rig.click (openPoint);
        auto* browser = mgtest::openFileBrowser();
        ASSERT_NE (browser, nullptr) << "JUCE's own dialog (no zenity or kdialog here)";
        // The dialog opens in the folder of the loaded sample, which is a different place from
        // where the chosen file lies.
        EXPECT_EQ (browser->getRoot(), sample.getParentDirectory());

        // Cancelling changes nothing.
        ASSERT_TRUE (mgtest::pressModalButton ("Cancel"));
        ASSERT_TRUE (mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; }));
        EXPECT_EQ (loadedFile (rig.proc()), sample);

        rig.click (openPoint);
        // The browser has to be looked up again, since the pointer from before belonged to the
        // dialog that was cancelled.
        browser = mgtest::openFileBrowser();
        ASSERT_NE (browser, nullptr);
        // An absolute path typed as the name overrides the folder being shown, so the test need
        // not navigate there.
        browser->setFileName (chosen.getFullPathName());
        ASSERT_TRUE (mgtest::pressModalButton ("Open"));
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return loadedFile (rig.proc()) == chosen; })) << scale;
        EXPECT_TRUE (statusIs (rig.content(), utf8 ("Sample cargado · pulsa DECODIFICAR")));

        // With the sample gone from disk the dialog starts in the music folder.
        mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; });
        const auto copy = writeTone (folder.file ("copy.wav"));
        // Loads first and deletes afterwards: the processor keeps a sample whose file, and so its
        // usefulness as a starting place, is gone.
        rig.content().loadSample (copy);
        copy.deleteFile();
        rig.click (openPoint);
        browser = mgtest::openFileBrowser();
        ASSERT_NE (browser, nullptr);
        const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        // The home folder is the fallback on a machine without a music folder, so the test accepts
        // whichever applies there.
        EXPECT_EQ (browser->getRoot(), music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory));
        // Dropping the chooser closes its dialog without a choice. The wait that follows keeps a
        // leftover modal window from reaching the next scale's editor.
        rig.content().fileChooser.reset();
        mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; });
    }
}

TEST (Files, MenusAndTheDialogCloseWithTheEditorAndTheirResultsDoNothing)
{
    mgtest::TempFolder folder;
    const auto first = writeTone (folder.file ("first.wav"));
    for (float scale : mgtest::uiTestScales)
    {
        // The recent menu, shown for real.
        {
            EditorRig rig (scale);
            recentList().replaceWithText (first.getFullPathName());
            rig.click (samplesPoint);
            ASSERT_EQ (mgtest::visibleMenus(), 1) << "the menu is open";
            auto handler = mgui::recentMenuHandler (rig.content(), mgui::readRecentPaths (recentList()));
            // The handler above was made while the content was alive and is kept past its end, as
            // a menu result still in the message queue would be.
            rig.closeEditor();
            EXPECT_EQ (mgtest::visibleMenus(), 0) << "the menu went with the editor";
            EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::menuWindows() == 0 && mgtest::modalCount() == 0; }));
            EXPECT_EQ (rig.proc().audioNumSamples.load(), 0) << "its dismissal chose nothing";
            // Id 1 names a file that exists, so a handler that still acted would have something to
            // load. Having no editor left is the reason for doing nothing.
            handler (1);
            EXPECT_EQ (rig.proc().audioNumSamples.load(), 0) << "a late result does nothing";
        }
        // The open dialog.
        {
            EditorRig rig (scale);
            rig.click (openPoint);
            ASSERT_GT (mgtest::modalCount(), 0);
            rig.closeEditor();
            EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; }));
            EXPECT_EQ (rig.proc().audioNumSamples.load(), 0);
        }
    }
}

//==============================================================================
TEST (Files, DragOutItemIsAPercentEncodedFileUri)
{
    mgtest::TempFolder folder;
    // One name with the characters that matter: the percent sign becomes %25, the space %20, "#"
    // %23, and "ñ" its two UTF-8 bytes %C3%B1. An unescaped "#" would start a fragment and cut the
    // path short. Nothing is created on disk; the item is built from the path alone.
    const auto dir = folder.file (utf8 ("50% #1 ñ"));
    const auto file = dir.getChildFile ("Lead 120bpm_MELOGRA.mid");
    const auto item = mgui::dragOutItem (file);

    EXPECT_TRUE (item.startsWith ("file:///"));
    EXPECT_FALSE (item.containsAnyOf (" #"));
    EXPECT_TRUE (item.endsWith ("/Lead%20120bpm_MELOGRA.mid"));
    EXPECT_TRUE (item.contains ("/50%25%20%231%20%C3%B1/"));
    // A receiver decodes it back to the path.
    EXPECT_EQ (juce::URL (item).getLocalFile(), file);
    EXPECT_EQ (juce::URL::removeEscapeChars (item.fromFirstOccurrenceOf ("file://", false, false)), file.getFullPathName());
}

TEST (Files, TheMidiCardIsAClickWithin6UnitsAndADragOutBeyond)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        rig.showNotes ({ note (60, 0.5, 1.0), note (64, 1.0, 2.0) });
        auto& c = rig.content();
        const auto midiFolder = mg::getSettingsFolder().getChildFile ("MIDI");
        // Cleared for every scale, so the counts below refer to this round's exports.
        midiFolder.deleteRecursively();

        // The limit is inclusive and measured in design units: 6 is still a click at every scale,
        // and 7, tried below, is a drag.
        rig.drag (cardPoint, cardPoint + juce::Point<float> (6.0f, 0.0f));
        EXPECT_TRUE (mgtest::closeMenus()) << "6 units: a click, the menu opens at " << scale;
        EXPECT_FALSE (c.midiDragActive);
        EXPECT_EQ (midiFolder.findChildFiles (juce::File::findFiles, false).size(), 0) << "a click exports nothing";

        // Press, move and release are sent separately here because the state in the middle of the
        // drag is what has to be checked.
        rig.press (cardPoint);
        rig.dragTo (cardPoint + juce::Point<float> (7.0f, 0.0f));
        EXPECT_TRUE (c.midiDragStarted) << scale;
        EXPECT_TRUE (c.midiDragActive);
        EXPECT_EQ (c.midiDragPos, cardPoint + juce::Point<float> (7.0f, 0.0f));
        const auto exported = midiFolder.findChildFiles (juce::File::findFiles, false, "*.mid");
        ASSERT_EQ (exported.size(), 1) << "the drag hands over an exported file";
        // Moving on updates the position of the same drag; it must not begin another.
        rig.dragTo (cardPoint + juce::Point<float> (-40.0f, -300.0f));
        EXPECT_EQ (c.midiDragPos, cardPoint + juce::Point<float> (-40.0f, -300.0f));
        // Released on the card itself, where a plain click would open the menu, so the distance to
        // the card cannot be what suppresses it.
        rig.release (cardPoint);
        EXPECT_FALSE (c.midiDragActive);
        EXPECT_FALSE (mgtest::closeMenus()) << "the release of a drag-out is no click";
    }
}

TEST (Files, TheDragOutEndsAtItsCompletionAndOnlyOncePerPress)
{
    EditorRig rig;
    rig.showNotes ({ note (60, 0.5, 1.0) });
    auto& c = rig.content();

    rig.press (cardPoint);
    rig.dragTo (cardPoint + juce::Point<float> (20.0f, 0.0f));
    ASSERT_TRUE (c.midiDragActive);

    // The system's drag ends (dropped or cancelled) before the release arrives.
    mgui::midiDragFinishedHandler (c)();
    EXPECT_FALSE (c.midiDragActive);
    EXPECT_TRUE (statusIs (c, utf8 ("MIDI listo · suelta en tu DAW o en una carpeta")));

    // Later drag events of the same press start no second drag; the release is no click.
    rig.dragTo (cardPoint + juce::Point<float> (30.0f, 0.0f));
    // The drag has ended but the button is still down. Without a memory of the drag already made,
    // this further movement, well past 6 units, would begin a second one.
    EXPECT_FALSE (c.midiDragActive);
    rig.release (cardPoint);
    EXPECT_FALSE (mgtest::closeMenus());

    // A completion that arrives after the editor closed does nothing.
    auto late = mgui::midiDragFinishedHandler (c);
    // The reference c is dangling from here on; the stored handler has to notice by its own means
    // that the content is gone.
    rig.closeEditor();
    late();
    // There is no state left to compare: the check is that the call above returned normally.
    SUCCEED();
}

TEST (Files, TheMidiCardDoesNothingBeforeTheRevealOrWithoutNotes)
{
    struct Case
    {
        const char* name;
        bool reveal;
        std::vector<mg::Note> notes;
    };
    // Each case fails one condition alone: the first has a note but an unfinished reveal, the
    // second a finished reveal but no notes.
    const Case cases[] = { { "revealing", false, { note (60, 0.5, 1.0) } }, { "no notes", true, {} } };
    for (const auto& k : cases)
    {
        EditorRig rig;
        rig.loadTone();
        rig.installNotes (k.notes, 120.0, k.reveal);
        rig.tick();
        const auto midiFolder = mg::getSettingsFolder().getChildFile ("MIDI");
        // With the folder removed, its absence afterwards proves that nothing was exported. The
        // drag below covers about 71 units, far more than the 6 that start one on a live card.
        midiFolder.deleteRecursively();

        rig.drag (cardPoint, cardPoint + juce::Point<float> (50.0f, -50.0f));
        EXPECT_FALSE (rig.content().midiDragStarted) << k.name;
        EXPECT_FALSE (midiFolder.exists()) << k.name;
        rig.click (cardPoint);
        EXPECT_FALSE (mgtest::closeMenus()) << k.name;
    }
}

//==============================================================================
// A drop target in a client of its own on the X server (as a host or a file manager is),
// speaking the receiving side of XDND with plain Xlib: it accepts a copy, asks for the
// "text/uri-list" on the drop and keeps the text it gets.
class XdndTarget
{
public:
    // A null display name selects the server of the DISPLAY variable. On failure the constructor
    // stops before it makes atoms or a window, so ok() must be checked before poll() is used.
    explicit XdndTarget (juce::Rectangle<int> area) : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        // False makes the server create an atom that does not exist yet, so the names resolve
        // whichever client mentions them first.
        const auto atom = [this] (const char* name) { return XInternAtom (display, name, False); };
        aware = atom ("XdndAware");
        enter = atom ("XdndEnter");
        position = atom ("XdndPosition");
        status = atom ("XdndStatus");
        drop = atom ("XdndDrop");
        finished = atom ("XdndFinished");
        selection = atom ("XdndSelection");
        copy = atom ("XdndActionCopy");
        uriList = atom ("text/uri-list");
        property = atom ("MG_TEST_DROP");

        XSetWindowAttributes attributes {};
        // Keeps a window manager from moving or framing the window; the test aims at fixed screen
        // coordinates.
        attributes.override_redirect = True;
        attributes.background_pixel = 0x404040;
        // The parent's depth and visual (CopyFromParent; for the visual pointer, a null one).
        window = XCreateWindow (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                (unsigned) area.getHeight(), 0, CopyFromParent, InputOutput, nullptr,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        // The XdndAware property is how a drag source recognises a window that takes drops, with
        // the protocol version as its value. It is a long because Xlib reads data of format 32 as
        // an array of longs, even where those have 64 bits.
        const long version = 5;
        XChangeProperty (display, window, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
        XMapRaised (display, window);
        // Waits until the server has handled the requests, so the window is on the screen before
        // any drag begins.
        XSync (display, False);
    }

    ~XdndTarget()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool ok() const { return display != nullptr; }

    // Handles what has arrived and returns without blocking. The sequence is enter, position
    // messages each answered with a status, drop, a request for the data, then the data and a
    // finished message. The editor runs on the same thread, so waiting here for its next step
    // would stall both sides.
    void poll()
    {
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == ClientMessage)
            {
                const auto type = e.xclient.message_type;
                // In these XDND messages the first data item is the window of the drag source,
                // which is where the answers go.
                const auto from = (Window) e.xclient.data.l[0];
                // The flags of the status reply to a position are 1 | 2 = 3: the drop is accepted,
                // and further positions are wanted while the pointer moves inside.
                if (type == enter)
                    entered = true;
                else if (type == position)
                    reply (from, status, 1 | 2, (long) copy);
                else if (type == drop)
                {
                    // Kept because the finished message is sent later, when the data arrives. The
                    // conversion request carries the drop's own timestamp, as the protocol asks.
                    source = from;
                    XConvertSelection (display, selection, uriList, property, window, (Time) e.xclient.data.l[2]);
                    XFlush (display);
                }
            }
            else if (e.type == SelectionNotify && e.xselection.property != None)
            {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, left = 0;
                unsigned char* data = nullptr;
                // The length is given in units of 32 bits, so 1 << 20 allows 4 MiB. True deletes
                // the property once it has been read completely.
                if (XGetWindowProperty (display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                                        &left, &data)
                        == Success
                    && data != nullptr)
                {
                    received = std::string (reinterpret_cast<const char*> (data), count);
                    XFree (data);
                }
                // Tells the source that the drop is over; the editor's side can end its drag on
                // this. It is sent even when the read above gave no data.
                reply (source, finished, 1, (long) copy);
            }
        }
    }

    // The first URI of the list with its percent escapes decoded, as a receiver reads it.
    std::string firstPath() const
    {
        // Without a line end the search gives npos, and substr then takes the whole text.
        const auto line = received.substr (0, received.find_first_of ("\r\n"));
        const std::string scheme = "file://";
        if (line.compare (0, scheme.size(), scheme) != 0)
            return {};
        std::string path;
        for (size_t i = scheme.size(); i < line.size(); ++i)
        {
            // An escape needs two hex digits inside the line; any other "%" is copied as it is.
            // Decoding goes over the text once: "100%2520" becomes "100%20" and not "100 ", since
            // the "%" just produced is not looked at again.
            if (line[i] == '%' && i + 2 < line.size() && std::isxdigit ((unsigned char) line[i + 1]) && std::isxdigit ((unsigned char) line[i + 2]))
            {
                // Each escape gives one byte, so a character of several bytes such as %C3%B1 is
                // put together over successive rounds.
                path += (char) std::stoi (line.substr (i + 1, 2), nullptr, 16);
                i += 2;
            }
            else
                path += line[i];
        }
        return path;
    }

    bool entered = false;
    std::string received;

private:
    void reply (Window to, Atom type, long flags, long action)
    {
        XEvent m {};
        m.xclient.type = ClientMessage;
        m.xclient.display = display;
        m.xclient.window = to;
        m.xclient.message_type = type;
        m.xclient.format = 32;
        m.xclient.data.l[0] = (long) window;
        m.xclient.data.l[1] = flags;
        // The action sits in different places: item 4 of a status, whose items 2 and 3 describe a
        // rectangle, and item 2 of a finished message.
        m.xclient.data.l[type == status ? 4 : 2] = action;
        XSendEvent (display, to, False, NoEventMask, &m);
        XFlush (display);
    }

    Display* display;
    Window window = 0, source = 0;
    Atom aware = 0, enter = 0, position = 0, status = 0, drop = 0, finished = 0, selection = 0, copy = 0, uriList = 0, property = 0;
};

// The X server's own pointer, moved and pressed through XTest, while both sides of the drag
// (the editor's messages and the target's events) are served.
struct XPointer : mgtest::XTestPointer
{
    // The base is constructed before target is bound, so the callback must not run until
    // construction is over. The XdndTarget has to outlive this object.
    explicit XPointer (XdndTarget& t) : XTestPointer ([this] (int ms) { serve (ms); }, 30), target (t) {}

    // Both sides of the drag share this thread and wait for each other's messages, so each round
    // serves the two in turn. The 1 ms sleep, taken when the editor had no message, avoids a busy
    // loop.
    void serve (int ms)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            target.poll();
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
    }
    // The condition is tested before the clock, so one that already holds succeeds at once. False
    // means that the time ran out.
    bool serveUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            serve (2);
        }
        return true;
    }
    XdndTarget& target;
};

// Moves the X server's own pointer: its suite runs alone (tests/ui/CMakeLists.txt).
TEST (RealPointer, TheMidiCardDragsOutToAnotherApplicationAsItsExportedFile)
{
    // Covers x from 1000 to 1240 and y from 100 to 340. The editor ends at x = 960, which leaves a
    // gap of 40 pixels between them.
    XdndTarget target ({ 1000, 100, 240, 240 });
    XPointer pointer (target);
    if (! target.ok() || ! pointer.usable())
        GTEST_SKIP() << "no X display with XTest";

    // At 0.6 the editor (960 x 600 at the screen's top left) fits Xvfb's screen beside the target.
    EditorRig rig (0.6f);
    mgtest::TempFolder folder;
    // A name that a raw "file://" path would corrupt for the receiver: a space and "%20".
    const auto sample = writeTone (folder.file ("Lead 120bpm 100%20.wav"), 3.0);
    // The loader returns an error text, so an empty one means success.
    ASSERT_TRUE (rig.proc().loadAudioFile (sample).isEmpty());
    rig.installNotes ({ note (60, 0.5, 1.0), note (62, 1.0, 1.5) }, 120.0, true);
    rig.tick();
    // Checked first because the card ignores a press until the reveal is done; a failure later on
    // would be harder to trace back.
    ASSERT_TRUE (rig.content().revealDone);
    pointer.serve (100);

    const auto from = rig.content().localPointToGlobal (cardPoint).roundToInt();
    // The middle of the target: 1000 + 120 and 100 + 120.
    const auto to = juce::Point<int> (1120, 220);
    pointer.moveTo (from);
    pointer.button (true);
    // Small steps let the source find the target and exchange messages on the way, where one jump
    // would skip them. Multiplying before dividing keeps the integer rounding from adding up, so
    // step 30 lands exactly on the destination.
    for (int i = 1; i <= 30; ++i)
        pointer.moveTo (from + (to - from) * i / 30);
    EXPECT_TRUE (rig.content().midiDragActive);
    EXPECT_TRUE (target.entered) << "the drag reached the other window";
    pointer.button (false);

    ASSERT_TRUE (pointer.serveUntil ([&] { return ! target.received.empty(); })) << "the target got no drop";
    // The export takes the sample's name with a suffix. Its literal "%20" must travel as "%2520";
    // sent raw it would reach the receiver as a space and name a file that does not exist.
    const auto exported = mg::getSettingsFolder().getChildFile ("MIDI").getChildFile ("Lead 120bpm 100%20_MELOGRA.mid");
    EXPECT_TRUE (exported.existsAsFile());
    EXPECT_EQ (target.firstPath(), exported.getFullPathName().toStdString()) << target.received;
    EXPECT_EQ (target.received.find (' '), std::string::npos) << "a URI holds no bare space";

    // The target's finished message still has to travel back to the editor, so both sides are
    // served until the drag flag drops.
    EXPECT_TRUE (pointer.serveUntil ([&] { return ! rig.content().midiDragActive; })) << "the drag's end arrived";
    EXPECT_TRUE (statusIs (rig.content(), utf8 ("MIDI listo · suelta en tu DAW o en una carpeta")));
    EXPECT_FALSE (mgtest::closeMenus()) << "the drag's release is no click";
}

} // namespace
