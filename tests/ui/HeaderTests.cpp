/*
 * Checks the header's text rules and its painted pixels. The text tests call the mgui functions
 * directly, some with an artificial measure of ten units per character, so their expected values
 * can be worked out by hand. The paint tests build an EditorRig, set state on its processor or
 * content, paint into a PaintProbe and then sample points or count matching pixels. A probe shows
 * the state at the time of its paint, so each change of state is followed by a new one.
 * Coordinates are unscaled header units, which lets the same positions serve at different scales.
 */
#include "EditorRig.h"
#include "PaintProbe.h"

#include "ui/ControlTexts.h"
#include "ui/Theme.h"

namespace
{
using mgtest::near;
using mgtest::PaintProbe;

// The expected strings hold non-ASCII characters such as ♭, ñ and …, and juce::String's plain char
// constructor does not decode UTF-8, so such literals must go through here before a comparison.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

const juce::Rectangle<float> headerArea { 0.0f, 0.0f, 1600.0f, 132.0f };
// The three text areas do not overlap: the name ends at 590 + 268 = 858, where the tempo starts,
// and the tempo ends at 930, just before the key at 931. Ink counted in one therefore cannot come
// from a neighbour's area.
const juce::Rectangle<float> nameArea { 590.0f, 52.0f, 268.0f, 28.0f };
const juce::Rectangle<float> tempoArea { 858.0f, 52.0f, 72.0f, 28.0f };
const juce::Rectangle<float> keyArea { 931.0f, 52.0f, 150.0f, 28.0f };

PaintProbe paintHeaderOf (mgtest::EditorRig& rig, float scale)
{
    return PaintProbe (headerArea, scale, [&] (juce::Graphics& g) { rig.content().paintHeader (g); });
}

// Separates full-strength text from the grey hint, which must exceed 60 but stay at or below 200.
bool isBrightInk (juce::Colour c) { return mgtest::brightness (c) > 200.0f; }

//==============================================================================
TEST (Header, KeyNamesInSolfegeWithTheirMode)
{
    struct Case
    {
        int root;
        bool minor;
        const char* expected;
    };
    // Roots 1 and 6 are spelled with a sharp, 3, 8 and 10 with a flat. Roots outside 0 to 11 wrap
    // by octave: 12 becomes 0, 23 becomes 11 and -3 becomes 9, which a bare C++ remainder would
    // leave negative.
    const Case cases[] = {
        { 0, false, "Do mayor" },
        { 1, true, "Do# menor" },
        { 2, false, "Re mayor" },
        { 3, true, "Mi♭ menor" },
        { 4, false, "Mi mayor" },
        { 5, true, "Fa menor" },
        { 6, false, "Fa# mayor" },
        { 7, true, "Sol menor" },
        { 8, false, "La♭ mayor" },
        { 9, true, "La menor" },
        { 10, false, "Si♭ mayor" },
        { 11, true, "Si menor" },
        { 12, false, "Do mayor" },
        { -3, true, "La menor" },
        { 23, false, "Si mayor" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::keyName (c.root, c.minor), utf8 (c.expected)) << c.root;
}

TEST (Header, TempoWithOneDecimalOnlyWhileASampleIsLoaded)
{
    EXPECT_EQ (mgui::tempoText (120.0, true), "120.0");
    EXPECT_EQ (mgui::tempoText (97.0, true), "97.0");
    EXPECT_EQ (mgui::tempoText (128.44, true), "128.4");
    // The flag decides, not the number: a usable tempo of 120 still gives dashes when no sample is
    // loaded.
    EXPECT_EQ (mgui::tempoText (120.0, false), "--");
}

TEST (Header, NamesAreCutTwoCharactersAtATimeUntilTheyFit)
{
    // Ten units per character.
    const auto measure = [] (const juce::String& t) { return 10.0f * (float) t.length(); };
    struct Case
    {
        int length;
        float maxWidth;
        int expectedLength;
    };
    // Cutting in twos keeps the length odd or even as it began, so the result is not always the
    // longest that fits: 26 characters drop to 24 although 25 would measure 250.
    const Case cases[] = {
        { 10, 255.0f, 10 }, // fits
        { 25, 255.0f, 25 }, // 250 units
        { 26, 255.0f, 24 },
        { 30, 255.0f, 24 }, // 30, 28, 26, 24
        { 31, 255.0f, 25 }, // 31, 29, 27, 25
        { 4, 0.0f, 4 },     // four characters or fewer are never cut
        { 9, 0.0f, 3 },     // 9, 7, 5, 3: cutting stops below five characters
        { 6, 0.0f, 4 },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String::repeatedString ("a", c.length);
        EXPECT_EQ (mgui::cutToWidth (text, measure, c.maxWidth).length(), c.expectedLength) << c.length;
    }
    // Characters are code points, not bytes.
    EXPECT_EQ (mgui::cutToWidth (utf8 ("ñññññññ"), measure, 50.0f), utf8 ("ñññññ"));
}

TEST (Header, TheSampleNameEndsInAnEllipsisOnlyWhenCut)
{
    mgtest::EditorRig rig;
    const auto font = rig.content().assets->mediumFont (18.0f, 0.0f);
    const auto ellipsis = utf8 ("…");
    mgui::SampleNameFitter fitter;

    EXPECT_EQ (fitter.fit ("Lead 120bpm.wav", true, font, 255.0f), "Lead 120bpm.wav");
    EXPECT_EQ (fitter.fit ({}, false, font, 255.0f), utf8 ("arrastra un sample aquí"));

    const auto longName = juce::String::repeatedString ("Melodia larga ", 18) + ".wav"; // 256 characters
    const auto shown = fitter.fit (longName, true, font, 255.0f);
    ASSERT_TRUE (shown.endsWith (ellipsis));
    // The ellipsis is a single character, so dropping one leaves the kept part of the name. The
    // width limit below applies to that part alone; the ellipsis is added beyond it.
    const auto kept = shown.dropLastCharacters (1);
    EXPECT_TRUE (longName.startsWith (kept));
    EXPECT_FALSE (kept.endsWithChar (' '));
    EXPECT_LE (mgui::lineWidth (kept, font), 255.0f);
    // Two more characters of the name would not have fitted (or were a trailing space).
    const auto cut = mgui::cutToWidth (
        longName, [&] (const juce::String& t) { return mgui::lineWidth (t, font); }, 255.0f);
    // Adding back the last two characters removed gives the previous step of the cutting, which
    // must have been too wide.
    EXPECT_GT (mgui::lineWidth (longName.substring (0, cut.length() + 2), font), 255.0f);
    EXPECT_EQ (kept, cut.trimEnd());
}

TEST (Header, ACutEndingInASpaceLosesTheSpaceBeforeTheEllipsis)
{
    mgtest::EditorRig rig;
    const auto font = rig.content().assets->mediumFont (18.0f, 0.0f);
    const auto measure = [&] (const juce::String& t) { return mgui::lineWidth (t, font); };
    // Shift a pattern of words until the cut lands on a space.
    juce::String name;
    // The name starts empty, so the first pass always runs. Each further pass puts one more x in
    // front, which moves the spaces relative to the cut. The loop can also end by running out of
    // shifts, hence the assertion after it.
    for (int shift = 0; shift < 12 && ! mgui::cutToWidth (name, measure, 255.0f).endsWithChar (' '); ++shift)
        name = juce::String::repeatedString ("x", shift) + juce::String::repeatedString ("ab ", 60);
    const auto cut = mgui::cutToWidth (name, measure, 255.0f);
    ASSERT_TRUE (cut.endsWithChar (' '));

    mgui::SampleNameFitter fitter;
    EXPECT_EQ (fitter.fit (name, true, font, 255.0f), cut.trimEnd() + utf8 ("…"));
}

TEST (Header, ANameIsMeasuredOncePerName)
{
    mgtest::EditorRig rig;
    const auto font = rig.content().assets->mediumFont (18.0f, 0.0f);
    const auto longName = juce::String::repeatedString ("n", 250);
    mgui::SampleNameFitter fitter;
    const auto first = fitter.fit (longName, true, font, 255.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (fitter.fit (longName, true, font, 255.0f), first);
    // Eleven calls with the same name and font count as one cut, so the repeats came from the
    // remembered result.
    EXPECT_EQ (fitter.cutsMade(), 1);
    fitter.fit ("other.wav", true, font, 255.0f);
    // A short name that needs no shortening still counts, because the counter follows fitting work
    // rather than characters removed.
    EXPECT_EQ (fitter.cutsMade(), 2);
    fitter.fit ("other.wav", true, font.withHeight (30.0f), 255.0f);
    // The font is part of what is remembered: the same name at another height has to be fitted
    // again.
    EXPECT_EQ (fitter.cutsMade(), 3);
}

//==============================================================================
TEST (Header, TheMidiChipAndTheLogoTakeTheThemeColours)
{
    mgtest::EditorRig rig;
    for (float scale : mgtest::uiTestScales)
        for (int theme = 0; theme < 3; ++theme)
        {
            rig.proc().uiState.setProperty ("theme", theme, nullptr);
            const auto probe = paintHeaderOf (rig, scale);
            const juce::Colour a (mgui::themes[theme].colourA), b (mgui::themes[theme].colourB);
            // Chip: the gradient runs from colour A at x 470 to B at 544.
            EXPECT_TRUE (near (probe.at (472.0f, 50.0f), a, 40)) << scale << " " << theme;
            // Both samples sit slightly inside the chip, about 3% and 96% along the gradient, so
            // the tolerance of 40 has to absorb a little of the other colour.
            EXPECT_TRUE (near (probe.at (541.0f, 50.0f), b, 40)) << scale << " " << theme;
            // Logo: the wave starts at the left of the tile, the note bars sit right of the divider.
            EXPECT_TRUE (near (probe.at (63.0f, 63.0f), a, 60)) << scale << " " << theme;
            EXPECT_FALSE (near (probe.at (80.0f, 40.0f), a, 60)) << "tile between the strokes";
            const auto bar = probe.at (95.0f, 63.5f); // middle bar: from cx + 6 = 91, 18 long
            // The channel sum can reach 765; asking for more than 250 shows that the bar is lit
            // without fixing its exact colour.
            EXPECT_GT (bar.getRed() + bar.getGreen() + bar.getBlue(), 250) << scale << " " << theme;
        }
}

TEST (Header, NoSampleShowsTheHintInGreyAndLoadedNamesBright)
{
    mgtest::EditorRig rig;
    for (float scale : { 1.0f, 1.5f })
    {
        // Nothing has been loaded into the rig yet, so this paint shows the hint and the dashes.
        const auto empty = paintHeaderOf (rig, scale);
        EXPECT_GT (empty.count (nameArea, [] (juce::Colour c) { return mgtest::brightness (c) > 60.0f; }), 0) << "hint drawn";
        EXPECT_EQ (empty.count (nameArea, isBrightInk), 0) << "hint is grey";
        EXPECT_GT (empty.count (tempoArea, isBrightInk), 0) << "\"--\"";
    }

    rig.loadTone();
    const auto loaded = paintHeaderOf (rig, 1.0f);
    EXPECT_GT (loaded.count (nameArea, isBrightInk), 0);
}

TEST (Header, ALongNameStopsWithinItsWidthAndTheShortOneDoesNot)
{
    mgtest::EditorRig rig;
    mgtest::TempFolder folder;
    // The file name is what the header will show, so each call changes the displayed name. An
    // empty return from loadAudioFile means the load succeeded.
    const auto write = [&] (const juce::String& name) {
        const auto file = folder.file (name);
        EXPECT_TRUE (mgtest::writeWav (file, mgtest::toneBuffer (1, 22050, 44100, 440.0), 44100));
        EXPECT_TRUE (rig.proc().loadAudioFile (file).isEmpty());
    };
    const auto font = rig.content().assets->mediumFont (18.0f, 0.0f);
    // Text starts at 594, four units inside the name area. The limit adds the 255 allowed for the
    // kept name, the ellipsis after it and two units of slack for soft glyph edges.
    const float ellipsisEnd = 594.0f + 255.0f + mgui::lineWidth (utf8 ("…"), font) + 2.0f;

    write (juce::String::repeatedString ("W", 120) + ".wav");
    const auto cut = paintHeaderOf (rig, 1.5f);
    const float right = cut.rightmost (nameArea, isBrightInk);
    EXPECT_LE (right, ellipsisEnd);
    // Guards against cutting too much: at least 200 of the 255 units must be used.
    EXPECT_GT (right, 594.0f + 200.0f);

    write ("ab.wav");
    const auto whole = paintHeaderOf (rig, 1.5f);
    // The second load must replace the long name completely, with no ellipsis or old ink to the
    // right of the short one.
    EXPECT_LT (whole.rightmost (nameArea, isBrightInk), 594.0f + mgui::lineWidth ("ab.wav", font) + 2.0f);
}

TEST (Header, TheTempoTakesTheThemeColourUnderTheMouse)
{
    mgtest::EditorRig rig;
    rig.loadTone();
    const juce::Colour a (mgui::themes[0].colourA);
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const auto isThemeInk = [&] (juce::Colour c) { return near (c, a, 60); };
    for (float scale : mgtest::uiTestScales)
    {
        // Hover is set directly on the content, so no mouse event is needed; -1 below matches no
        // control.
        rig.content().hoverId = mgui::ControlId::bpmBox;
        // Asking for more than three pixels keeps a few stray edge pixels from passing as coloured
        // text.
        EXPECT_GT (paintHeaderOf (rig, scale).count (tempoArea, isThemeInk), 3) << scale;
        rig.content().hoverId = -1;
        EXPECT_EQ (paintHeaderOf (rig, scale).count (tempoArea, isThemeInk), 0) << scale;
    }
}

TEST (Header, TheKeyShowsInTheThemeColourOnceRevealed)
{
    mgtest::EditorRig rig;
    rig.loadTone();
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const juce::Colour a (mgui::themes[0].colourA);
    const auto isThemeInk = [&] (juce::Colour c) { return near (c, a, 60); };

    // Root 9 in minor reads "La menor" once shown.
    mg::Result r;
    r.valid = true;
    r.keyRoot = 9;
    r.keyMinor = true;
    mgtest::installResult (rig.proc(), std::move (r));

    auto& content = rig.content();
    // The reveal fields are set by hand after the result is installed, so the test does not depend
    // on real time passing.
    content.revealDone = false;
    content.revealClock = 1.0; // the reveal is running: "analizando…" in grey
    EXPECT_EQ (paintHeaderOf (rig, 1.0f).count (keyArea, isThemeInk), 0);
    EXPECT_GT (paintHeaderOf (rig, 1.0f).count (keyArea, [] (juce::Colour c) { return mgtest::brightness (c) > 60.0f; }), 0);

    content.revealDone = true;
    content.revealClock = 10.0;
    EXPECT_GT (paintHeaderOf (rig, 1.0f).count (keyArea, isThemeInk), 3);
}

TEST (Header, TheFullPaintDrawsTheHeader)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 1, nullptr);
    for (float scale : { 1.0f, 1.5f })
    {
        // Renders the whole editor instead of calling paintHeader, then samples the chip's left
        // end. This fails if the full paint leaves the header out or covers it at that point.
        const auto image = rig.render (scale);
        EXPECT_TRUE (near (mgtest::EditorRig::pixelAt (image, 472.0f, 50.0f, scale), juce::Colour (mgui::themes[1].colourA), 40)) << scale;
    }
}
} // namespace
