#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mgui
{

// Counts the pointer's events on a component without taking them from it: the tick repaints
// the whole surface after any of them, since hover looks and drags of every kind follow the
// pointer.
struct PointerWatch : juce::MouseListener
{
    juce::uint32 events = 0;

    void mouseMove (const juce::MouseEvent&) override { ++events; }
    void mouseEnter (const juce::MouseEvent&) override { ++events; }
    void mouseExit (const juce::MouseEvent&) override { ++events; }
    void mouseDown (const juce::MouseEvent&) override { ++events; }
    void mouseDrag (const juce::MouseEvent&) override { ++events; }
    void mouseUp (const juce::MouseEvent&) override { ++events; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++events; }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++events; }
    void mouseMagnify (const juce::MouseEvent&, float) override { ++events; }
};

} // namespace mgui
