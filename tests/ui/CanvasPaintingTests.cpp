// The canvas painting of the real editor: the cached background, the bar numbers, the
// waveform up to the sweep, the empty state, the flash, the drop highlight and the MIDI chip.
// Each check samples a region that can only come out right when that layer is drawn right.
#include "EditorRig.h"
#include "PixelChecks.h"

#include "ui/PaintGeometry.h"
#include "ui/TextDrawing.h"
#include "ui/Theme.h"
#include "ui/TimeAxis.h"

namespace
{
using mgtest::EditorRig;

void setPeaks (MelograProcessor& p, std::vector<float> peaks)
{
    auto shared = std::make_shared<std::vector<float>> (std::move (peaks));
    const juce::SpinLock::ScopedLockType hold (p.dataLock);
    p.waveform = std::move (shared);
}

void setView (mgui::Content& c, double start, double length)
{
    c.viewStart = start;
    c.viewLength = length;
}

// Text ink over the dark panels; small digits at 0.6 come out dim.
bool isBright (juce::Colour c) { return mgtest::brightness (c) > 45; }

// An empty spot of the main panel: below the roll and its velocity band, left of the controls.
const juce::Point<float> panelSpot { 1000.3f, 795.3f };
// A spot outside every panel.
const juce::Point<float> marginSpot { 20.3f, 500.3f };

juce::Colour at (const juce::Image& image, juce::Point<float> p, float scale) { return EditorRig::pixelAt (image, p.x, p.y, scale); }

//==============================================================================
TEST (CanvasPainting, BackgroundIsRenderedAtThePhysicalScaleAndKeptWithinOnePercent)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    for (float scale : mgtest::uiTestScales)
    {
        rig.render (scale);
        EXPECT_FLOAT_EQ (c.backgroundScale, scale);
        EXPECT_EQ (c.backgroundCache.getWidth(), juce::roundToInt (1600.0f * scale));
        EXPECT_EQ (c.backgroundCache.getHeight(), juce::roundToInt (1000.0f * scale));
        EXPECT_FALSE (c.backgroundCache.hasAlphaChannel());
    }

    rig.render (1.0f);
    rig.render (1.008f); // within 0.01: the cached image serves
    EXPECT_FLOAT_EQ (c.backgroundScale, 1.0f);
    rig.render (1.02f);
    EXPECT_FLOAT_EQ (c.backgroundScale, 1.02f);

    // A theme change drops the cache; the next paint renders it again.
    rig.render (1.0f);
    c.setTheme (1);
    EXPECT_TRUE (c.backgroundCache.isNull());
    rig.render (1.0f);
    EXPECT_TRUE (c.backgroundCache.isValid());
    EXPECT_FLOAT_EQ (c.backgroundScale, 1.0f);
}

TEST (CanvasPainting, HeldBackgroundIsDrawnScaledUntilReleased)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    const auto fresh = rig.render (1.5f);
    rig.render (1.0f);

    c.backgroundHeld = true;
    const auto held = rig.render (1.5f);
    EXPECT_FLOAT_EQ (c.backgroundScale, 1.0f);
    EXPECT_EQ (c.backgroundCache.getWidth(), 1600);
    // The stretched image still covers the canvas with the same background.
    for (auto p : { panelSpot, marginSpot, juce::Point<float> (1500.3f, 20.3f) })
        EXPECT_LE (mgtest::channelDistance (at (held, p, 1.5f), at (fresh, p, 1.5f)), 3) << p.toString();

    c.backgroundHeld = false;
    rig.render (1.5f);
    EXPECT_FLOAT_EQ (c.backgroundScale, 1.5f);
    EXPECT_EQ (c.backgroundCache.getWidth(), 2400);
}

TEST (CanvasPainting, BackgroundHasPanelsScanLinesAndCaptions)
{
    EditorRig rig (1.0f);
    for (float scale : { 1.0f, 1.5f })
    {
        const auto image = rig.render (scale);

        // Inside the main panel, away from its edges: the panel's own fill.
        EXPECT_LE (mgtest::channelDistance (at (image, panelSpot, scale), juce::Colour (0xff08090b)), 2);
        // Its top edge darkens towards the top.
        EXPECT_LT (mgtest::brightness (at (image, { 300.3f, 135.3f }, scale)), mgtest::brightness (at (image, { 300.3f, 156.3f }, scale)));

        // Scan lines: the rows at y = 3 (mod 6) are lighter than the rows beside them, the
        // rows at y = 0 (mod 6) darker.
        const auto plain = mgtest::brightness (at (image, { 20.3f, 601.3f }, scale));
        EXPECT_GE (mgtest::brightness (at (image, { 20.3f, 603.3f }, scale)), plain + 4);
        EXPECT_LE (mgtest::brightness (at (image, { 20.3f, 600.3f }, scale)), plain);
    }

    // Every caption starts where it is placed, in the mono font.
    const struct
    {
        const char* text;
        float x, baseline, height;
    } captions[] = {
        { "FUENTE", 594, 44, 8.5f },
        { "BPM", 862, 44, 8.5f },
        { "TONALIDAD", 935, 44, 8.5f },
        { "SAMPLE  A  MIDI", 140, 104, 9.5f },
        { "MODO DE DETECCI\xc3\x93N", 1290, 158, 9 },
        { "AJUSTES", 1290, 290, 9 },
        { "ESCUCHAR", 300, 866, 9 },
        { "ZOOM", 612, 866, 9 },
        { "TEMA", 764, 866, 9 },
        { "ESTADO", 950, 892, 8.5f },
        { "AUDIO", 62, 226, 8.5f },
        { "MIDI", 62, 348, 8.5f },
        { "VEL", 64, 774, 8.5f },
    };
    const auto image = rig.render (1.0f);
    for (const auto& caption : captions)
    {
        const juce::Rectangle<float> area (caption.x - 6.0f, caption.baseline - caption.height * 0.6f, 40.0f, caption.height * 0.6f);
        const auto ink = mgtest::inkColumns (image, area, 1.0f, [] (juce::Colour col) { return mgtest::brightness (col) > 45; });
        ASSERT_FALSE (ink.isEmpty()) << caption.text;
        EXPECT_NEAR (ink.getStart(), caption.x + 0.5f, 1.6f) << caption.text;
    }
}

//==============================================================================
TEST (CanvasPainting, EmptyStateTextIsCentredInTheWaveformAreaWithoutPeaks)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    const auto font = c.assets->monoFont (11.0f, 3.0f);
    const auto text = juce::String (juce::CharPointer_UTF8 ("ARRASTRA UN SAMPLE DE MELOD\xc3\x8d"
                                                            "A AQU\xc3\x8d  \xc2\xb7  O PULSA ABRIR"));
    const float width = mgui::runWidth (text, font);
    const juce::Rectangle<float> band (110.0f, 216.0f, 1120.0f, 11.0f);

    for (float scale : mgtest::uiTestScales)
    {
        const auto image = rig.render (scale);
        const auto ink = mgtest::inkColumns (image, band, scale, [] (juce::Colour col) { return mgtest::brightness (col) > 40; });
        ASSERT_FALSE (ink.isEmpty()) << scale;
        EXPECT_NEAR (ink.getStart(), 670.0f - width / 2.0f, 3.0f) << scale;
        EXPECT_NEAR (ink.getEnd(), 670.0f + width / 2.0f - 3.0f, 4.0f) << scale; // the last letter's tracking is blank
    }

    // With a sample whose peaks are all 0: no text, no columns, only the faint centre line.
    rig.loadTone (2.0);
    setPeaks (rig.proc(), std::vector<float> (400, 0.0f));
    const auto image = rig.render (1.0f);
    EXPECT_EQ (mgtest::countPixels (image, band.withHeight (5.0f), 1.0f, [] (juce::Colour col) { return mgtest::brightness (col) > 25; }), 0);
    EXPECT_GT (mgtest::brightness (at (image, { 700.3f, 222.3f }, 1.0f)), mgtest::brightness (at (image, { 700.3f, 219.3f }, 1.0f)));
}

TEST (CanvasPainting, BarNumbersStandAtTheirBarsAndThinOutWhenZoomedOut)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    const juce::Rectangle<float> labelBand (0.0f, 141.0f, 0.0f, 9.0f);
    const auto labelAt = [&] (const juce::Image& image, float x, float scale) {
        return mgtest::countPixels (image, labelBand.withX (x + 4.0f).withWidth (5.0f), scale, isBright) > 0;
    };

    // No sample: no bar numbers.
    setView (c, 0.0, 8.0);
    EXPECT_FALSE (labelAt (rig.render (1.0f), 100.0f, 1.0f));

    rig.loadTone (8.0);
    const struct
    {
        double start, length, bpm;
        std::vector<int> labelled, unlabelled; // bar indices e (labels read e + 1)
        juce::Range<float> blank;              // an x range with no label at all
    } cases[] = {
        { 0.0, 8.0, 120.0, { 0, 1, 2, 3, 4 }, {}, { 112.0f, 240.0f } }, // the bar line at the view's end is numbered too
        { 0.0, 100.0, 120.0, { 0, 2, 4, 6 }, { 1, 3, 5 }, {} },         // 22.8 units a bar: every second
        { 0.0, 100.0, 60.0, { 0, 1, 2 }, {}, {} },                      // 45.6 units a bar: every one
        { 0.0, 200.0, 120.0, { 0, 4 }, { 1, 2, 3, 5 }, {} },            // 11.4 units a bar: every fourth
        { 3.0, 8.0, 120.0, { 2, 3, 4, 5 }, {}, { 100.0f, 244.0f } },    // bar 2 starts left of the view
    };
    for (const auto& k : cases)
    {
        rig.proc().bpmOverride = k.bpm;
        setView (c, k.start, k.length);
        const double bar = 240.0 / k.bpm;
        for (float scale : mgtest::uiTestScales)
        {
            const auto image = rig.render (scale);
            for (int e : k.labelled)
                EXPECT_TRUE (labelAt (image, mgui::timeToX (e * bar, k.start, k.length), scale))
                    << "bar " << e << " view " << k.start << "+" << k.length << " scale " << scale;
            for (int e : k.unlabelled)
            {
                const float x = mgui::timeToX (e * bar, k.start, k.length);
                const float from = juce::jmax (x + 4.0f, 100.0f);
                EXPECT_EQ (mgtest::countPixels (image, labelBand.withX (from).withWidth (x + 9.0f - from), scale, isBright), 0)
                    << "bar " << e << " view " << k.start << "+" << k.length << " scale " << scale;
            }
            if (! k.blank.isEmpty())
            {
                EXPECT_EQ (mgtest::countPixels (image, labelBand.withX (k.blank.getStart()).withWidth (k.blank.getLength()), scale, isBright), 0)
                    << "view " << k.start << "+" << k.length << " scale " << scale;
            }
        }
    }
}

//==============================================================================
// The waveform: full peaks of 0.5 make columns from y 194.4 to 250.6 in a 2-unit pitch. The
// columns sampled start at multiples of 10, where they cover 84 % of a pixel even at 0.6.
struct WaveformCase
{
    double revealClock;
    bool revealDone;
    float revealProgress;
    int theme;
    std::vector<float> coloured, grey; // column x positions
};

TEST (CanvasPainting, WaveformTakesTheThemeUpToTheSweepAndGreyBeyond)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    rig.loadTone (12.0);
    setView (c, 0.0, 11.4);
    const juce::Colour grey (0x4da0a5b2);

    const WaveformCase cases[] = {
        { -1.0, false, 0.0f, 0, {}, { 100, 300, 700, 1230 } },           // not decoded: all grey
        { 1.5, false, 0.35f, 0, { 100, 300, 420 }, { 520, 700, 1230 } }, // sweep at 499
        { 2.4, false, 0.65f, 1, { 300, 700 }, { 860, 1100 } },           // sweep at 841
        { 4.0, true, 1.0f, 2, { 100, 700, 1230 }, {} },                  // revealed: all coloured
        { 10.0, true, 0.0f, 0, { 300, 1100 }, {} },                      // reveal skipped
    };

    for (const auto& k : cases)
    {
        c.setTheme (k.theme);
        c.revealClock = k.revealClock;
        c.revealDone = k.revealDone;
        c.revealProgress = k.revealProgress;
        for (float scale : mgtest::uiTestScales)
        {
            setPeaks (rig.proc(), std::vector<float> (1200, 0.0f));
            const auto base = rig.render (scale);
            setPeaks (rig.proc(), std::vector<float> (1200, 0.5f));
            const auto image = rig.render (scale);
            const auto check = [&] (float x, juce::Colour colour, juce::Colour other, const char* what) {
                for (float y : { 197.3f, 240.3f })
                {
                    const juce::Point<float> p (x + 0.3f, y);
                    const auto pixel = at (image, p, scale);
                    const auto expected = mgtest::over (colour, at (base, p, scale));
                    // Columns cover whole pixels at 1 and 1.5; at 0.6 they cover part of one,
                    // so there the pixel need only be nearer its colour than the other one.
                    if (scale >= 1.0f)
                    {
                        EXPECT_LE (mgtest::channelDistance (pixel, expected), 3)
                            << what << " column at " << x << " sweep " << c.sweepX() << " scale " << scale;
                    }
                    else
                    {
                        EXPECT_LT (mgtest::channelDistance (pixel, expected), mgtest::channelDistance (pixel, mgtest::over (other, at (base, p, scale))))
                            << what << " column at " << x << " sweep " << c.sweepX() << " scale " << scale;
                    }
                }
                // Above the column's top (194.4) the panel shows.
                const juce::Point<float> above (x + 0.3f, 191.3f);
                EXPECT_EQ (at (image, above, scale), at (base, above, scale)) << x;
            };
            for (float x : k.coloured)
                check (x, c.themeColour ((x - 100.0f) / 1140.0f, 0.85f), grey, "coloured");
            for (float x : k.grey)
                check (x, grey, c.themeColour ((x - 100.0f) / 1140.0f, 0.85f), "grey");
        }
    }
}

TEST (CanvasPainting, WaveformColumnsFollowThePeaksOfTheirTimes)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    rig.loadTone (12.0);
    setView (c, 0.0, 11.4); // 100 units a second: a 2-unit column spans 0.02 s, under two peaks
    c.revealClock = 10.0;
    c.revealDone = true;
    c.setTheme (0);

    // One loud peak at 3 s; a quiet one at 6 s; nothing else.
    std::vector<float> peaks (1200, 0.0f);
    peaks[(size_t) (3.0 / mgui::secondsPerPeak)] = 1.0f;
    peaks[(size_t) (6.0 / mgui::secondsPerPeak)] = 0.25f;
    setPeaks (rig.proc(), peaks);

    const auto image = rig.render (1.0f);
    EXPECT_EQ (c.waveformPeaks.get(), rig.proc().waveform.get()); // the paint's own copy
    const auto columnTop = [&] (float x) {
        for (float y = 162.0f; y < 222.0f; y += 0.5f)
            if (mgtest::chroma (at (image, { x + 0.3f, y }, 1.0f)) > 30)
                return y;
        return 222.0f;
    };
    EXPECT_NEAR (columnTop (400.0f), 222.0f - 120.0f * 0.46f, 1.0f);
    EXPECT_NEAR (columnTop (700.0f), 222.0f - 120.0f * 0.25f * 0.46f, 1.0f);
    EXPECT_FLOAT_EQ (columnTop (550.0f), 222.0f);
}

//==============================================================================
TEST (CanvasPainting, FlashWashesTheMainPanelOnlyAndFades)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    for (float scale : { 1.0f, 1.5f })
    {
        c.flash = 0.0f;
        const auto base = rig.render (scale);
        for (float flash : { 1.0f, 0.5f })
        {
            c.flash = flash;
            const auto image = rig.render (scale);
            const auto gradient = c.themeGradient (56.0f, 1245.0f);
            for (auto p : { panelSpot, juce::Point<float> (60.3f, 795.3f), juce::Point<float> (1240.3f, 795.3f) })
            {
                const auto wash = gradient.getColourAtPosition ((p.x - 56.0f) / 1189.0f).withMultipliedAlpha (flash * 0.35f);
                EXPECT_LE (mgtest::channelDistance (at (image, p, scale), mgtest::over (wash, at (base, p, scale))), 4)
                    << "flash " << flash << " at " << p.toString();
            }
            for (auto p : { marginSpot, juce::Point<float> (1250.3f, 500.3f), juce::Point<float> (500.3f, 815.3f) })
                EXPECT_EQ (at (image, p, scale), at (base, p, scale)) << p.toString();
        }
    }
}

TEST (CanvasPainting, DropHighlightCoversTheMainPanelWithItsTextAndBorder)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    c.setTheme (1);
    for (float scale : mgtest::uiTestScales)
    {
        c.fileDragOver = false;
        const auto base = rig.render (scale);
        c.fileDragOver = true;
        const auto image = rig.render (scale);

        const auto fill = c.themeColour (0.5f, 0.12f);
        EXPECT_LE (mgtest::channelDistance (at (image, panelSpot, scale), mgtest::over (fill, at (base, panelSpot, scale))), 3);
        // The border, 2 units wide, inside the panel's edge.
        const juce::Point<float> border (58.5f, 795.3f);
        EXPECT_LE (mgtest::channelDistance (at (image, border, scale),
                                            mgtest::over (c.themeColour (0.5f, 0.9f), mgtest::over (fill, at (base, border, scale)))),
                   scale < 1.0f ? 30 : 4);
        for (auto p : { marginSpot, juce::Point<float> (1250.3f, 500.3f) })
            EXPECT_EQ (at (image, p, scale), at (base, p, scale));

        // "SUELTA EL SAMPLE AQUÍ" centred on 650.5 above the baseline 472.
        const auto ink = mgtest::inkColumns (image, { 150.0f, 455.0f, 1000.0f, 17.0f }, scale,
                                             [] (juce::Colour col) { return mgtest::brightness (col) > 90; });
        ASSERT_FALSE (ink.isEmpty());
        // The last letter's tracking (8) is blank.
        EXPECT_NEAR ((ink.getStart() + ink.getEnd()) / 2.0f, 650.5f - 4.0f, 2.0f + 1.0f / scale) << scale;
        EXPECT_GT (ink.getLength(), 300.0f);
    }
}

TEST (CanvasPainting, MidiChipIsDrawnLastWhereThePointerIs)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    for (float scale : mgtest::uiTestScales)
    {
        for (auto pointer : { juce::Point<float> (1420.0f, 950.0f), juce::Point<float> (700.0f, 600.0f) })
        {
            // Over the flash and the drop highlight too.
            c.flash = 1.0f;
            c.fileDragOver = true;
            c.midiDragActive = false;
            const auto base = rig.render (scale);
            c.midiDragActive = true;
            c.midiDragPos = pointer;
            const auto image = rig.render (scale);

            const juce::Point<float> inside (pointer.x - 55.3f, pointer.y - 15.3f);
            EXPECT_LE (mgtest::channelDistance (at (image, inside, scale), mgtest::over (juce::Colour (0xf016171b), at (base, inside, scale))), 2);
            EXPECT_LE (mgtest::channelDistance (at (image, inside, scale), juce::Colour (0xff16171b)), 16);

            // The outline on the chip's left edge moves the pixel well towards the theme colour
            // (it covers 45 % of a pixel at 0.6, more at the other scales).
            const juce::Point<float> edge (pointer.x - 70.0f + 0.3f, pointer.y);
            const auto underOutline = mgtest::over (juce::Colour (0xf016171b), at (base, edge, scale));
            const auto outline = mgtest::over (c.themeColour (0.3f, 0.8f), underOutline);
            EXPECT_GE (mgtest::channelDistance (at (image, edge, scale), underOutline), 0.3 * mgtest::channelDistance (outline, underOutline)) << scale;

            // "MIDI" centred on the pointer above the baseline y + 5.
            const auto ink = mgtest::inkColumns (image, { pointer.x - 60.0f, pointer.y - 6.0f, 120.0f, 11.0f }, scale,
                                                 [] (juce::Colour col) { return mgtest::brightness (col) > 90; });
            ASSERT_FALSE (ink.isEmpty());
            EXPECT_NEAR ((ink.getStart() + ink.getEnd()) / 2.0f, pointer.x - 1.5f, 1.5f + 1.0f / scale) << scale;

            // Outside the chip nothing changed.
            const juce::Point<float> outside (pointer.x + 80.3f, pointer.y);
            EXPECT_EQ (at (image, outside, scale), at (base, outside, scale));
        }
    }
}

} // namespace
