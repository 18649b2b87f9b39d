#pragma once

// The X server's one pointer, moved and pressed through XTest as a hand would, for the tests
// that reach windows only the way the window system does. After each step the test's own loop
// runs for a while (`serve`), so that the windows take in one event before the next comes.
// Include it after JUCE and gtest: Xlib's macros (None, Bool, Status) break their declarations.
#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <utility>

namespace mgtest
{
class XTestPointer
{
public:
    // serve runs the test's loop for the milliseconds given; pressMs is how long it runs after
    // a button goes down or up.
    explicit XTestPointer (std::function<void (int ms)> serve, int pressMs = 15)
        : serveFor (std::move (serve)), msAfterPress (pressMs), display (XOpenDisplay (nullptr))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        xtest = display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
    }
    ~XTestPointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool usable() const { return xtest; }

    void moveTo (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XFlush (display);
        serveFor (15);
    }
    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XFlush (display);
        serveFor (msAfterPress);
    }

protected:
    Display* xDisplay() const { return display; }

private:
    std::function<void (int)> serveFor;
    int msAfterPress;
    Display* display = nullptr;
    bool xtest = false;

    JUCE_DECLARE_NON_COPYABLE (XTestPointer)
};
} // namespace mgtest
