// Piano-roll painting: the arithmetic as tables, then the real editor's roll rendered and
// sampled where keys, labels, grid, notes, selection, velocity bars, lasso, sweep, particles
// and playhead must stand.
#include "EditorRig.h"
#include "PixelChecks.h"

#include "ui/PaintGeometry.h"
#include "ui/PitchAxis.h"
#include "ui/TimeAxis.h"

namespace
{
using mgtest::EditorRig;

//==============================================================================
// Pure functions.

TEST (RollPaintingMath, TimeAxisMapsTheViewOntoTheRollWidth)
{
    // x = 100 + 1140 * (t - start) / length, without limiting to the roll: time 1 in a view
    // starting at 3 gives 100 - 285 = -185. Callers get positions off either side and must clip
    // for themselves.
    const struct
    {
        double t, start, length;
        float x;
    } cases[] = {
        { 0.0, 0.0, 12.0, 100.0f },
        { 12.0, 0.0, 12.0, 1240.0f },
        { 6.0, 0.0, 12.0, 670.0f },
        { 3.0, 3.0, 8.0, 100.0f },
        { 1.0, 3.0, 8.0, -185.0f },
        { 4.0, 0.0, 11.4, 500.0f },
        // The fraction is rounded to float before it is scaled.
        { 1.0 / 3.0, 0.0, 1.0, 100.0f + 1140.0f * (float) (1.0 / 3.0) },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (mgui::timeToX (c.t, c.start, c.length), c.x) << c.t;
        // The allowed error grows with the view length because a float error in x stands for more
        // time when more seconds share the same width.
        EXPECT_NEAR (mgui::xToTime (c.x, c.start, c.length), c.t, 1e-5 * c.length) << c.x;
    }
    // The inverse takes its fraction in float: 670 is exactly half way.
    EXPECT_DOUBLE_EQ (mgui::xToTime (670.0f, 2.0, 12.0), 8.0);
}

// A finished reveal puts the sweep far to the right, so everything counts as passed; a negative
// clock puts it far to the left, so nothing does. Done is decided first, as the case with clock -1
// and done shows. Otherwise only the progress matters: 100 + 1140 * 0.35 = 499.
TEST (RollPaintingMath, SweepSentinelsAndPosition)
{
    const struct
    {
        double clock;
        bool done;
        float progress, x;
    } cases[] = {
        { -1.0, false, 0.0f, -1e9f },
        { -1.0, false, 0.7f, -1e9f },
        { -1.0, true, 0.0f, 1e9f },
        { 2.0, true, 0.5f, 1e9f },
        { 10.0, true, 0.0f, 1e9f },
        { 0.2, false, 0.0f, 100.0f },
        { 1.5, false, 0.35f, 499.0f },
        { 3.5, false, 1.0f, 1240.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (mgui::sweepPosition (c.clock, c.done, c.progress), c.x) << c.clock << " " << c.done;
}

// A sixteenth is 1140 * (15 / bpm) / length units wide, so 120 bpm over 12 s gives 11.875. Lines
// fall on each sixteenth from 6 units up, on every fourth from 1.5 and on every sixteenth one
// below that. At 2.375 a step of 4 leaves 9.5 units between lines.
TEST (RollPaintingMath, GridStepKeepsLinesApart)
{
    const struct
    {
        double bpm, length;
        float width;
        int step;
    } cases[] = {
        { 120.0, 12.0, 11.875f, 1 },
        { 120.0, 60.0, 2.375f, 4 },
        { 120.0, 120.0, 1.1875f, 16 },
        { 120.0, 23.75, 6.0f, 1 },
        { 120.0, 95.0, 1.5f, 4 },
        { 60.0, 120.0, 2.375f, 4 },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (mgui::sixteenthWidth (c.bpm, c.length), c.width) << c.length;
        EXPECT_EQ (mgui::gridStep (mgui::sixteenthWidth (c.bpm, c.length)), c.step) << c.length;
    }
    // The table holds the exact limits 6 and 1.5, which belong to the finer step; these two lie
    // just below them.
    EXPECT_EQ (mgui::gridStep (5.999f), 4);
    EXPECT_EQ (mgui::gridStep (1.499f), 16);
}

// The step is the smallest whole number of bars at least 40 units wide, with no rounding to powers
// of two. Over 57 s a 2 s bar is exactly 40 and one is enough; over 57.1 s it falls just short.
// Half-second bars over 90 s are 6.33 units each, so 6 give 38 and 7 give 44.3.
TEST (RollPaintingMath, BarLabelStepIsTheFewestBarsSpanningFortyUnits)
{
    const struct
    {
        double bar, length;
        int step;
    } cases[] = { { 2.0, 8.0, 1 }, { 2.0, 57.0, 1 }, { 2.0, 57.1, 2 }, { 2.0, 100.0, 2 }, { 2.0, 200.0, 4 }, { 4.0, 100.0, 1 }, { 0.5, 90.0, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::barLabelStep (c.bar, c.length), c.step) << c.bar << " " << c.length;
}

// The range runs from i0 up to but not including i1, and an empty or reversed one still reads the
// element at i0: 1..1 gives 0.5, 2..0 gives 0.2. Parts outside the list are cut off, so 4..9 reads
// only the last element, and a range wholly outside gives 0.
TEST (RollPaintingMath, ColumnPeakTakesTheLargestOfItsRange)
{
    const std::vector<float> peaks { 0.1f, 0.5f, 0.2f, 0.9f, 0.3f };
    const struct
    {
        int i0, i1;
        float peak;
    } cases[] = {
        { 0, 2, 0.5f },
        { 1, 1, 0.5f },
        { 2, 0, 0.2f },
        { 0, 5, 0.9f },
        { 4, 9, 0.3f },
        { 5, 7, 0.0f },
        { -3, -1, 0.0f },
        { -2, 1, 0.1f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (mgui::columnPeak (peaks, c.i0, c.i1), c.peak) << c.i0 << ".." << c.i1;
    // The search for the maximum begins at 0, so a negative value never comes out.
    EXPECT_FLOAT_EQ (mgui::columnPeak ({ -0.5f }, 0, 1), 0.0f);
    // There are about 86 peaks a second and the index is cut down, not rounded: 0.0116 s is just
    // short of one whole peak and still gives 0.
    EXPECT_EQ (mgui::peakIndexAt (3.0), 258);
    EXPECT_EQ (mgui::peakIndexAt (0.0116), 0);
}

TEST (RollPaintingMath, ParticleDropsToTheChordStripThenFliesToItsRow)
{
    const float px = 300.0f, py = 200.0f, tx = 700.0f, ty = 600.0f;
    const struct
    {
        float age, x, y, fade;
    } cases[] = {
        { 0.0f, 300.0f, 200.0f, 1.0f },
        { 0.2f, 300.0f + 400.0f * 0.032f, 200.0f + 117.0f * 0.875f, 1.0f },
        { 0.4f, 300.0f + 400.0f * 0.256f, 317.0f, 1.0f },
        { 0.7f, 300.0f + 400.0f * (1.0f - 0.216f / 2.0f), 317.0f + 283.0f * 0.5f, 1.0f },
        { 1.0f, 700.0f, 600.0f, 1.0f },
        { 1.2f, 700.0f, 600.0f, 0.5f },
        { 1.4f, 700.0f, 600.0f, 0.0f },
        { 2.0f, 700.0f, 600.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto p = mgui::particlePosition (c.age, px, py, tx, ty);
        EXPECT_NEAR (p.x, c.x, 1e-3f) << c.age;
        EXPECT_NEAR (p.y, c.y, 1e-3f) << c.age;
        EXPECT_NEAR (mgui::particleFade (c.age), c.fade, 1e-5f) << c.age;
    }
}

// Appearance is the time since the reveal divided by 0.28 and held within 0..1, so 0.14 s gives
// 0.5 and a clock before the reveal gives 0.
TEST (RollPaintingMath, NotesGrowWithAnEaseOutOver028Seconds)
{
    const struct
    {
        double clock;
        float revealTime, appear;
    } appearances[] = { { 2.0, 2.0f, 0.0f }, { 2.14, 2.0f, 0.5f }, { 2.28, 2.0f, 1.0f }, { 9.0, 2.0f, 1.0f }, { 1.0, 2.0f, 0.0f } };
    for (const auto& c : appearances)
        EXPECT_NEAR (mgui::noteAppearance (c.clock, c.revealTime), c.appear, 1e-5f) << c.clock;

    // The full width, at least 4, is worked out first and then scaled by 1 - (1 - appear)^3, which
    // is 0.875 at one half. Applying the minimum last would make a note pop up 4 units wide at
    // appearance 0.
    const struct
    {
        float appear, xs, xe, width;
    } widths[] = {
        { 1.0f, 400.0f, 600.0f, 198.0f },
        { 0.5f, 400.0f, 600.0f, 0.875f * 198.0f },
        { 0.0f, 400.0f, 600.0f, 0.0f },
        { 1.0f, 400.0f, 401.0f, 4.0f },
        { 1.0f, 400.0f, 405.9f, 4.0f },
        { 1.0f, 400.0f, 406.5f, 4.5f },
    };
    for (const auto& c : widths)
        EXPECT_NEAR (mgui::grownNoteWidth (c.appear, c.xs, c.xe), c.width, 1e-3f) << c.appear << " " << c.xe;
}

// The high pitch is exclusive: 40 to 84 makes 44 rows of 378 / 44 units, with 83 on top at y 352.
// A row's top is one row height above its bottom, so even the lowest pitch starts above 730.
TEST (RollPaintingMath, RowsSplitTheRollFromTheBottom)
{
    EXPECT_NEAR (mgui::rowHeight (40, 84), 378.0f / 44.0f, 1e-5f);
    EXPECT_FLOAT_EQ (mgui::rowTop (40, 40, 378.0f / 44.0f), 730.0f - 378.0f / 44.0f);
    EXPECT_NEAR (mgui::rowTop (83, 40, mgui::rowHeight (40, 84)), 352.0f, 1e-3f);
    // An empty pitch window must not divide by zero, or infinite heights would reach every drawing
    // coordinate.
    EXPECT_TRUE (std::isfinite (mgui::rowHeight (60, 60)));
}

//==============================================================================
// The roll in the real editor.

juce::Colour at (const juce::Image& image, float x, float y, float scale) { return EditorRig::pixelAt (image, x, y, scale); }

// Notes as an edit leaves them: at full confidence.
mg::Note note (int pitch, double start, double end, float velocity) { return mgtest::note (pitch, start, end, velocity, 1.0f); }

// A 12-second sample, the view at 100 units a second and the default pitch window.
void prepare (EditorRig& rig)
{
    // The view and pitch window are set after loading, so whatever the load leaves in them has no
    // effect on the positions the tests expect. With 11.4 s across 1140 units, x is simply 100 +
    // 100 * t.
    rig.loadTone (12.0);
    auto& c = rig.content();
    c.setTheme (0);
    c.viewStart = 0.0;
    c.viewLength = 11.4;
    c.pitchLow = 40;
    c.pitchHigh = 84;
}

// Puts the content into the state after a finished reveal, where the list in notes is what the
// roll draws.
void showRevealed (mgui::Content& c, std::vector<mg::Note> list)
{
    c.revealClock = 10.0;
    c.revealDone = true;
    c.notes = std::move (list);
    // With this flag set the roll would draw the dragged copy instead of the list just given.
    c.notesMoved = false;
    // The selection holds indices into the list, so old ones would outline unrelated notes of the
    // new list.
    c.selection.clear();
}

struct Box
{
    float x, y, w, h;
    float centreY() const { return y + h / 2.0f; }
    float right() const { return x + w; }
};

// Works out where a fully grown note must stand, from the axis functions checked above and the
// same insets as noteBox. In the prepared view a note from 3 to 5 s runs from 400 to 600, so its
// box starts at 401 and is 198 wide; one of 0.01 s gets the minimum of 4.
Box boxOf (const mgui::Content& c, const mg::Note& n)
{
    const float h = mgui::rowHeight (c.pitchLow, c.pitchHigh);
    const float xs = mgui::timeToX (n.start, c.viewStart, c.viewLength);
    const float xe = mgui::timeToX (n.end, c.viewStart, c.viewLength);
    return { xs + 1.0f, mgui::rowTop (n.pitch, c.pitchLow, h) + 0.7f, std::max (xe - xs - 2.0f, 4.0f), h - 1.5f };
}

float rowT (const mgui::Content& c, int pitch) { return (float) (pitch - c.pitchLow) / (float) (c.pitchHigh - c.pitchLow); }

// The darkest channel is high only when all three are, so a bright but saturated theme colour does
// not pass for white.
int minChannel (juce::Colour col) { return std::min ({ (int) col.getRed(), (int) col.getGreen(), (int) col.getBlue() }); }
bool isWhite (juce::Colour col) { return minChannel (col) > 225; }

TEST (RollPainting, KeysAndRowsFollowThePitchWindow)
{
    // The window is set by hand and no sample is loaded: keys and rows have to be drawn without
    // one.
    EditorRig rig (1.0f);
    auto& c = rig.content();
    c.pitchLow = 40;
    c.pitchHigh = 84;
    const float h = mgui::rowHeight (40, 84);
    for (float scale : mgtest::uiTestScales)
    {
        const auto image = rig.render (scale);
        for (int p = 60; p < 72; ++p)
        {
            // One octave from C: the remainders 1, 3, 6, 8 and 10 are the black keys.
            const bool black = p % 12 == 1 || p % 12 == 3 || p % 12 == 6 || p % 12 == 8 || p % 12 == 10;
            const float y = mgui::rowTop (p, 40, h) + h / 2.0f;
            // Two probes per row: at 70.3 a black key shows its own colour, while 83.5 lies beyond
            // its shorter end, where each row is white.
            EXPECT_LE (mgtest::channelDistance (at (image, 70.3f, y, scale), juce::Colour (black ? 0xff0b0b0du : 0xffd9dbe1u)), 2) << p;
            EXPECT_LE (mgtest::channelDistance (at (image, 83.5f, y, scale), juce::Colour (0xffd9dbe1)), 2) << p;
        }
        // Above the top row (83) the keyboard ends.
        EXPECT_GT (mgtest::channelDistance (at (image, 89.3f, 349.3f, scale), juce::Colour (0xffd9dbe1)), 100);
    }

    // Across the roll, rows of white keys are a little lighter than those of black keys.
    const auto image = rig.render (1.0f);
    // Pitch 62 is a white key and 63 a black one, next to each other, so only the row shading
    // separates the two probes.
    const float y62 = mgui::rowTop (62, 40, h) + h / 2.0f, y63 = mgui::rowTop (63, 40, h) + h / 2.0f;
    EXPECT_GT (mgtest::brightness (at (image, 700.3f, y62, 1.0f)), mgtest::brightness (at (image, 700.3f, y63, 1.0f)));
}

// The labels C3, C4 and C5 on the rows of 48, 60 and 72, exactly as drawText draws them there.
TEST (RollPainting, OctaveLabelsStandOnTheirCRows)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    // Tells the label's ink from the key behind it: the ink is far darker than this limit and the
    // key far lighter.
    const auto dark = [] (juce::Colour col) { return mgtest::brightness (col) < 180; };

    for (float scale : mgtest::uiTestScales)
    {
        // The window is set anew for each scale because the crowded part at the end of the loop
        // leaves another one behind.
        c.pitchLow = 40;
        c.pitchHigh = 84;
        const float h = mgui::rowHeight (40, 84);
        const auto image = rig.render (scale);
        for (int p : { 48, 60, 72 })
        {
            const float top = mgui::rowTop (p, 40, h);
            // Between the row's top and the line under the C, 1 unit above its bottom.
            const juce::Rectangle<float> label (83.0f, top + 0.5f, 12.0f, h - 1.5f);

            // The reference has the full size and transform of the frame, so its glyphs fall on
            // the same fractions of a pixel and are smoothed alike. A small image of the label
            // alone could differ at the edges of the letters.
            juce::Image expected (juce::Image::RGB, image.getWidth(), image.getHeight(), true);
            {
                juce::Graphics g (expected);
                g.fillAll (juce::Colour (0xffd9dbe1));
                g.addTransform (juce::AffineTransform::scale (scale));
                mgui::drawText (g, "C" + juce::String (p / 12 - 1), 94.0f, top + h - 2.0f, c.assets->monoFont (7.5f, 0.0f), juce::Colour (0xff55585f), 2);
            }
            const auto r = mgtest::innerPixelRect (label, scale);
            int differing = 0;
            // Differences are counted, so a misplaced label gives one failure with its extent
            // instead of one for each pixel.
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    differing += mgtest::channelDistance (image.getPixelAt (x, y), expected.getPixelAt (x, y)) > 2 ? 1 : 0;
            EXPECT_EQ (differing, 0) << "C" << (p / 12 - 1) << " scale " << scale;
            EXPECT_GE (mgtest::countInnerPixels (image, label, scale, dark), 2) << p; // the comparison above saw ink
            // The rows beside it carry no label.
            for (int q : { p + 2, p + 5 })
                EXPECT_EQ (mgtest::countInnerPixels (image, label.withY (mgui::rowTop (q, 40, h) + 0.5f), scale, dark), 0) << q << " scale " << scale;
        }

        // 60 rows of 6.3 units: no labels.
        c.pitchLow = 30;
        c.pitchHigh = 90;
        // 378 / 60 = 6.3 units, less than the 7.5 font needs, against 8.59 in the window above,
        // where the labels fit.
        const float small = mgui::rowHeight (30, 90);
        const auto crowded = rig.render (scale);
        for (int p : { 48, 60, 72 })
        {
            const float top = mgui::rowTop (p, 30, small);
            EXPECT_EQ (mgtest::countInnerPixels (crowded, { 83.0f, top + 0.5f, 12.0f, small - 1.5f }, scale, dark), 0) << p << " scale " << scale;
        }
    }
}

// Each kind of line is compared with the row colour between lines and with the other kinds. The
// brightness must rank bar over beat and sixteenth over plain row, so the order stays checked even
// if the exact colours change.
TEST (RollPainting, GridMarksBarsBeatsAndSixteenthsWhileASampleIsLoaded)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    c.pitchLow = 40;
    c.pitchHigh = 84;
    const float y = mgui::rowTop (62, 40, mgui::rowHeight (40, 84)) + 4.0f; // inside a white-key row
    c.viewStart = 0.0;
    c.viewLength = 12.0; // 95 units a second: bar lines at 100, 290, 480, beats at 147.5, 195, ...
    // Without a sample the place of the bar line at 290 must look just like the row beside it. The
    // frame also serves later as the reference below the roll.
    const auto noSample = rig.render (1.0f);
    EXPECT_EQ (at (noSample, 290.0f, y, 1.0f), at (noSample, 300.0f, y, 1.0f));

    rig.loadTone (12.0);
    // A fixed tempo makes the line positions known: a bar of 2 s is 190 units wide and a beat
    // 47.5.
    rig.proc().bpmOverride = 120.0;
    const auto image = rig.render (1.0f);
    // x 300 lies between the bar line at 290 and the next sixteenth at 301.875, so it shows the
    // bare row.
    const int plain = mgtest::brightness (at (image, 300.0f, y, 1.0f));
    const int bar = mgtest::brightness (at (image, 290.0f, y, 1.0f));
    const int beat = mgtest::brightness (at (image, 195.0f, y, 1.0f));
    EXPECT_GE (bar, plain + 20);
    EXPECT_GE (beat, plain + 6);
    EXPECT_LT (beat, bar - 8);
    // A sixteenth (x 301.875) lightens the pixel it mostly covers a little.
    EXPECT_GT (mgtest::brightness (at (image, 302.0f, y, 1.0f)), plain);
    // The grid stays in the roll.
    EXPECT_EQ (at (image, 290.0f, 740.0f, 1.0f), at (noSample, 290.0f, 740.0f, 1.0f));

    // 120 seconds: only bar lines (every 19 units).
    c.viewLength = 120.0;
    // At 9.5 units a second a sixteenth is 1.1875 wide, which makes the grid step 16: a whole bar
    // of four beats. The first bar line after the start is therefore at 119.
    const auto wide = rig.render (1.0f);
    EXPECT_GE (mgtest::brightness (at (wide, 119.0f, y, 1.0f)), plain + 20);
    EXPECT_EQ (at (wide, 109.0f, y, 1.0f), at (wide, 112.0f, y, 1.0f)); // 109.5 would be a beat
}

// The keyboard, rows and grid come from a cached image while none of what they show changes;
// after every change the frame must equal one whose cache was dropped first.
TEST (RollPainting, CachedRollBaseFollowsEveryChangeItShows)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    c.viewStart = 0.0;
    c.viewLength = 12.0;
    // The changes build on one another: each stays in force for those after it. The sample has to
    // come first because the grid is drawn only with one loaded, and the tempo shows only in the
    // grid.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        { "sample loaded", [&] { rig.loadTone (12.0); } },
        { "pitch window", [&] { c.pitchLow = 45; c.pitchHigh = 70; } },
        { "view start", [&] { c.viewStart = 0.3; } },
        { "view length", [&] { c.viewLength = 30.0; } },
        { "tempo", [&] { rig.proc().bpmOverride = 97.0; } },
        { "theme", [&] { c.setTheme (2); } },
    };
    for (float scale : mgtest::uiTestScales)
    {
        // Fills the cache before the first change. Otherwise there would be no old image that the
        // change could wrongly leave on screen.
        rig.render (scale);
        for (const auto& change : changes)
        {
            change.second();
            const auto image = rig.render (scale);
            // Dropping the cache forces a full redraw of the same state. If the frame before it
            // had used an outdated base, the two would differ.
            c.rollBaseCache = {};
            const auto fresh = rig.render (scale);
            int differing = 0;
            // Every second pixel in both directions is compared, a quarter of the frame, which
            // keeps the many full-size comparisons affordable.
            for (int y = 0; y < image.getHeight(); y += 2)
                for (int x = 0; x < image.getWidth(); x += 2)
                    differing += image.getPixelAt (x, y) != fresh.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << change.first << " scale " << scale;
        }
        // A roll that never kept its base would pass the comparisons above, so the cache must also
        // be present after a frame, at the same pixel width as the background's.
        EXPECT_TRUE (c.rollBaseCache.isValid());
        EXPECT_EQ (c.rollBaseCache.getWidth(), c.backgroundCache.getWidth());
    }
}

TEST (RollPainting, NotesSitInTheirBoxesInTheThemeColourWithVelocityBars)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    // The three notes start far apart, so their velocity bars do not overlap, and their velocities
    // give three different bar heights.
    const std::vector<mg::Note> list { note (60, 3.0, 5.0, 1.0f), note (70, 6.0, 6.01, 0.5f), note (50, 8.0, 10.0, 0.25f) };

    for (float scale : mgtest::uiTestScales)
    {
        // The same frame without notes is the reference: whatever differs from it later comes from
        // the notes alone.
        showRevealed (c, {});
        const auto base = rig.render (scale);
        showRevealed (c, list);
        const auto image = rig.render (scale);

        // The long loud note: opaque theme colour at its start, still the theme towards its
        // end, nothing beyond its glow, nothing in the rows two away.
        const auto a = boxOf (c, list[0]);
        // The expected colour follows from the row, 20 / 44 of the way up the window, at full
        // opacity.
        const auto colourA = c.themeColour (rowT (c, 60), 1.0f);
        EXPECT_LE (mgtest::channelDistance (at (image, a.x + 1.3f, a.centreY(), scale), colourA), 4) << scale;
        EXPECT_LT (mgtest::channelDistance (at (image, a.right() - 2.0f, a.centreY(), scale), colourA), 90) << scale;
        const auto h = mgui::rowHeight (40, 84);
        for (float x : { a.x - 5.0f, a.right() + 5.0f })
            EXPECT_EQ (at (image, x, a.centreY(), scale), at (base, x, a.centreY(), scale)) << x;
        for (float y : { a.centreY() - 2.0f * h, a.centreY() + 2.0f * h })
            EXPECT_EQ (at (image, 500.0f, y, scale), at (base, 500.0f, y, scale)) << y;

        // The short note is drawn 4 units wide.
        const auto b = boxOf (c, list[1]);
        EXPECT_GT (mgtest::channelDistance (at (image, b.x + 2.0f, b.centreY(), scale), at (base, b.x + 2.0f, b.centreY(), scale)), 60);
        EXPECT_EQ (at (image, b.x + 8.0f, b.centreY(), scale), at (base, b.x + 8.0f, b.centreY(), scale));

        // Velocity bars stand on 778, 38 units at full velocity.
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto box = boxOf (c, list[i]);
            // Looks downwards from above the tallest possible bar for the first pixel that differs
            // from the empty roll. If none is found, top stays at 778, which fails for all these
            // velocities: the bars must begin at 740, 759 and 768.5. The tolerance is one pixel
            // plus the search step.
            float top = 778.0f;
            for (float y = 736.0f; y < 778.0f; y += 0.25f)
                if (mgtest::channelDistance (at (image, box.x + 1.5f, y, scale), at (base, box.x + 1.5f, y, scale)) > 12)
                {
                    top = y;
                    break;
                }
            EXPECT_NEAR (top, 778.0f - 38.0f * list[i].velocity, 1.0f / scale + 0.3f) << "note " << i << " scale " << scale;
            const juce::Point<float> mid (box.x + 1.5f, 777.0f);
            // The expected colour is the theme at 0.75 opacity over the empty frame. At smaller
            // scales a pixel this close to the bar's foot mixes in what lies below it, so the
            // exact blend is checked only from scale 1.
            if (scale >= 1.0f)
            {
                EXPECT_LE (mgtest::channelDistance (at (image, mid.x, mid.y, scale),
                                                    mgtest::over (c.themeColour (rowT (c, list[i].pitch), 0.75f), at (base, mid.x, mid.y, scale))),
                           3);
            }
        }
    }
}

TEST (RollPainting, SelectionIsOutlinedInWhiteAndFollowsADrag)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    const std::vector<mg::Note> list { note (60, 3.0, 5.0, 0.8f), note (64, 6.0, 7.0, 0.8f) };
    // The box of the note that will be selected, taken before any drag; it later marks the place
    // the note has left.
    const auto selectedBox = boxOf (c, list[0]);

    for (float scale : { 1.0f, 1.5f })
    {
        showRevealed (c, list);
        const auto plain = rig.render (scale);
        c.selection = { 0 };
        const auto image = rig.render (scale);

        // The outline runs 1.5 units outside the box.
        EXPECT_TRUE (isWhite (at (image, selectedBox.x - 1.8f, selectedBox.centreY(), scale))) << scale;
        EXPECT_TRUE (isWhite (at (image, 500.0f, selectedBox.y - 2.0f, scale))) << scale;
        EXPECT_FALSE (isWhite (at (plain, selectedBox.x - 1.8f, selectedBox.centreY(), scale)));
        const auto other = boxOf (c, list[1]);
        EXPECT_FALSE (isWhite (at (image, other.x - 1.8f, other.centreY(), scale)));

        // While notes are dragged the roll shows the dragged copy, outline included.
        c.dragNotes = { note (60, 4.0, 6.0, 0.8f), list[1] };
        // The selection is not touched: its index 0 now refers to the first entry of the dragged
        // list, which must keep the order of the original.
        c.notesMoved = true;
        const auto dragged = rig.render (scale);
        const auto moved = boxOf (c, c.dragNotes[0]);
        EXPECT_TRUE (isWhite (at (dragged, moved.x - 1.8f, moved.centreY(), scale)));
        EXPECT_FALSE (isWhite (at (dragged, selectedBox.x - 1.8f, selectedBox.centreY(), scale)));
        // Sampled near the left end on purpose: 421 is in the old box only. The moved box starts
        // at 501 and overlaps the old one from there to 599, so a probe in the middle would see
        // the moved note.
        EXPECT_LT (mgtest::chroma (at (dragged, selectedBox.x + 20.0f, selectedBox.centreY(), scale)), 30); // the old place is empty
        EXPECT_GT (mgtest::chroma (at (dragged, moved.x + 20.0f, moved.centreY(), scale)), 60);
        c.notesMoved = false;
    }
}

TEST (RollPainting, SoundingNotesAreWhite)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    const std::vector<mg::Note> list { note (60, 3.0, 5.0, 0.8f), note (66, 8.0, 10.0, 0.8f) };
    showRevealed (c, list);
    // Four seconds lies within the first note and before the second, so just one of them sounds.
    rig.proc().playPosition = 4.0;
    rig.proc().playing = true;
    for (float scale : mgtest::uiTestScales)
    {
        // The probe at 450 is 50 units left of the playhead at 500, so the white found there
        // belongs to the note and not to the line.
        const auto image = rig.render (scale);
        const auto a = boxOf (c, list[0]);
        const auto b = boxOf (c, list[1]);
        EXPECT_TRUE (isWhite (at (image, 450.0f, a.centreY(), scale))) << scale;
        EXPECT_FALSE (isWhite (at (image, 950.0f, b.centreY(), scale))) << scale;
        EXPECT_GT (mgtest::chroma (at (image, 950.0f, b.centreY(), scale)), 60);
    }
    // Paused at the same place the note is no longer sounding.
    rig.proc().playing = false;
    EXPECT_FALSE (isWhite (at (rig.render (1.0f), 450.0f, boxOf (c, list[0]).centreY(), 1.0f)));
}

// During a reveal the roll draws revealNotes, and revealTimes holds, entry by entry, the clock at
// which the sweep reached each note, negative while it has not. The clock stays at 2.0 and the
// times are moved instead, which sets the age of every note directly.
TEST (RollPainting, RevealShowsNotesOnlyOnceReachedAndGrowsThemUnderAFlash)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    const std::vector<mg::Note> list { note (60, 3.0, 5.0, 0.8f), note (66, 8.0, 10.0, 0.8f) };
    showRevealed (c, {});
    c.revealDone = false;
    c.revealClock = 2.0;
    c.revealProgress = 0.9f; // the sweep at 1126, away from the notes
    c.revealNotes = list;
    const auto a = boxOf (c, list[0]);
    const auto b = boxOf (c, list[1]);

    for (float scale : mgtest::uiTestScales)
    {
        // With both times negative neither note is drawn, while the sweep is in the frame as in
        // the ones compared with it.
        c.revealTimes = { -1.0f, -1.0f };
        const auto base = rig.render (scale);

        // Half grown: 0.875 of its width, the second note not reached yet.
        c.revealTimes = { 2.0f - 0.14f, -1.0f };
        // An age of 0.14 s is half of 0.28 and gives 0.875 of the width: 173 of 198 units. The
        // probes at 0.85 and 0.9 stand at 168 and 178, one on either side of the growing edge.
        const auto half = rig.render (scale);
        EXPECT_GT (mgtest::channelDistance (at (half, a.x + 0.85f * a.w, a.centreY(), scale), at (base, a.x + 0.85f * a.w, a.centreY(), scale)), 60);
        EXPECT_EQ (at (half, a.x + 0.9f * a.w, a.centreY(), scale), at (base, a.x + 0.9f * a.w, a.centreY(), scale));
        EXPECT_EQ (at (half, b.x + 20.0f, b.centreY(), scale), at (base, b.x + 20.0f, b.centreY(), scale));

        // Just appeared: nearly white under the flash; fully grown: the theme colour.
        c.revealTimes = { 2.0f - 0.028f, 2.0f - 1.0f };
        // The first note is 0.028 s old, a tenth of its growth, so it is already 1 - 0.9^3 = 0.27
        // of its width and the probe 2 units in hits it. The second is a full second old, past
        // both growth and flash.
        const auto fresh = rig.render (scale);
        EXPECT_GT (minChannel (at (fresh, a.x + 2.0f, a.centreY(), scale)), 200);
        EXPECT_FALSE (isWhite (at (fresh, b.x + 2.0f, b.centreY(), scale)));
        EXPECT_GT (mgtest::chroma (at (fresh, b.x + 2.0f, b.centreY(), scale)), 60);
    }

    // Before any decode nothing of the notes is drawn, however the lists look.
    c.revealClock = -1.0;
    // Times of 0 would count as reached, and a lasso is switched on as well; the negative clock
    // alone has to suppress both.
    c.revealTimes = { 0.0f, 0.0f };
    c.lassoActive = true;
    c.lassoStart = { 300.0f, 400.0f };
    c.lassoEnd = { 800.0f, 700.0f };
    const auto before = rig.render (1.0f);
    // The second frame has neither notes nor lasso. The two are compared inside both note boxes,
    // on the lasso's left edge and within its area.
    c.revealNotes.clear();
    c.lassoActive = false;
    const auto empty = rig.render (1.0f);
    for (auto p : { juce::Point<float> (a.x + 2.0f, a.centreY()), juce::Point<float> (b.x + 20.0f, b.centreY()),
                    juce::Point<float> (300.3f, 550.0f), juce::Point<float> (500.0f, 600.0f) })
        EXPECT_EQ (at (before, p.x, p.y, 1.0f), at (empty, p.x, p.y, 1.0f)) << p.toString();
}

TEST (RollPainting, LassoIsFilledAndOutlinedUnclipped)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    showRevealed (c, {});
    for (float scale : mgtest::uiTestScales)
    {
        c.lassoActive = false;
        const auto base = rig.render (scale);
        c.lassoActive = true;
        c.lassoStart = { 300.0f, 400.0f };
        c.lassoEnd = { 1260.0f, 760.0f }; // beyond the roll's right and bottom edges
        const auto image = rig.render (scale);

        // The fill is a thin layer of the theme's middle colour, so what is expected depends on
        // the background under each probe. The second probe lies right of 1240 and below 730,
        // where only an unclipped lasso reaches.
        const auto fill = c.themeColour (0.5f, 0.12f);
        for (auto p : { juce::Point<float> (500.3f, 550.3f), juce::Point<float> (1250.3f, 745.3f) })
            EXPECT_LE (mgtest::channelDistance (at (image, p.x, p.y, scale), mgtest::over (fill, at (base, p.x, p.y, scale))), 3) << p.toString();
        // A point on the left edge, where the outline lies over the fill; the expected colour is
        // blended in that order.
        const juce::Point<float> edge (300.3f, 550.3f);
        // Below scale 1 the outline covers only part of a pixel, so its exact colour is not
        // predictable and only a clear difference is asked for.
        if (scale >= 1.0f)
        {
            EXPECT_LE (mgtest::channelDistance (at (image, edge.x, edge.y, scale),
                                                mgtest::over (c.themeColour (0.5f, 0.8f), mgtest::over (fill, at (base, edge.x, edge.y, scale)))),
                       4);
        }
        else
        {
            EXPECT_GT (mgtest::channelDistance (at (image, edge.x, edge.y, scale), at (base, edge.x, edge.y, scale)), 60);
        }
        // Just left of, above and right of the rectangle nothing may change.
        for (auto p : { juce::Point<float> (290.3f, 550.3f), juce::Point<float> (500.3f, 390.3f), juce::Point<float> (1270.3f, 550.3f) })
            EXPECT_EQ (at (image, p.x, p.y, scale), at (base, p.x, p.y, scale)) << p.toString();
    }
}

TEST (RollPainting, SweepLineCrossesWaveformChordStripAndRoll)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    showRevealed (c, {});
    c.revealDone = false;
    c.revealClock = 1.95;
    // The list of notes is empty here, so there are no reveal times to go with it.
    c.revealTimes.clear();

    for (float scale : mgtest::uiTestScales)
    {
        // Progress 0 would put the line at x 100, but it must not be drawn yet even though the
        // clock is running. This makes the frame a reference without a sweep.
        c.revealProgress = 0.0f; // not moving yet: no sweep
        const auto base = rig.render (scale);
        c.revealProgress = 0.5f; // at 670
        const auto image = rig.render (scale);
        // One probe each in the waveform, the chord strip, the roll and the velocity area, since
        // the line runs through all of them in one piece.
        for (float y : { 145.0f, 317.0f, 600.0f, 795.0f })
        {
            // The 2.4-unit line covers whole pixels at 1 and 1.5, 84 % of one at 0.6.
            EXPECT_GT (minChannel (at (image, 670.0f, y, scale)), scale < 1.0f ? 180 : 225) << y << " scale " << scale;
            EXPECT_GT (mgtest::channelDistance (at (image, 666.5f, y, scale), at (base, 666.5f, y, scale)), 8) << y; // the band
            EXPECT_GT (mgtest::channelDistance (at (image, 630.0f, y, scale), at (base, 630.0f, y, scale)), 0) << y; // the trail
            // The trail reaches back past 630 but has ended by 600, 70 units behind the line.
            EXPECT_EQ (at (image, 600.0f, y, scale), at (base, 600.0f, y, scale)) << y;
        }
        // Below the velocity area the line has ended.
        EXPECT_EQ (at (image, 670.0f, 805.0f, scale), at (base, 670.0f, 805.0f, scale));

        c.revealProgress = 1.0f; // at its end: gone
        // At progress 1 the line would stand at 1240, so the pixel just left of it would show any
        // remainder.
        EXPECT_EQ (at (rig.render (scale), 1239.0f, 600.0f, scale), at (base, 1239.0f, 600.0f, scale));
    }
}

// The particle is given an age directly and its place follows from particlePosition. Each frame is
// compared with one that has no particles, so whatever differs is the particle itself.
TEST (RollPainting, ParticlesFlyFromTheWaveformToTheirNotes)
{
    EditorRig rig (1.0f);
    prepare (rig);
    auto& c = rig.content();
    showRevealed (c, {});
    c.revealDone = false;
    c.revealClock = 2.0;
    c.revealProgress = 0.9f;
    c.revealNotes = { note (60, 3.0, 5.0, 0.8f) };
    c.revealTimes = { -1.0f }; // the note itself not shown yet
    const float h = mgui::rowHeight (40, 84);
    // The target is 2 units after the note's start at x 400, in the middle of its row.
    const float tx = 402.0f, ty = mgui::rowTop (60, 40, h) + h / 2.0f;

    // The ages cover the start, the turn at the chord strip, the arrival and the time after
    // fading. At 0.4 s the horizontal ease is at 4 * 0.4^3 = 0.256 of the 102 units to go, and at
    // 1.45 s the fade that ends at 1.4 s is over.
    const struct
    {
        float age;
        juce::Point<float> centre;
        bool visible;
    } cases[] = {
        { 0.0f, { 300.0f, 222.0f }, true },
        { 0.4f, { 300.0f + 102.0f * 0.256f, 317.0f }, true },
        { 1.0f, { tx, ty }, true },
        { 1.45f, { tx, ty }, false },
    };
    for (float scale : mgtest::uiTestScales)
    {
        // The previous scale leaves a particle behind, which would otherwise end up in the
        // reference frame.
        c.particles.clear();
        const auto base = rig.render (scale);
        for (const auto& k : cases)
        {
            // The first field is the index of the note in revealNotes, then come the age and the
            // starting point.
            c.particles = { mgui::Particle { 0, k.age, 300.0f, 222.0f } };
            const auto image = rig.render (scale);
            const auto pixel = at (image, k.centre.x, k.centre.y, scale);
            if (k.visible)
            {
                // The white core; its tail, drawn over it, tints at most half of it.
                EXPECT_GT (minChannel (pixel), 150) << k.age << " scale " << scale;
                // The halo, 4.5 units out on every side, carries the theme.
                for (auto offset : { juce::Point<float> (4.5f, 0.0f), juce::Point<float> (-4.5f, 0.0f), juce::Point<float> (0.0f, 4.5f), juce::Point<float> (0.0f, -4.5f) })
                {
                    const auto p = k.centre + offset;
                    EXPECT_GT (mgtest::channelDistance (at (image, p.x, p.y, scale), at (base, p.x, p.y, scale)), 10) << k.age << " " << offset.toString();
                }
            }
            else
            {
                EXPECT_EQ (pixel, at (base, k.centre.x, k.centre.y, scale)) << k.age;
            }
        }
        // A particle whose note is gone is skipped.
        c.particles = { mgui::Particle { 5, 1.0f, 300.0f, 222.0f } };
        // Index 5 does not exist in a list of one note, so the index has to be checked against the
        // list before the target is looked up.
        EXPECT_EQ (at (rig.render (scale), 300.0f, 222.0f, scale), at (base, 300.0f, 222.0f, scale));
    }
}

TEST (RollPainting, PlayheadStandsAtThePlayPositionWhilePlayingOrPaused)
{
    EditorRig rig (1.0f);
    auto& c = rig.content();
    auto& p = rig.proc();

    // No sample: no playhead even while "playing".
    c.viewStart = 0.0;
    // Play position 4 would put the line at 500 in this view, which is where the probe looks for
    // it.
    c.viewLength = 11.4;
    p.playing = true;
    p.playPosition = 4.0;
    const auto noSample = rig.render (1.0f);
    EXPECT_FALSE (isWhite (at (noSample, 500.3f, 600.0f, 1.0f)));

    prepare (rig);
    // Paused at 0 counts as stopped and shows nothing, while playing at 0 or paused later does.
    // The right edge of the view still belongs to it: 11.4 s gives 1240. A position beyond the
    // view, such as 20 s, draws no line at all instead of one held at the edge.
    const struct
    {
        bool playing;
        double position;
        float x; // < 0: none
    } cases[] = { { false, 0.0, -1.0f }, { true, 0.0, 100.0f }, { false, 4.0, 500.0f }, { true, 11.4, 1240.0f }, { true, 20.0, -1.0f } };
    for (float scale : mgtest::uiTestScales)
    {
        // Stopped at the start is the state without a playhead, so this frame is the reference. It
        // has to be set again for each scale because the last case leaves the processor playing at
        // 20 s.
        p.playing = false;
        p.playPosition = 0.0;
        const auto base = rig.render (scale);
        for (const auto& k : cases)
        {
            p.playing = k.playing;
            p.playPosition = k.position;
            const auto image = rig.render (scale);
            if (k.x < 0.0f)
            {
                // Probes where the line stands in the other cases: the left edge, the middle and
                // just inside the right edge.
                for (float x : { 100.3f, 500.3f, 1239.0f })
                    EXPECT_EQ (at (image, x, 600.0f, scale), at (base, x, 600.0f, scale)) << k.position;
                continue;
            }
            for (float y : { 160.0f, 600.0f, 795.0f })
                EXPECT_TRUE (isWhite (at (image, k.x + 0.3f, y, scale))) << k.position << " y " << y << " scale " << scale;
            // The marker at the top is wider than the line, so it is still white 0.8 units to the
            // side.
            EXPECT_TRUE (isWhite (at (image, k.x + 0.8f, 142.0f, scale))) << "marker " << k.position;
            EXPECT_GT (mgtest::channelDistance (at (image, k.x + 2.2f, 600.0f, scale), at (base, k.x + 2.2f, 600.0f, scale)), 10); // the glow
            // Twelve units away the glow has ended and the roll is unchanged.
            EXPECT_EQ (at (image, k.x + 12.0f, 600.0f, scale), at (base, k.x + 12.0f, 600.0f, scale));
            EXPECT_EQ (at (image, k.x, 805.0f, scale), at (base, k.x, 805.0f, scale)); // it ends at 800
        }
    }
}

} // namespace
