#include "ui/GpuSetting.h"

#include "processor/SettingsFolder.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <GL/glx.h>
 #include <X11/Xlib.h>
#endif

namespace mgui
{

namespace
{
juce::File gpuFile() { return mg::getSettingsFolder().getChildFile ("gpu.txt"); }
} // namespace

bool readGpuSetting()
{
    const auto file = gpuFile();
#if JUCE_LINUX
    if (! file.existsAsFile())
        return false;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return false;
    return in.readEntireStreamAsString().trim() != "0";
#else
    return ! (file.existsAsFile() && file.loadFileAsString().trim() == "0");
#endif
}

void writeGpuSetting (bool on)
{
    gpuFile().replaceWithText (on ? "1" : "0", false, false, "\r\n");
}

bool displayOffersOpenGL()
{
#if JUCE_LINUX
    // Asked once per process on a connection of our own: the answer cannot change while the
    // program runs on one display.
    static const bool offered = [] {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return false;
        int errorBase = 0, eventBase = 0;
        const bool glx = glXQueryExtension (display, &errorBase, &eventBase) != 0;
        XCloseDisplay (display);
        return glx;
    }();
    return offered;
#else
    return true;
#endif
}

} // namespace mgui
