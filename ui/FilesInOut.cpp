// Samples in by drop, open dialog and recent menu; the MIDI file out by dragging the card.
// The processor does the file work (loading, the recent list, the export); this side picks
// the file, resets the surface for a new sample and hands the export to the system's drag.
#include "ui/FilesInOut.h"

#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"
#include "ui/Content.h"
#include "ui/FileBrowser.h"
#include "ui/MenuCloser.h"

#include <sys/stat.h>

namespace mgui
{

// Both lists have to name the same types. Drops are checked against the extensions and the dialog
// filters by the patterns, so a type added to one alone would be taken by drop but hidden in the
// dialog, or the reverse.
const char* const sampleExtensions = "wav;aif;aiff;flac;ogg;mp3";
const char* const sampleFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";
const char* const midiExportFailedText = "No se pudo exportar el MIDI";
const char* const folderNotOpenedText = "No se pudo abrir la carpeta";

namespace
{
const char* const sampleLoadedText = "Sample cargado · pulsa DECODIFICAR";
const char* const midiDragDoneText = "MIDI listo · suelta en tu DAW o en una carpeta";
const char* const dragNotStartedText = "No se pudo arrastrar el MIDI";
const char* const recentHeaderText = "RECIENTES";
const char* const noRecentText = "(todavía no abriste ninguno)";
const char* const openSampleText = "Abrir un sample…";
const char* const showSampleFolderText = "Mostrar el sample en su carpeta";

// These ids share one number space with the recent files, which take 1 up to the number of paths,
// so they sit far above a short list. The 999 item is disabled and has no branch in chooseRecent.
constexpr int noRecentId = 999;
constexpr int openSampleId = 900;
constexpr int showSampleFolderId = 901;

// The drag-out starts once the pointer has left the press point by more than this.
constexpr int dragOutThreshold = 6;

// The interface texts hold characters outside ASCII, such as "·", "…" and "í", so their bytes must
// be decoded as UTF-8. JUCE's plain const char* constructor expects ASCII.
juce::String text (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

juce::File recentListFile() { return mg::getSettingsFolder().getChildFile ("recientes.txt"); }

juce::File loadedSample (MelograProcessor& p)
{
    // The lock covers only the copy of the file name. Callers then query the disk with their own
    // copy, so no file access happens while the spin lock is held.
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.audioFile;
}

// Reading a FIFO or a device someone put in place of the list would block the message thread.
bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a regular file passes. A missing file makes stat
    // fail and gives false.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

//==============================================================================
bool isSampleFile (const juce::String& path)
{
    // Not juce::File (path): that asserts on a relative path, and a drag can carry anything.
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension (sampleExtensions);
}

std::unique_ptr<juce::FileChooser> makeSampleChooser (const juce::File& start)
{
    return std::make_unique<juce::FileChooser> (text ("Abrir sample de melodia"), start, sampleFilePatterns,
                                                true, false, nullptr);
}

juce::StringArray readRecentPaths (const juce::File& listFile)
{
    juce::StringArray lines;
    if (isRegularFile (listFile))
        lines.addLines (listFile.loadFileAsString());
    // With true, lines of nothing but whitespace go as well.
    lines.removeEmptyStrings (true);

    juce::StringArray paths;
    for (const auto& line : lines)
        if (juce::File::isAbsolutePath (line))
            paths.add (line);
    // Files that no longer exist stay in the list. buildRecentMenuFor skips them itself, because
    // the menu ids are positions in this list.
    return paths;
}

juce::PopupMenu buildRecentMenuFor (const Content& content, const juce::StringArray& paths)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (text (recentHeaderText));

    bool any = false;
    // A missing file leaves a gap in the ids instead of shifting the later ones. With three paths
    // of which the second is gone, the items get ids 1 and 3, and chooseRecent turns 3 back into
    // paths[2].
    for (int i = 0; i < paths.size(); ++i)
    {
        const juce::File file (paths[i]);
        if (file.existsAsFile())
        {
            menu.addItem (i + 1, file.getFileName());
            any = true;
        }
    }
    if (! any)
        menu.addItem (noRecentId, text (noRecentText), false);

    menu.addSeparator();
    menu.addItem (openSampleId, text (openSampleText));

    // An empty path means that no sample is loaded, and a loaded sample may have been moved or
    // deleted since. The folder item is left out in both cases.
    const auto sample = loadedSample (content.processor);
    if (sample.getFullPathName().isNotEmpty() && sample.existsAsFile())
        menu.addItem (showSampleFolderId, text (showSampleFolderText));
    return menu;
}

void chooseRecent (Content& content, const juce::StringArray& paths, int id)
{
    // The path range is tested first. JUCE reports 0 for a menu closed without a choice, which
    // matches no branch here and so does nothing.
    if (id >= 1 && id <= paths.size())
    {
        content.loadSample (juce::File (paths[id - 1]));
        return;
    }

    if (id == openSampleId)
    {
        content.openSampleDialog();
        return;
    }

    if (id == showSampleFolderId)
    {
        // The sample is looked up at the moment of choice, so the folder opened belongs to
        // whatever is loaded then, even if that changed while the menu was open.
        const auto sample = loadedSample (content.processor);
        if (sample.getFullPathName().isNotEmpty() && ! showFileInFileBrowser (sample))
            content.showStatus (text (folderNotOpenedText));
    }
}

std::function<void (int)> recentMenuHandler (Content& content, juce::StringArray paths)
{
    return [safe = juce::Component::SafePointer<Content> (&content), paths = std::move (paths)] (int id) {
        if (auto* c = safe.getComponent())
            chooseRecent (*c, paths, id);
    };
}

juce::String dragOutItem (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    return juce::URL (file).toString (false);
#else
    return file.getFullPathName();
#endif
}

std::function<void()> midiDragFinishedHandler (Content& content)
{
    return [safe = juce::Component::SafePointer<Content> (&content)] {
        if (auto* c = safe.getComponent())
        {
            // Only the active flag is cleared. midiDragStarted is left alone, and while it is set
            // midiCardDrag starts no second export.
            c->midiDragActive = false;
            c->showStatus (text (midiDragDoneText));
        }
    };
}

//==============================================================================
bool Content::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One sample among the dragged files is enough. Only names are looked at here, and
    // filesDropped picks the file to load.
    for (const auto& path : files)
        if (isSampleFile (path))
            return true;
    return false;
}

void Content::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragOver = true;
}

void Content::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
}

void Content::filesDropped (const juce::StringArray& files, int, int)
{
    fileDragOver = false;
    // The first usable file wins and the rest are ignored: dropping "a.txt", "b.wav" and "c.mp3"
    // loads only "b.wav".
    for (const auto& path : files)
    {
        if (isSampleFile (path) && juce::File::isAbsolutePath (path))
        {
            loadSample (juce::File (path));
            return;
        }
    }
}

void Content::loadSample (const juce::File& file)
{
    // An empty string means success. On an error the roll is left untouched and only the status
    // line changes, so the reset must stay after this check.
    const auto error = processor.loadAudioFile (file);
    if (error.isNotEmpty())
    {
        showStatus (error);
        return;
    }

    showEmptyRoll();
    showStatus (text (sampleLoadedText));
}

void Content::openSampleDialog()
{
    const auto sample = loadedSample (processor);
    juce::File start;
    if (sample.getFullPathName().isNotEmpty() && sample.existsAsFile())
        start = sample.getParentDirectory();
    else
        start = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // The chooser is kept in a member because it has to outlive this call: launchAsync returns at
    // once, and destroying the chooser would take the dialog down.
    fileChooser = makeSampleChooser (start);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = SafePointer<Content> (this)] (const juce::FileChooser& chooser) {
                                  auto* content = safe.getComponent();
                                  if (content == nullptr)
                                      return;
                                  // A cancelled dialog yields an empty File, which the next test
                                  // drops without a message.
                                  const auto chosen = chooser.getResult();
                                  if (chosen.getFullPathName().isNotEmpty() && chosen.existsAsFile())
                                      content->loadSample (chosen);
                              });
}

void Content::showRecentMenu()
{
    // The list is read once and serves both the menu and its handler. An id therefore still means
    // the same file if the list on disk is rewritten while the menu is open. The paths may be
    // moved away only after the menu has been built from them.
    auto paths = readRecentPaths (recentListFile());
    auto menu = buildRecentMenuFor (*this, paths);
    const auto area = localAreaToGlobal (controlBounds (ControlId::samples).toNearestInt());
    // JUCE leaves the menu open when the content goes; the closer takes it down then.
    auto closer = std::make_shared<MenuCloser> (*this);
    // The callback shares ownership of the closer, which keeps it alive until the menu reports its
    // result. A shared pointer also keeps the lambda copyable, as std::function requires.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area),
                        [closer, handler = recentMenuHandler (*this, std::move (paths))] (int id) {
                            closer->detach();
                            handler (id);
                        });
}

juce::PopupMenu Content::buildRecentMenu() const
{
    return buildRecentMenuFor (*this, readRecentPaths (recentListFile()));
}

void Content::recentMenuChosen (int id)
{
    // The list is read afresh, so the id is right only while the file still holds what
    // buildRecentMenu read.
    chooseRecent (*this, readRecentPaths (recentListFile()), id);
}

void Content::midiCardDrag (const juce::MouseEvent& e)
{
    if (! midiDragStarted)
    {
        // The drag waits for a finished reveal, at least one note and a clear movement: a distance
        // of 6 still does nothing, 7 starts it.
        if (! revealDone || notes.empty() || e.getDistanceFromDragStart() <= dragOutThreshold)
            return;

        // Set before the export is tried, so a failure is reported once and not repeated on each
        // further mouse move.
        midiDragStarted = true;
        midiDragActive = true;
        const auto file = processor.exportMidiFile (notes);
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            showStatus (text (midiExportFailedText));
        else if (! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ dragOutItem (file) }, false, this,
                                                                               midiDragFinishedHandler (*this)))
            showStatus (text (dragNotStartedText));
    }

    if (midiDragActive)
        midiDragPos = e.position;
}

} // namespace mgui
