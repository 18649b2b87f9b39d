// The chord strip: naming the notes of a window, the chip windows across the view, and the
// strip as drawn (sampled pixels of the painter alone, at two pixel scales).
#include "EditorRig.h"
#include "TestNotes.h"

#include "ui/ChordNaming.h"

namespace
{
using mgtest::note;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

//==============================================================================
TEST (ChordNaming, NoteSetsToNames)
{
    struct Case
    {
        const char* what;
        std::vector<mg::Note> notes;
        double from, to;
        const char* name;
    };
    std::vector<mg::Note> twelve;
    for (int p = 60; p < 72; ++p)
        twelve.push_back (note (p, 0.0, 2.0, 0.8f));

    const Case cases[] = {
        { "a single C", { note (60, 0.0, 2.0) }, 0.0, 2.0, "C" },
        { "a single low C", { note (36, 0.5, 1.0) }, 0.0, 2.0, "C" },
        { "A C E", { note (57, 0.0, 2.0), note (60, 0.0, 2.0), note (64, 0.0, 2.0) }, 0.0, 2.0, "Am" },
        { "A C E, the A low", { note (45, 0.0, 2.0), note (60, 0.0, 2.0), note (64, 0.0, 2.0) }, 0.0, 2.0, "Am" },
        // C E G A ties C major against A minor; the lower root wins, unless the A is the bass.
        { "C E G A", { note (60, 0.0, 2.0), note (64, 0.0, 2.0), note (67, 0.0, 2.0), note (69, 0.0, 2.0) }, 0.0, 2.0, "C" },
        { "C E G with a low A", { note (60, 0.0, 2.0), note (64, 0.0, 2.0), note (67, 0.0, 2.0), note (45, 0.0, 2.0) }, 0.0, 2.0, "Am" },
        { "C Eb G", { note (60, 0.0, 2.0), note (63, 0.0, 2.0), note (67, 0.0, 2.0) }, 0.0, 2.0, "Cm" },
        { "Eb G Bb", { note (63, 0.0, 2.0), note (67, 0.0, 2.0), note (70, 0.0, 2.0) }, 0.0, 2.0, "E♭" },
        { "Ab C Eb", { note (56, 0.0, 2.0), note (60, 0.0, 2.0), note (63, 0.0, 2.0) }, 0.0, 2.0, "A♭" },
        { "Bb D F", { note (58, 0.0, 2.0), note (62, 0.0, 2.0), note (65, 0.0, 2.0) }, 0.0, 2.0, "B♭" },
        { "Bb Db F", { note (58, 0.0, 2.0), note (61, 0.0, 2.0), note (65, 0.0, 2.0) }, 0.0, 2.0, "B♭m" },
        { "F# A# C#", { note (54, 0.0, 2.0), note (58, 0.0, 2.0), note (61, 0.0, 2.0) }, 0.0, 2.0, "F#" },
        { "C# E G#", { note (61, 0.0, 2.0), note (64, 0.0, 2.0), note (68, 0.0, 2.0) }, 0.0, 2.0, "C#m" },
        { "all twelve", twelve, 0.0, 2.0, "" },
        { "nothing", {}, 0.0, 2.0, "" },
        { "silent notes", { note (60, 0.0, 2.0, 0.0f), note (64, 0.0, 2.0, 0.0f) }, 0.0, 2.0, "" },
        { "touching the start only", { note (60, 0.0, 2.0) }, 2.0, 4.0, "" },
        { "touching the end only", { note (60, 4.0, 5.0) }, 2.0, 4.0, "" },
        { "spanning the window", { note (67, 0.0, 6.0) }, 2.0, 4.0, "G" },
        // Overlap counts, not length: the long F mostly lies outside the window.
        { "overlap decides", { note (65, 0.0, 8.1), note (57, 8.0, 8.5), note (60, 8.0, 8.5), note (64, 8.0, 8.5) }, 8.0, 10.0, "Am" },
        // Velocity weighs too: a loud E minor over a soft C major.
        { "velocity decides",
          { note (60, 0.0, 2.0, 0.2f), note (64, 0.0, 2.0, 0.2f), note (67, 0.0, 2.0, 0.2f),
            note (52, 0.0, 2.0, 1.0f), note (71, 0.0, 2.0, 1.0f) },
          0.0,
          2.0,
          "Em" },
        // Weights 1.5 / 3 / 3.75 on Ab, A, Bb: Bb major scores exactly 30 % of the total...
        { "best exactly 30 %", { note (68, 0.0, 1.5, 1.0f), note (69, 0.0, 3.0, 1.0f), note (70, 0.0, 3.75, 1.0f) }, 0.0, 4.0, "B♭" },
        // ... and a little less Bb falls below it.
        { "best under 30 %", { note (68, 0.0, 1.5, 1.0f), note (69, 0.0, 3.0, 1.0f), note (70, 0.0, 3.7, 1.0f) }, 0.0, 4.0, "" },
        // Pitches outside MIDI's range (restored edits may hold them) still name a class.
        { "a pitch below 0", { note (-3, 0.0, 2.0) }, 0.0, 2.0, "A" },
        { "a pitch above 127", { note (139, 0.0, 2.0) }, 0.0, 2.0, "G" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::detectChord (c.notes, c.from, c.to), utf8 (c.name)) << c.what;
}

TEST (ChordNaming, RootNamesUseSharpsAndFlatSigns)
{
    const char* const major[12] = { "C", "C#", "D", "E♭", "E", "F", "F#", "G", "A♭", "A", "B♭", "B" };
    for (int r = 0; r < 12; ++r)
    {
        EXPECT_EQ (mgui::chordName (r, false), utf8 (major[r])) << r;
        EXPECT_EQ (mgui::chordName (r, true), utf8 (major[r]) + "m") << r;
    }
    // The flat is the music sign U+266D, not a letter b.
    EXPECT_EQ (mgui::chordName (3, false).getLastCharacter(), (juce::juce_wchar) 0x266d);
}

//==============================================================================
struct WindowCase
{
    const char* what;
    double viewStart, viewLength, bpm;
    std::vector<int> firstBars;
    int barCount;
};

TEST (ChordChips, WindowsFollowTheBarWidth)
{
    auto every = [] (int from, int to, int step) {
        std::vector<int> bars;
        for (int b = from; b <= to; b += step)
            bars.push_back (b);
        return bars;
    };
    const WindowCase cases[] = {
        // 120 BPM: a bar is 2 s.
        { "12 s view: bar width 190, every bar", 0.0, 12.0, 120.0, every (0, 5, 1), 1 },
        { "60 s view: bar width 38, every second bar", 0.0, 60.0, 120.0, every (0, 28, 2), 2 },
        { "80 s view: bar width 28.5, every fourth bar", 0.0, 80.0, 120.0, every (0, 36, 4), 4 },
        { "the view starts inside bar 0: its chip would start left of the roll", 1.0, 12.0, 120.0, every (1, 6, 1), 1 },
        { "bar 6's chip would pass the right edge", 0.5, 12.0, 120.0, every (1, 5, 1), 1 },
        { "the last bar line at the view's end has no chip", 0.0, 14.0, 120.0, every (0, 6, 1), 1 },
        { "60 BPM: 4 s bars", 0.0, 24.0, 60.0, every (0, 5, 1), 1 },
        { "no tempo", 0.0, 12.0, 0.0, {}, 1 },
    };
    for (const auto& c : cases)
    {
        const auto chips = mgui::chordChips ({}, c.viewStart, c.viewLength, c.bpm);
        std::vector<int> bars;
        for (const auto& chip : chips)
        {
            bars.push_back (chip.firstBar);
            const double bar = 240.0 / c.bpm;
            EXPECT_EQ (chip.barCount, c.barCount) << c.what;
            EXPECT_DOUBLE_EQ (chip.start, chip.firstBar * bar) << c.what;
            EXPECT_DOUBLE_EQ (chip.end, (chip.firstBar + c.barCount) * bar) << c.what;
            const float expectedX = 100.0f + 1140.0f * (float) ((chip.start - c.viewStart) / c.viewLength) + 8.0f;
            EXPECT_FLOAT_EQ (chip.x, expectedX) << c.what;
            EXPECT_GE (chip.x, 100.0f) << c.what;
            EXPECT_LE (chip.x + 64.0f, 1244.0f) << c.what;
        }
        EXPECT_EQ (bars, c.firstBars) << c.what;
    }
}

TEST (ChordChips, EachChipNamesTheNotesOfItsWholeGroup)
{
    // C major in bars 0 and 1, A minor in bar 2, nothing in bar 3, F major in bar 5 only.
    const std::vector<mg::Note> list = {
        note (60, 0.0, 4.0),
        note (64, 0.0, 4.0),
        note (67, 0.0, 4.0),
        note (57, 4.0, 6.0),
        note (60, 4.0, 6.0),
        note (64, 4.0, 6.0),
        note (53, 10.0, 12.0),
        note (57, 10.0, 12.0),
        note (60, 10.0, 12.0),
    };
    struct Expected
    {
        int firstBar;
        const char* label;
    };
    auto labels = [&] (double viewLength) {
        std::vector<std::pair<int, juce::String>> out;
        for (const auto& chip : mgui::chordChips (list, 0.0, viewLength, 120.0))
            out.emplace_back (chip.firstBar, chip.label);
        return out;
    };

    const std::vector<std::pair<int, juce::String>> single = { { 0, "C" }, { 1, "C" }, { 2, "Am" }, { 3, "" }, { 4, "" }, { 5, "F" } };
    EXPECT_EQ (labels (12.0), single);

    // In pairs: bars 0-1 C, bars 2-3 A minor alone, bars 4-5 F.
    const auto pairs = labels (60.0);
    ASSERT_GE (pairs.size(), 4u);
    EXPECT_EQ (pairs[0], std::make_pair (0, juce::String ("C")));
    EXPECT_EQ (pairs[1], std::make_pair (2, juce::String ("Am")));
    EXPECT_EQ (pairs[2], std::make_pair (4, juce::String ("F")));
    EXPECT_EQ (pairs[3], std::make_pair (6, juce::String()));

    // In fours: bars 0-3 hold C major (4 s of each note) against A minor (2 s).
    const auto fours = labels (80.0);
    ASSERT_GE (fours.size(), 2u);
    EXPECT_EQ (fours[0], std::make_pair (0, juce::String ("C")));
    EXPECT_EQ (fours[1], std::make_pair (4, juce::String ("F")));
}

TEST (ChordChips, CacheNamesAgainOnlyWhenItsInputsChange)
{
    std::vector<mg::Note> list = { note (57, 0.0, 2.0), note (60, 0.0, 2.0), note (64, 0.0, 2.0) };
    mgui::ChordChipCache cache;

    EXPECT_EQ (cache.get (list, 0.0, 12.0, 120.0).front().label, "Am");
    EXPECT_EQ (cache.namings(), 1);
    const auto copy = list;
    cache.get (copy, 0.0, 12.0, 120.0);
    cache.get (list, 0.0, 12.0, 120.0);
    EXPECT_EQ (cache.namings(), 1) << "the same notes, view and tempo";

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    double viewStart = 0.0, viewLength = 12.0, bpm = 120.0;
    const Change changes[] = {
        { "a pitch", [&] { list[0].pitch = 56; } },
        { "a start", [&] { list[1].start = 0.5; } },
        { "an end", [&] { list[2].end = 1.5; } },
        { "a velocity", [&] { list[0].velocity = 0.3f; } },
        { "a note more", [&] { list.push_back (note (69, 0.0, 2.0)); } },
        { "the view's start", [&] { viewStart = 0.25; } },
        { "the view's length", [&] { viewLength = 24.0; } },
        { "the tempo", [&] { bpm = 90.0; } },
    };
    int expected = 1;
    for (const auto& change : changes)
    {
        change.apply();
        const auto chips = cache.get (list, viewStart, viewLength, bpm);
        EXPECT_EQ (cache.namings(), ++expected) << change.what;
        EXPECT_EQ (chips.size(), mgui::chordChips (list, viewStart, viewLength, bpm).size()) << change.what;
        cache.get (list, viewStart, viewLength, bpm);
        EXPECT_EQ (cache.namings(), expected) << change.what << ", asked again";
    }

    // The detection strength is not read by the naming.
    list[0].confidence = 0.1f;
    cache.get (list, viewStart, viewLength, bpm);
    EXPECT_EQ (cache.namings(), expected);
}

//==============================================================================
// The painter alone, into a cleared image at a pixel scale.
juce::Image paintStrip (mgui::Content& content, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1600.0f * scale), juce::roundToInt (1000.0f * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    content.paintChordStrip (g);
    return image;
}

int brightness (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }

// The pixels of a design rectangle.
template <typename Fn>
void forPixels (const juce::Image& image, juce::Rectangle<float> design, float scale, Fn&& fn)
{
    const auto px = (design * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = px.getY(); y < px.getBottom(); ++y)
        for (int x = px.getX(); x < px.getRight(); ++x)
            fn (x, y, image.getPixelAt (x, y));
}

int brightestIn (const juce::Image& image, juce::Rectangle<float> design, float scale)
{
    int best = 0;
    forPixels (image, design, scale, [&] (int, int, juce::Colour c) { best = juce::jmax (best, brightness (c)); });
    return best;
}

juce::Colour brightestColourIn (const juce::Image& image, juce::Rectangle<float> design, float scale)
{
    juce::Colour best;
    forPixels (image, design, scale, [&] (int, int, juce::Colour c) {
        if (brightness (c) > brightness (best))
            best = c;
    });
    return best;
}

// The horizontal extent (design units) of the pixels brighter than a threshold; empty when none.
juce::Range<float> inkColumns (const juce::Image& image, juce::Rectangle<float> design, float scale, int threshold)
{
    int lo = std::numeric_limits<int>::max(), hi = -1;
    forPixels (image, design, scale, [&] (int x, int, juce::Colour c) {
        if (brightness (c) >= threshold)
        {
            lo = juce::jmin (lo, x);
            hi = juce::jmax (hi, x + 1);
        }
    });
    if (hi < 0)
        return {};
    return { (float) lo / scale, (float) hi / scale };
}

// The chip of bar h in a 12 s view at 120 BPM starts at this x.
float chipX (int bar) { return 108.0f + 190.0f * (float) bar; }

// The left edge of a chip (its outline), between two dot columns of the matrix.
juce::Rectangle<float> chipEdge (int bar) { return { chipX (bar) - 1.0f, 311.0f, 2.0f, 4.0f }; }
// The middle of a chip, where its label is.
juce::Rectangle<float> chipMiddle (int bar) { return { chipX (bar) + 4.0f, 308.0f, 56.0f, 18.0f }; }

// Bar by bar at 120 BPM: C major, nothing, A minor, E flat major, E major, all twelve.
std::vector<mg::Note> stripNotes()
{
    std::vector<mg::Note> list = {
        note (60, 0.0, 2.0),
        note (64, 0.0, 2.0),
        note (67, 0.0, 2.0),
        note (57, 4.0, 6.0),
        note (60, 4.0, 6.0),
        note (64, 4.0, 6.0),
        note (63, 6.0, 8.0),
        note (67, 6.0, 8.0),
        note (70, 6.0, 8.0),
        note (64, 8.0, 10.0),
        note (68, 8.0, 10.0),
        note (71, 8.0, 10.0),
    };
    for (int p = 60; p < 72; ++p)
        list.push_back (note (p, 10.0, 12.0));
    return list;
}

// A loaded sample with a result, the strip's notes shown after the reveal in a 12 s view.
struct StripRig
{
    explicit StripRig (bool withSample = true)
    {
        if (withSample)
        {
            rig.loadTone (16.0);
            rig.installNotes (stripNotes(), 120.0, true);
        }
        auto& c = rig.content();
        c.notes = stripNotes();
        c.revealNotes.clear();
        c.revealDone = true;
        c.revealClock = 10.0;
        c.viewStart = 0.0;
        c.viewLength = 12.0;
        c.animTime = 0.0;
    }
    mgui::Content& content() { return rig.content(); }
    mgtest::EditorRig rig { 1.0f };
};

constexpr float paintScales[] = { 1.0f, 1.5f };
constexpr int inkLevel = 120; // above every dot of the matrix (alpha at most 0.3 over the box)
constexpr int edgeLevel = 60; // a chip's outline between two dot columns; the box alone is about 20

// Whether a chip's outline stands at the left edge of bar h's chip place (12 s view, 120 BPM).
testing::AssertionResult chipAt (const juce::Image& image, juce::Rectangle<float> edge, float scale)
{
    const int b = brightestIn (image, edge, scale);
    return b >= edgeLevel ? testing::AssertionSuccess() << "outline brightness " << b
                          : testing::AssertionFailure() << "outline brightness " << b;
}

TEST (ChordStripPainting, ChipsStandWhereTheirBarsHoldAChord)
{
    StripRig strip;
    for (float s : paintScales)
    {
        const auto image = paintStrip (strip.content(), s);
        const bool expected[6] = { true, false, true, true, true, false };
        for (int bar = 0; bar < 6; ++bar)
        {
            EXPECT_EQ ((bool) chipAt (image, chipEdge (bar), s), expected[bar]) << "bar " << bar << " at " << s << ", " << chipAt (image, chipEdge (bar), s).message();
            // The chip's fill darkens the box behind it.
            const auto inside = image.getPixelAt (juce::roundToInt ((chipX (bar) + 5.0f) * s), juce::roundToInt (313.0f * s));
            EXPECT_EQ (brightness (inside) < 13, expected[bar]) << "bar " << bar << " at " << s << ": " << inside.toDisplayString (true);
        }
        // Nothing between the chips: the box only.
        EXPECT_FALSE (chipAt (image, { 180.0f, 311.0f, 110.0f, 4.0f }, s));

        // Drawn chips cycle through the theme gradient: the first in its first colour (PLASMA:
        // red), the fourth in its second (violet).
        const auto first = brightestColourIn (image, chipEdge (0), s);
        const auto fourth = brightestColourIn (image, chipEdge (4), s);
        EXPECT_GT (first.getRed(), first.getBlue() + 40) << first.toDisplayString (true);
        EXPECT_GT (fourth.getBlue(), fourth.getRed() + 40) << fourth.toDisplayString (true);
    }
}

TEST (ChordStripPainting, ChipLabelsAreDrawnWithTheFlatSign)
{
    StripRig strip;
    for (float s : paintScales)
    {
        const auto image = paintStrip (strip.content(), s);
        for (int bar : { 0, 2, 3, 4 })
            EXPECT_GE (brightestIn (image, chipMiddle (bar), s), inkLevel) << "label of bar " << bar << " at " << s;

        // "E♭" (bar 3) and "E" (bar 4), both centred on their chips: the flat sign adds ink
        // right of the E, so the label is wider and reaches past the chip's centre.
        const auto eFlat = inkColumns (image, chipMiddle (3), s, 90);
        const auto e = inkColumns (image, chipMiddle (4), s, 90);
        ASSERT_FALSE (e.isEmpty());
        EXPECT_GT (eFlat.getLength(), e.getLength() * 1.4f) << "E: " << e.getLength() << ", E♭: " << eFlat.getLength();
        EXPECT_GT (eFlat.getEnd(), chipX (3) + 32.0f + 2.0f);
        // An E alone is centred on its chip.
        EXPECT_NEAR ((e.getStart() + e.getEnd()) * 0.5f, chipX (4) + 32.0f, 2.0f);
    }
}

TEST (ChordStripPainting, EditsAndViewChangesReachTheChips)
{
    StripRig strip;
    auto& c = strip.content();
    paintStrip (c, 1.0f);

    // Bar 2's A minor removed, bar 1 given a D minor: the next paint follows at once.
    auto edited = stripNotes();
    edited.erase (edited.begin() + 3, edited.begin() + 6);
    edited.push_back (note (62, 2.0, 4.0));
    edited.push_back (note (65, 2.0, 4.0));
    edited.push_back (note (69, 2.0, 4.0));
    c.notes = edited;
    auto image = paintStrip (c, 1.0f);
    EXPECT_TRUE (chipAt (image, chipEdge (1), 1.0f));
    EXPECT_FALSE (chipAt (image, chipEdge (2), 1.0f));

    // The view moved on by one bar: the chord of bar 1 now stands in the first chip place.
    c.notes = stripNotes();
    c.viewStart = 2.0;
    image = paintStrip (c, 1.0f);
    EXPECT_FALSE (chipAt (image, chipEdge (0), 1.0f)) << "bar 1 is empty";
    EXPECT_TRUE (chipAt (image, chipEdge (1), 1.0f)) << "bar 2 holds A minor";

    // At 80 BPM a bar lasts 3 s (285 units): the A minor of 4..6 s stands in the second chip,
    // at 393, no longer in the third bar's place.
    c.viewStart = 0.0;
    c.notes = { note (60, 0.0, 2.0), note (64, 0.0, 2.0), note (67, 0.0, 2.0),
                note (57, 4.0, 6.0), note (60, 4.0, 6.0), note (64, 4.0, 6.0) };
    strip.rig.proc().bpmOverride = 80.0;
    image = paintStrip (c, 1.0f);
    EXPECT_TRUE (chipAt (image, chipEdge (0), 1.0f));
    EXPECT_TRUE (chipAt (image, { 392.0f, 311.0f, 2.0f, 4.0f }, 1.0f));
    EXPECT_FALSE (chipAt (image, chipEdge (1), 1.0f));
    EXPECT_FALSE (chipAt (image, chipEdge (2), 1.0f));
}

TEST (ChordStripPainting, DuringTheRevealChipsFollowTheSweep)
{
    StripRig strip;
    auto& c = strip.content();
    c.revealDone = false;
    c.revealClock = 1.0;
    c.revealProgress = 0.5f;
    c.revealNotes = stripNotes(); // the strip reads these during the reveal, not yet revealed ones too
    c.notes.clear();
    const float sx = c.sweepX();
    ASSERT_GT (sx, 500.0f);
    ASSERT_LT (sx, 1100.0f);

    for (float s : paintScales)
    {
        const auto image = paintStrip (c, s);
        const bool hasChord[6] = { true, false, true, true, true, false };
        for (int bar = 0; bar < 6; ++bar)
        {
            const bool shown = hasChord[bar] && chipX (bar) + 20.0f <= sx;
            EXPECT_EQ ((bool) chipAt (image, chipEdge (bar), s), shown) << "bar " << bar << ", sweep at " << sx;
        }

        // Dots near the sweep light up; far from it they stay dim. Dot columns: x = 56 + 9 c.
        const float nearDot = 56.0f + 9.0f * std::floor ((sx - 56.0f) / 9.0f);
        EXPECT_GE (brightestIn (image, { nearDot, 326.0f, 2.0f, 2.0f }, s), 150) << nearDot;
        EXPECT_LT (brightestIn (image, { 200.0f, 326.0f, 2.0f, 2.0f }, s), 60);
    }
}

TEST (ChordStripPainting, BeforeAnyRevealOnlyTheDimStrip)
{
    for (bool withSample : { true, false })
    {
        StripRig strip (withSample);
        auto& c = strip.content();
        if (withSample)
        {
            c.revealDone = false;
            c.revealClock = -1.0;
        }
        // Without a sample the strip has no chips whatever the reveal says.
        for (float s : paintScales)
        {
            const auto image = paintStrip (c, s);
            for (int bar = 0; bar < 6; ++bar)
                EXPECT_FALSE (chipAt (image, chipEdge (bar), s)) << "bar " << bar << (withSample ? "" : ", no sample");
            if (withSample)
            {
                // Dim dots, a grey label, a faint neutral outline.
                EXPECT_LT (brightestIn (image, { 200.0f, 308.0f, 2.0f, 2.0f }, s), 40);
                const auto label = brightestColourIn (image, { 60.0f, 312.0f, 40.0f, 10.0f }, s);
                EXPECT_GE (brightness (label), 60);
                EXPECT_LE (std::abs (label.getRed() - label.getBlue()), 16) << label.toDisplayString (true);
                const auto outline = brightestColourIn (image, { 600.0f, 295.0f, 20.0f, 2.0f }, s);
                EXPECT_LE (std::abs (outline.getRed() - outline.getBlue()), 12) << outline.toDisplayString (true);
            }
        }
    }
}

TEST (ChordStripPainting, RevealedStripTakesTheThemeColours)
{
    StripRig strip;
    for (float s : paintScales)
    {
        const auto image = paintStrip (strip.content(), s);
        // "NÚCLEO" and the outline in the theme's first colour (PLASMA: red).
        const auto label = brightestColourIn (image, { 60.0f, 312.0f, 40.0f, 10.0f }, s);
        EXPECT_GT (label.getRed(), label.getBlue() + 60) << label.toDisplayString (true);
        const auto outline = brightestColourIn (image, { 600.0f, 295.0f, 20.0f, 2.0f }, s);
        EXPECT_GT (outline.getRed(), outline.getBlue() + 15) << outline.toDisplayString (true);
        // The shimmering dots: brighter than before the reveal, never as bright as a chip.
        const int dot = brightestIn (image, { 200.0f, 308.0f, 2.0f, 2.0f }, s);
        EXPECT_GT (dot, 30);
        EXPECT_LT (dot, inkLevel);
    }
}
} // namespace
