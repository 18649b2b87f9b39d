#pragma once

// The plug-in's own editor as a host shows it: opened through JUCE's VST3 hosting in a real
// window (Xvfb), reached with the real pointer (XTest), on the host's message loop.
#include "MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Before Xlib, whose macros (None, Bool, Status) would break its declarations.
#include <gtest/gtest.h>

#include "XTestPointer.h"

#include <X11/Xutil.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace mgtest
{
// The X display as a user meets it: the pointer, moved and pressed through XTest, and the
// pixels on the screen. The plug-in's editor lives in another copy of JUCE inside the module,
// so the test reaches it only the way the window system does.
class Screen : public XTestPointer
{
public:
    Screen() : XTestPointer ([] (int ms) { pumpMessages (ms); }) {}

    juce::Colour pixel (juce::Point<int> p)
    {
        auto* image = XGetImage (xDisplay(), DefaultRootWindow (xDisplay()), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        const auto value = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return juce::Colour ((juce::uint8) ((value >> 16) & 0xff), (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff));
    }
};

constexpr float wholeEditorScale = 0.75f; // 1200 x 750: the whole editor on Xvfb's 1280 x 1024 screen

// The plug-in's editor, opened by the host in a window of its own at the top left of the screen.
class HostedEditor
{
public:
    HostedEditor (juce::AudioPluginInstance& plugin, float uiScale)
        : scale (uiScale)
    {
        window.reset (plugin.createEditorIfNeeded());
        if (window == nullptr)
            throw std::runtime_error ("the plug-in has no editor");
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        window->toFront (false);
    }

    ~HostedEditor()
    {
        window.reset(); // the host's editor tells the processor itself
        dispatchPendingMessages();
    }

    juce::Point<int> toScreen (juce::Point<float> design) const
    {
        return window->getScreenPosition() + (design * scale).roundToInt();
    }
    juce::Rectangle<int> bounds() const { return window->getScreenBounds(); }

    // The editor at its full size: the plug-in sizes its view from the "scale" it was saved with.
    bool waitUntilShown (int timeoutMs = 5000) const
    {
        const auto expected = juce::Point<float> (1600.0f, 1000.0f) * scale;
        return pumpUntil ([&] { return bounds().getWidth() == juce::roundToInt (expected.x)
                                       && bounds().getHeight() == juce::roundToInt (expected.y); },
                          timeoutMs);
    }

    // A click on a control, in design units (the canvas is 1600 x 1000).
    void click (Screen& screen, juce::Point<float> design) const
    {
        screen.moveTo (toScreen (design));
        screen.button (true);
        screen.button (false);
        pumpMessages (400); // the next press is a click of its own, never a double-click
    }

    float scale;
    std::unique_ptr<juce::AudioProcessorEditor> window;
};

// The centres of the transport bar's controls on the design canvas.
namespace transport
{
inline const juce::Point<float> play { 86.0f, 904.0f };
inline const juce::Point<float> stop { 156.0f, 904.0f };
inline const juce::Point<float> listenAudio { 342.0f, 904.0f };
inline const juce::Point<float> listenNotes { 434.0f, 904.0f };
inline const juce::Point<float> listenBoth { 526.0f, 904.0f };
} // namespace transport

// Controls clicked in turn, as a user does, in the plug-in's editor opened for the purpose
// and closed again; the transport keeps its state in the plug-in. The project's saved
// "scale" must be the one given. False when the editor never showed at its size.
inline bool clickInTheEditor (Screen& screen, juce::AudioPluginInstance& plugin, float scale,
                              std::initializer_list<juce::Point<float>> controls)
{
    HostedEditor editor (plugin, scale);
    if (! editor.waitUntilShown())
        return false;
    for (const auto& control : controls)
        editor.click (screen, control);
    return true;
}

} // namespace mgtest
