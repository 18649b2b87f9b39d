// The MIDI card's click menu: save the MIDI file through a dialog, or open the folder of
// exported files. Both write the current notes into the settings folder's "MIDI" folder
// first; the dialog then copies that file where the user chose.
#include "ui/MidiMenu.h"

#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"
#include "ui/Content.h"
#include "ui/FileBrowser.h"
#include "ui/FilesInOut.h"
#include "ui/MenuCloser.h"

namespace mgui
{

namespace
{
const char* const saveItemText = "Guardar el MIDI como…";
const char* const openFolderItemText = "Abrir la carpeta de MIDI";
const char* const dragTipText = "Tip: arrastra esta tarjeta directo a tu DAW";
const char* const saveDialogTitle = "Guardar MIDI";
const char* const savedText = "MIDI guardado: ";
const char* const notSavedText = "No se pudo guardar el MIDI en ";
const char* const replaceQuestion = "Ya existe un archivo llamado ";
const char* const replaceQuestionEnd = ". ¿Quieres reemplazarlo?";
const char* const replaceButton = "Reemplazar";
const char* const cancelButton = "Cancelar";

constexpr int saveId = 1;
constexpr int openFolderId = 2;
constexpr int tipId = 3;

const juce::Rectangle<int> midiCardArea { 1290, 710, 262, 94 };

juce::String text (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

void writeCopy (Content& content, const juce::File& exported, const juce::File& target)
{
    if (copyThroughTemporary (exported, target))
        content.showStatus (text (savedText) + target.getFileName());
    else
        content.showStatus (text (notSavedText) + target.getFileName());
}

// The exported notes, or an empty file with the failure shown.
juce::File exportNotes (Content& content)
{
    const auto file = content.processor.exportMidiFile (content.notes);
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        content.showStatus (text (midiExportFailedText));
        return {};
    }
    return file;
}

void askBeforeReplacing (Content& content, const juce::File& exported, const juce::File& target)
{
    content.confirmBox.reset (content.getLookAndFeel().createAlertWindow (
        text (saveDialogTitle), text (replaceQuestion) + target.getFileName() + text (replaceQuestionEnd),
        text (replaceButton), text (cancelButton), {}, juce::MessageBoxIconType::WarningIcon, 2, &content));

    auto safe = juce::Component::SafePointer<Content> (&content);
    content.confirmBox->enterModalState (true, juce::ModalCallbackFunction::create ([safe, exported, target] (int answer) {
                                             auto* c = safe.getComponent();
                                             if (c == nullptr)
                                                 return;
                                             // The box is only hidden by the answer; it goes now, after the modal state has ended.
                                             const auto box = std::move (c->confirmBox);
                                             if (answer == 1)
                                                 writeCopy (*c, exported, target);
                                         }),
                                         false);
}
} // namespace

//==============================================================================
std::function<void (int)> midiMenuHandler (Content& content)
{
    return [safe = juce::Component::SafePointer<Content> (&content)] (int id) {
        if (auto* c = safe.getComponent())
            c->midiMenuChosen (id);
    };
}

juce::File midiSaveTarget (const juce::File& chosen)
{
    return chosen.hasFileExtension ("mid") ? chosen : chosen.withFileExtension ("mid");
}

bool copyThroughTemporary (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile() || target.isDirectory())
        return false;
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

std::function<void (const juce::FileChooser&)> midiSaveHandler (Content& content, const juce::File& exported)
{
    return [safe = juce::Component::SafePointer<Content> (&content), exported] (const juce::FileChooser& chooser) {
        if (auto* c = safe.getComponent())
            saveExportedMidi (*c, exported, chooser.getResult());
    };
}

void saveExportedMidi (Content& content, const juce::File& exported, const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto target = midiSaveTarget (chosen);
    if (target != chosen && target.exists())
        askBeforeReplacing (content, exported, target);
    else
        writeCopy (content, exported, target);
}

//==============================================================================
void Content::showMidiMenu()
{
    // JUCE leaves the menu open when the content goes; the closer takes it down then.
    auto closer = std::make_shared<MenuCloser> (*this);
    buildMidiMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (localAreaToGlobal (midiCardArea)),
        [closer, handler = midiMenuHandler (*this)] (int id) {
            closer->detach();
            handler (id);
        });
}

juce::PopupMenu Content::buildMidiMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (saveId, text (saveItemText));
    menu.addItem (openFolderId, text (openFolderItemText));
    menu.addSeparator();
    menu.addItem (tipId, text (dragTipText), false);
    return menu;
}

void Content::midiMenuChosen (int id)
{
    if (id != saveId && id != openFolderId)
        return;
    // The notes may have gone while the menu was open (a new sample arrived).
    if (! revealDone || notes.empty())
        return;

    const auto exported = exportNotes (*this);

    if (id == openFolderId)
    {
        // The folder is opened also when this export failed: it holds the earlier ones.
        const auto folder = exported != juce::File() ? exported.getParentDirectory()
                                                     : mg::getSettingsFolder().getChildFile ("MIDI");
        if (! openFolderInFileBrowser (folder))
            showStatus (text (folderNotOpenedText));
        return;
    }

    if (exported == juce::File())
        return;

    auto folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    fileChooser = std::make_unique<juce::FileChooser> (text (saveDialogTitle), folder.getChildFile (exported.getFileName()),
                                                       "*.mid", true);
    // JUCE's own dialog needs a selection flag besides the mode.
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              midiSaveHandler (*this, exported));
}

} // namespace mgui
