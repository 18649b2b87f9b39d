#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mgui
{

class Content;

// The ids of the settings menu's items; 0 is a dismissed menu.
namespace SettingsMenuId
{
enum : int
{
    openMidiFolder = 2,
    about = 3,
    gpu = 4,
    sizeBase = 100,    // + a percentage: 160 ... 215
    previewBase = 350, // + a level in dB: 332 ... 350
};
}

// The window sizes (per cent) and preview levels (dB) the menu offers.
inline constexpr int windowSizePresets[6] = { 60, 70, 80, 90, 100, 115 };
inline constexpr int previewLevelPresets[4] = { -18, -12, -6, 0 };

// The handler of the settings menu's result for a content component. It holds the component
// through a SafePointer: a result that arrives after the component is gone does nothing.
std::function<void (int)> settingsMenuHandler (Content& content);

// The about box of one content component. It goes with the component: in a plug-in the host
// may unload the module soon after it closes the view, so no window of ours may outlive it.
class AboutBox
{
public:
    AboutBox() = default;
    ~AboutBox();

    // Shows the box (asynchronous, no result), replacing one still open.
    void show (juce::Component& associatedComponent);
    bool isShowing() const noexcept { return window != nullptr; }
    juce::AlertWindow* getWindow() const noexcept { return window.getComponent(); }

    static juce::String title();
    static juce::String message();

private:
    void close();

    juce::Component::SafePointer<juce::AlertWindow> window;

    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};

} // namespace mgui
