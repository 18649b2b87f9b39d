// Text drawing: plain runs go through JUCE's single-line text drawing unchanged; the flat
// sign and the check mark, which the bundled typefaces cannot show, are drawn as strokes in
// the run.
#include "PixelChecks.h"

#include "ui/Assets.h"
#include "ui/Content.h"
#include "ui/TextDrawing.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// The signs as one-character strings, so that they can be joined to other text with +.
const juce::String flat = juce::String::charToString (mgui::flatSign);
const juce::String check = juce::String::charToString (mgui::checkSign);

// The text is white on black, so a bright enough pixel belongs to it. The threshold leaves out the
// faintest antialiased edges.
bool isInk (juce::Colour c) { return mgtest::brightness (c) > 60; }

// White text on black, drawn by draw into an image of design size w x h at scale.
juce::Image renderText (const std::function<void (juce::Graphics&)>& draw, float scale = 1.0f, int w = 640, int h = 120)
{
    // The image grows with the scale, 640 x 120 becoming 960 x 180 at 1.5, and the transform below
    // does the same to the drawing. Callers can therefore give design coordinates at every scale.
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// Gives the bounds of a glyph as a fingerprint for comparing glyphs. A character without any
// outline yields an empty rectangle.
juce::Rectangle<int> outlineBoundsOf (const juce::Typeface::Ptr& typeface, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    juce::Path outline;
    if (! glyphs.isEmpty())
        typeface->getOutlineForGlyph (glyphs[0], outline);
    // Typeface outlines are made for a font height of 1, so their bounds are small fractions.
    // Times 1000 and rounded outwards to whole numbers, they can be compared with ==.
    return (outline.getBounds() * 1000.0f).getSmallestIntegerContainer();
}

// The premise of the drawn signs: the bundled typefaces give either nothing or their
// missing-glyph box (the same as for a private-use character) for both signs.
TEST (TextDrawing, BundledTypefacesHaveNoFlatOrCheckGlyph)
{
    const auto assets = mgui::AssetCache::get();
    for (const auto& typeface : { assets->juraMedium, assets->geistMono, assets->juraLight })
    {
        ASSERT_NE (typeface, nullptr);
        const auto missing = outlineBoundsOf (typeface, 0xe000);
        // A control: a letter every one of these typefaces has must give an outline. Otherwise a
        // helper that always returned nothing would let the checks for the signs pass.
        EXPECT_FALSE (outlineBoundsOf (typeface, 'E').isEmpty());
        for (auto sign : { mgui::flatSign, mgui::checkSign })
        {
            const auto bounds = outlineBoundsOf (typeface, sign);
            EXPECT_TRUE (bounds.isEmpty() || bounds == missing) << typeface->getName() << " has a glyph for " << (int) sign;
        }
    }
}

TEST (TextDrawing, FindsTheSignsItDraws)
{
    // The last row has an accented letter, a middle dot and a dash. They lie outside ASCII too,
    // but the font draws them, so being non-ASCII must not be enough to count as a drawn sign.
    const struct
    {
        juce::String text;
        bool expected;
    } cases[] = {
        { "E", false },
        { "", false },
        { "C#m", false },
        { "E" + flat, true },
        { "Si" + flat + " menor", true },
        { check, true },
        { utf8 ("AQU\xc3\x8d  \xc2\xb7  \xe2\x80\x93"), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::containsDrawnSign (c.text), c.expected) << c.text;
}

// A run without signs is exactly what JUCE's single-line drawing gives at the rounded position.
TEST (TextDrawing, PlainRunsMatchSingleLineTextAtTheRoundedPosition)
{
    const auto assets = mgui::AssetCache::get();
    const auto font = assets->monoFont (9.5f, 4.5f);
    const juce::String text ("SAMPLE  A  MIDI");
    const struct
    {
        // The align codes of mgui::drawText: 0 starts the run at x, 1 centres it on x and 2 ends
        // it at x.
        int align;
        juce::Justification justification;
    } cases[] = { { 0, juce::Justification::left }, { 1, juce::Justification::horizontallyCentred }, { 2, juce::Justification::right } };

    for (float scale : { 1.0f, 1.5f })
        for (const auto& c : cases)
        {
            // 300.4 and 59.6 have to round to the 300 and 60 given to JUCE below. The rounding is
            // done in design units, before the scale: at 1.5 the run stands at 300 * 1.5 = 450 and
            // not at 450.6 rounded.
            const auto ours = renderText ([&] (juce::Graphics& g) { mgui::drawText (g, text, 300.4f, 59.6f, font, juce::Colours::white, c.align); }, scale);
            const auto juces = renderText ([&] (juce::Graphics& g) {
                g.setColour (juce::Colours::white);
                g.setFont (font);
                g.drawSingleLineText (text, 300, 60, c.justification);
            },
                                           scale);
            int differing = 0, inked = 0;
            for (int y = 0; y < ours.getHeight(); ++y)
                for (int x = 0; x < ours.getWidth(); ++x)
                {
                    differing += ours.getPixelAt (x, y) != juces.getPixelAt (x, y) ? 1 : 0;
                    inked += isInk (ours.getPixelAt (x, y)) ? 1 : 0;
                }
            EXPECT_EQ (differing, 0) << "align " << c.align << " scale " << scale;
            // Two black images would also agree in every pixel, so some ink is required.
            EXPECT_GT (inked, 50);
        }
}

TEST (TextDrawing, RunWidthAddsTheSignsToTheFontSegments)
{
    const auto assets = mgui::AssetCache::get();
    for (const auto& font : { assets->mediumFont (17.0f), assets->monoFont (10.0f, 2.0f) })
    {
        EXPECT_FLOAT_EQ (mgui::runWidth ("Bm", font), font.getStringWidthFloat ("Bm"));
        const float flatAdvance = mgui::drawnSignAdvance (mgui::flatSign, font);
        // Loose limits that catch a sign with no width or one as wide as a full line is high: at a
        // font height of 20 the advance must lie between 5 and 16.
        EXPECT_GT (flatAdvance, 0.25f * font.getHeight());
        EXPECT_LT (flatAdvance, 0.8f * font.getHeight());
        // The run is cut at the sign, and the text on each side is measured by the font on its
        // own. The sign adds its own advance, because the font's width for it would be that of a
        // missing glyph.
        EXPECT_NEAR (mgui::runWidth ("B" + flat + "m", font),
                     font.getStringWidthFloat ("B") + flatAdvance + font.getStringWidthFloat ("m"), 1e-3);
        EXPECT_NEAR (mgui::runWidth (check, font), mgui::drawnSignAdvance (mgui::checkSign, font), 1e-4);
    }
}

// The signs take their place in the run: ink where the sign stands, the text after it moved
// on by its advance, and for every alignment.
TEST (TextDrawing, DrawsTheFlatSignAndTheCheckMarkWhereTheyStand)
{
    const auto assets = mgui::AssetCache::get();
    // The sign at the end of a run, between letters, before a suffix that starts with a space, and
    // alone.
    const struct
    {
        juce::String prefix;
        juce::juce_wchar sign;
        juce::String suffix;
    } runs[] = {
        { "E", mgui::flatSign, "" },
        { "B", mgui::flatSign, "m" },
        { "Mi", mgui::flatSign, " menor" },
        { "", mgui::checkSign, "" },
    };

    for (const auto& font : { assets->mediumFont (40.0f), assets->monoFont (40.0f, 3.0f) })
        for (const auto& run : runs)
            for (int align : { 0, 1, 2 })
                for (float scale : { 0.6f, 1.0f, 1.5f })
                {
                    const auto text = run.prefix + juce::String::charToString (run.sign) + run.suffix;
                    const float x = 320.0f, baseline = 80.0f;
                    const auto image = renderText ([&] (juce::Graphics& g) { mgui::drawText (g, text, x, baseline, font, juce::Colours::white, align); },
                                                   scale);

                    const float width = mgui::runWidth (text, font);
                    // Works out where the run must start from its full width, sign included. With
                    // x at 320 and a width of 100 that is 320, 270 or 220 for left, centre and
                    // right.
                    const float start = align == 0 ? x : align == 1 ? x - width / 2.0f
                                                                    : x - width;
                    // The sign begins where the text before it ends, so its place depends on the
                    // width of the prefix as well as on the alignment.
                    const float signX = start + font.getStringWidthFloat (run.prefix);
                    const float advance = mgui::drawnSignAdvance (run.sign, font);
                    const float cap = font.getAscent() * 0.69f;
                    // As wide as the sign's advance and reaching up from the baseline, in design
                    // units. countPixels is given the scale along with it to find the matching
                    // pixels.
                    const juce::Rectangle<float> signArea (signX, baseline - 1.15f * cap, advance, 1.15f * cap);

                    const auto where = text + " align " + juce::String (align) + " scale " + juce::String (scale);
                    // The least number of pixels follows the area, so it grows with the square of
                    // the scale: 20 at 1.0, about 7 at 0.6 and 45 at 1.5.
                    EXPECT_GT (mgtest::countPixels (image, signArea, scale, isInk), 20 * scale * scale) << where;

                    // The ink of the sign stays inside its own advance.
                    const auto columns = mgtest::inkColumns (image, signArea.withWidth (advance + 40.0f).withX (signX - 20.0f), scale, isInk);
                    // Only a sign standing alone can be checked this way. With a prefix or suffix
                    // the ink of the letters would fall into the widened area.
                    if (run.prefix.isEmpty() && run.suffix.isEmpty())
                    {
                        EXPECT_GE (columns.getStart(), signX - 1.5f) << where;
                        EXPECT_LE (columns.getEnd(), signX + advance + 1.5f) << where;
                    }

                    if (run.suffix.isNotEmpty())
                    {
                        // The suffix must start after the sign's advance, so ink is looked for
                        // from there on.
                        const juce::Rectangle<float> suffixArea (signX + advance, baseline - cap, font.getStringWidthFloat (run.suffix), cap);
                        EXPECT_GT (mgtest::countPixels (image, suffixArea, scale, isInk), 20 * scale * scale) << where;
                    }
                }
}

// "E" alone leaves the place of the flat empty: the ink found above is the sign's own.
TEST (TextDrawing, NoInkWhereTheFlatWouldStandWithoutIt)
{
    const auto assets = mgui::AssetCache::get();
    for (const auto& font : { assets->mediumFont (40.0f), assets->monoFont (40.0f) })
    {
        // Both runs below are left-aligned at x 100, so the flat begins at 100 plus the width of
        // the "E".
        const float signX = 100.0f + font.getStringWidthFloat ("E");
        const float cap = font.getAscent() * 0.69f;
        // A little in from both ends, so that the E's own right edge never counts.
        const juce::Rectangle<float> signArea (signX + 2.0f, 80.0f - 1.15f * cap, mgui::drawnSignAdvance (mgui::flatSign, font) - 2.0f, 1.15f * cap);

        const auto withFlat = renderText ([&] (juce::Graphics& g) { mgui::drawText (g, "E" + flat, 100.0f, 80.0f, font, juce::Colours::white, 0); });
        const auto plain = renderText ([&] (juce::Graphics& g) { mgui::drawText (g, "E", 100.0f, 80.0f, font, juce::Colours::white, 0); });
        // The same area and threshold are used for both images, so the only thing that can make
        // the difference is the flat.
        EXPECT_GT (mgtest::countPixels (withFlat, signArea, 1.0f, isInk), 20);
        EXPECT_EQ (mgtest::countPixels (plain, signArea, 1.0f, isInk), 0);
    }
}

TEST (TextDrawing, CentresARunWithASignOnItsPosition)
{
    const auto assets = mgui::AssetCache::get();
    const auto font = assets->mediumFont (30.0f);
    const auto text = "E" + flat;
    const auto image = renderText ([&] (juce::Graphics& g) { mgui::drawText (g, text, 320.0f, 80.0f, font, juce::Colours::white, 1); });
    const auto ink = mgtest::inkColumns (image, { 0.0f, 0.0f, 640.0f, 120.0f }, 1.0f, isInk);
    // An empty range has no meaningful middle, so the test stops here if nothing was drawn.
    ASSERT_FALSE (ink.isEmpty());
    // If the flat's advance were left out when centring, the run would sit half that advance too
    // far to the right. The tolerance allows for the blank margins at the sides of the glyphs,
    // which belong to the width but carry no ink.
    EXPECT_NEAR ((ink.getStart() + ink.getEnd()) / 2.0f, 320.0f, 3.0f);
    EXPECT_NEAR (ink.getLength(), mgui::runWidth (text, font), 6.0f);
}

} // namespace
