#include "ui/TextDrawing.h"

#include "ui/Content.h"

namespace mgui
{

namespace
{
constexpr float capHeightPerAscent = 0.69f;

// The signs are drawn in proportion to the height of a capital, taken from the ascent so
// that they match the letters beside them in either typeface.
float capHeightOf (const juce::Font& font) { return font.getAscent() * capHeightPerAscent; }

float trackingOf (const juce::Font& font) { return font.getExtraKerningFactor() * font.getHeight(); }

float strokeWidthOf (const juce::Font& font) { return juce::jmax (0.6f, capHeightOf (font) * 0.12f); }
} // namespace

bool containsDrawnSign (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isDrawnSign (*p))
            return true;
    return false;
}

float drawnSignAdvance (juce::juce_wchar sign, const juce::Font& font)
{
    const float cap = capHeightOf (font);
    return (sign == checkSign ? 0.95f : 0.6f) * cap + trackingOf (font);
}

juce::Path drawnSignPath (juce::juce_wchar sign, float x, float baselineY, const juce::Font& font)
{
    const float c = capHeightOf (font);
    juce::Path strokes;

    if (sign == flatSign)
    {
        // A stem rising a little above the capitals and a bowl closing on it at the baseline.
        const float stem = x + 0.14f * c;
        strokes.startNewSubPath (stem, baselineY - 1.08f * c);
        strokes.lineTo (stem, baselineY);
        strokes.startNewSubPath (stem, baselineY - 0.38f * c);
        strokes.cubicTo (stem + 0.22f * c, baselineY - 0.58f * c,
                         stem + 0.46f * c, baselineY - 0.5f * c,
                         stem + 0.38f * c, baselineY - 0.3f * c);
        strokes.quadraticTo (stem + 0.3f * c, baselineY - 0.1f * c, stem, baselineY);
    }
    else if (sign == checkSign)
    {
        // A short stroke down to the foot and a long one up to the right.
        strokes.startNewSubPath (x + 0.1f * c, baselineY - 0.48f * c);
        strokes.lineTo (x + 0.36f * c, baselineY - 0.06f * c);
        strokes.lineTo (x + 0.86f * c, baselineY - 0.92f * c);
    }

    juce::Path filled;
    juce::PathStrokeType (strokeWidthOf (font), juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (filled, strokes);
    return filled;
}

float runWidth (const juce::String& text, const juce::Font& font)
{
    if (! containsDrawnSign (text))
        return font.getStringWidthFloat (text);

    float width = 0.0f;
    auto segmentStart = text.getCharPointer();
    for (auto p = text.getCharPointer();; ++p)
    {
        const auto c = *p;
        if (c == 0 || isDrawnSign (c))
        {
            width += font.getStringWidthFloat (juce::String (segmentStart, p));
            if (c == 0)
                break;
            width += drawnSignAdvance (c, font);
            segmentStart = p + 1;
        }
    }
    return width;
}

void drawText (juce::Graphics& g, const juce::String& text, float x, float baselineY, const juce::Font& font,
               juce::Colour colour, int align)
{
    g.setColour (colour);
    g.setFont (font);
    const int ix = juce::roundToInt (x);
    const int iy = juce::roundToInt (baselineY);

    if (! containsDrawnSign (text))
    {
        const auto justification = align == 0   ? juce::Justification::left
                                   : align == 1 ? juce::Justification::horizontallyCentred
                                                : juce::Justification::right;
        g.drawSingleLineText (text, ix, iy, justification);
        return;
    }

    // A run with drawn signs: the font's segments and the signs are laid out one after the
    // other from the aligned start, as one line would be.
    const float width = runWidth (text, font);
    float pen = align == 0 ? (float) ix : align == 1 ? (float) ix - width * 0.5f
                                                     : (float) ix - width;

    juce::GlyphArrangement glyphs;
    juce::Path signs;
    auto segmentStart = text.getCharPointer();
    for (auto p = text.getCharPointer();; ++p)
    {
        const auto c = *p;
        if (c == 0 || isDrawnSign (c))
        {
            const juce::String segment (segmentStart, p);
            if (segment.isNotEmpty())
            {
                glyphs.addLineOfText (font, segment, pen, (float) iy);
                pen += font.getStringWidthFloat (segment);
            }
            if (c == 0)
                break;
            signs.addPath (drawnSignPath (c, pen, (float) iy, font));
            pen += drawnSignAdvance (c, font);
            segmentStart = p + 1;
        }
    }

    glyphs.draw (g);
    g.fillPath (signs);
}

} // namespace mgui
