#include "ui/SettingsMenu.h"

#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"
#include "ui/Content.h"
#include "ui/FileBrowser.h"
#include "ui/GpuSetting.h"
#include "ui/MelograEditor.h"
#include "ui/MenuCloser.h"

#include <cmath>

namespace mgui
{

namespace
{
juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// The maker's site, shown as plain text: nothing here starts a browser.
const char* const makerWebAddress = "www.ruvol.com";

void toggleGpu (Content& content)
{
    writeGpuSetting (! readGpuSetting());
    // The editor attaches or detaches its context from the file just written (a failed write
    // leaves the old value, and with it the current state).
    for (auto* c = content.getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (auto* editor = dynamic_cast<MelograEditor*> (c))
        {
            editor->applyGpuSetting();
            break;
        }
    }
}
} // namespace

std::function<void (int)> settingsMenuHandler (Content& content)
{
    return [safe = juce::Component::SafePointer<Content> (&content)] (int id) {
        if (auto* c = safe.getComponent())
            c->settingsMenuChosen (id);
    };
}

juce::PopupMenu Content::buildSettingsMenu() const
{
    juce::PopupMenu sizes;
    for (int percent : windowSizePresets)
        sizes.addItem (SettingsMenuId::sizeBase + percent, juce::String (percent) + " %");

    const float level = processor.parameters.getRawParameterValue ("prev")->load();
    juce::PopupMenu levels;
    for (int dB : previewLevelPresets)
        levels.addItem (SettingsMenuId::previewBase + dB, juce::String (dB) + " dB", true, std::abs (level - (float) dB) < 0.5f);

    juce::PopupMenu menu;
    menu.addSubMenu (text ("Tama\xc3\xb1o de la ventana"), sizes);
    menu.addSubMenu (text ("Volumen de la vista previa"), levels);
    menu.addSeparator();
    menu.addItem (SettingsMenuId::openMidiFolder, text ("Abrir la carpeta de MIDI"));
    menu.addItem (SettingsMenuId::gpu, text ("Aceleraci\xc3\xb3n gr\xc3\xa1"
                                             "fica (GPU)"),
                  true, readGpuSetting());
    menu.addItem (SettingsMenuId::about, text ("Acerca de MELOGRA MIDI"));
    return menu;
}

void Content::showSettingsMenu()
{
    // At the settings button on screen, whatever the window's scale. The content is the
    // menu's target, and the menu closes when the content goes (the view closing): JUCE then
    // delivers 0, and the handler's SafePointer ignores anything else.
    const auto area = localAreaToGlobal (controlBounds (ControlId::settings)).getSmallestIntegerContainer();
    auto closer = std::make_shared<MenuCloser> (*this);
    buildSettingsMenu().showMenuAsync (juce::PopupMenu::Options()
                                           .withTargetComponent (this)
                                           .withTargetScreenArea (area)
                                           .withDeletionCheck (*this),
                                       [closer, handler = settingsMenuHandler (*this)] (int id) {
                                           closer->detach();
                                           handler (id);
                                       });
}

void Content::settingsMenuChosen (int id)
{
    if (id == SettingsMenuId::openMidiFolder)
    {
        const auto folder = mg::getSettingsFolder().getChildFile ("MIDI");
        folder.createDirectory();
        if (folder.isDirectory())
            openFolderInFileBrowser (folder);
    }
    else if (id == SettingsMenuId::about)
    {
        aboutBox.show (*this);
    }
    else if (id == SettingsMenuId::gpu)
    {
        toggleGpu (*this);
    }
    else if (id >= 101 && id <= 299)
    {
        if (onScale)
            onScale ((float) (id - SettingsMenuId::sizeBase) / 100.0f);
    }
    else if (id >= 300 && id <= 399)
    {
        processor.setParameterValue ("prev", (float) (id - SettingsMenuId::previewBase));
    }
}

//==============================================================================
AboutBox::~AboutBox()
{
    close();
}

juce::String AboutBox::title() { return "MELOGRA MIDI"; }

juce::String AboutBox::message()
{
    return text ("De un sample de audio a notas MIDI.\n\nRUVOL\n") + makerWebAddress;
}

void AboutBox::show (juce::Component& associatedComponent)
{
    close();
    // What juce::AlertWindow::showAsync builds, kept here so the box can be closed with the
    // component.
    auto* box = associatedComponent.getLookAndFeel().createAlertWindow (title(), message(), "OK", {}, {},
                                                                        juce::MessageBoxIconType::InfoIcon, 1,
                                                                        &associatedComponent);
    if (box == nullptr)
        return;
    window = box;
    box->enterModalState (true, nullptr, true); // deletes itself when its button closes it
}

void AboutBox::close()
{
    // Deleting a modal window is safe: the modal manager forgets it and does not delete it again.
    if (auto* box = window.getComponent())
        delete box;
    window = nullptr;
}

} // namespace mgui
