#pragma once

#include <juce_graphics/juce_graphics.h>

// Text on the surface. The bundled typefaces have no flat sign and no check mark (they lay
// them out as empty advances, and JUCE 7 has no font fallback), so these two signs are drawn
// as strokes of our own, sized from the font and advancing like glyphs; the rest of the run
// is drawn with the font.
namespace mgui
{

constexpr juce::juce_wchar flatSign = 0x266d;  // "♭"
constexpr juce::juce_wchar checkSign = 0x2713; // "✓"

inline bool isDrawnSign (juce::juce_wchar c) noexcept { return c == flatSign || c == checkSign; }

// True when the text holds a sign that drawText draws itself.
bool containsDrawnSign (const juce::String& text);

// The horizontal space a drawn sign takes in a run of this font, tracking included.
float drawnSignAdvance (juce::juce_wchar sign, const juce::Font& font);

// The strokes of a drawn sign whose advance starts at x on the baseline, ready to fill.
juce::Path drawnSignPath (juce::juce_wchar sign, float x, float baselineY, const juce::Font& font);

// The width of a run as drawText lays it out (font glyphs and drawn signs).
float runWidth (const juce::String& text, const juce::Font& font);

} // namespace mgui
