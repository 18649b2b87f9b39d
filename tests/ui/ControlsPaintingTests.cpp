/*
 * Checks how the editor's right-hand controls look and read. The text tests call the mgui
 * functions directly. The painting tests set processor parameters, UI state or Content fields by
 * hand, paint one region through a PaintProbe and compare colours at design-canvas points. Those
 * settings stay on the rig between paints, so loops set what they depend on before each paint, and
 * several tests put the hover, press or decode state back at the end. The SpriteCache tests work
 * on a cache of their own with small test images, comparing pixels and counting how often a
 * picture is painted.
 */
#include "EditorRig.h"
#include "PaintProbe.h"

#include "ui/ControlTexts.h"
#include "ui/SpriteCache.h"
#include "ui/Theme.h"

#include <cmath>

namespace
{
using mgtest::brightness;
using mgtest::near;
using mgtest::PaintProbe;

constexpr float pi = juce::MathConstants<float>::pi;

// Expected texts with accents, arrows or middle dots go through here, because juce::String's plain
// const char* constructor is meant for ASCII only.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Screen y grows downwards, so angles run clockwise from the right: 0 is right of c, half pi is
// below it and minus half pi is above it.
juce::Point<float> onCircle (juce::Point<float> c, float r, float screenAngle)
{
    return { c.x + r * std::cos (screenAngle), c.y + r * std::sin (screenAngle) };
}

// The screen angle of a position t (0..1) on a knob's 270-degree scale.
float scaleAngle (float t) { return 0.75f * pi + 1.5f * pi * t; }

juce::Colour themeA (int theme) { return juce::Colour (mgui::themes[theme].colourA); }
// t = 0 gives the theme's colourA and t = 1 its colourB; the mode bar is checked at 0.2, a fifth
// of the way across.
juce::Colour themeMix (int theme, float t) { return themeA (theme).interpolatedWith (juce::Colour (mgui::themes[theme].colourB), t); }

//==============================================================================
TEST (ControlTexts, PercentKnobsTruncateTheRawValue)
{
    // 54.9 and 99.9 tell truncation from rounding: rounded they would read 55 % and 100 %.
    const std::pair<float, const char*> cases[] = { { 0.0f, "0 %" }, { 54.9f, "54 %" }, { 55.0f, "55 %" }, { 99.9f, "99 %" }, { 100.0f, "100 %" } };
    for (const auto& [raw, text] : cases)
        EXPECT_EQ (mgui::percentKnobText (raw), text) << raw;
}

TEST (ControlTexts, KnobTitlesAndParameters)
{
    // The position in these arrays is the knob index used by the rest of the file: 0 sens, 1
    // quant, 2 minnote, 3 human. Reordering the knobs means changing both arrays and the literal
    // indices in the other tests.
    const char* const titles[] = { "SENSIBILIDAD", "CUANTIZAR", "NOTA MÍNIMA", "HUMANO" };
    const char* const ids[] = { "sens", "quant", "minnote", "human" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (mgui::knobTitle (i), utf8 (titles[i]));
        EXPECT_STREQ (mgui::knobParameterId (i), ids[i]);
    }
}

TEST (ControlTexts, KnobReadingsFollowTheParameters)
{
    // A bare processor is enough here: readKnob takes the parameters, not the editor.
    MelograProcessor processor;
    struct Case
    {
        int knob;
        float value; // in the parameter's own units
        float position;
        const char* text;
    };
    // Positions are the value's share of its parameter's range. The four quantise choices lie a
    // third apart, so choice 2 sits at 2/3. The lowest note runs over 48 semitones from 24 to 72,
    // so note 60 gives (60 - 24) / 48 = 0.75.
    const Case cases[] = {
        { 0, 55.0f, 0.55f, "55 %" },
        { 0, 0.0f, 0.0f, "0 %" },
        { 0, 100.0f, 1.0f, "100 %" },
        { 1, 0.0f, 0.0f, "LIBRE" }, // choices in upper case
        { 1, 1.0f, 1.0f / 3.0f, "1/8" },
        { 1, 2.0f, 2.0f / 3.0f, "1/16" },
        { 1, 3.0f, 1.0f, "1/32" },
        { 2, 24.0f, 0.0f, "C1" }, // note names as the parameter gives them
        { 2, 28.0f, 4.0f / 48.0f, "E1" },
        { 2, 60.0f, 0.75f, "C4" },
        { 2, 72.0f, 1.0f, "C5" },
        { 3, 30.0f, 0.3f, "30 %" },
        { 3, 7.0f, 0.07f, "7 %" },
    };
    for (const auto& c : cases)
    {
        processor.setParameterValue (mgui::knobParameterId (c.knob), c.value);
        const auto reading = mgui::readKnob (processor.parameters, c.knob);
        EXPECT_NEAR (reading.value, c.position, 1e-5f) << c.knob << " " << c.value;
        EXPECT_EQ (reading.text, c.text) << c.knob << " " << c.value;
    }
}

//==============================================================================
// One knob drawn alone at a large scale, so that single ticks cover whole pixels.
PaintProbe paintKnob (mgtest::EditorRig& rig, float value, int knobIndex = 0)
{
    const auto c = mgui::knobCentre (knobIndex);
    // The area reaches 60 units left, right and above the centre but 80 below it. Title and
    // reading are fixed texts, so between two probes of one knob only the value differs.
    return PaintProbe ({ c.x - 60.0f, c.y - 60.0f, 120.0f, 140.0f }, 4.0f,
                       [&] (juce::Graphics& g) { rig.content().drawKnob (g, knobIndex, value, "SENSIBILIDAD", "55 %"); });
}

TEST (ControlsPainting, KnobTicksLightUpToTheValue)
{
    mgtest::EditorRig rig;
    // The lit test below compares red with green, so it needs a theme whose colour is clearly
    // redder than it is green.
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const auto centre = mgui::knobCentre (0);
    struct Case
    {
        float value;
        int lastLit; // -1: none
    };
    // Ticks sit at i / 24 and one is lit when its position does not exceed the value. For 0.3,
    // tick 7 (0.292) is lit and tick 8 (0.333) is not. Tick 0 stays lit even at value 0.
    const Case cases[] = { { 0.0f, 0 }, { 0.3f, 7 }, { 0.5f, 12 }, { 1.0f, 24 } };
    for (const auto& c : cases)
    {
        const auto probe = paintKnob (rig, c.value);
        for (int i = 0; i <= 24; ++i)
        {
            const auto pixel = probe.at (onCircle (centre, 47.5f, scaleAngle ((float) i / 24.0f)));
            // Greys have equal red and green, so the difference picks out theme colour whatever
            // the brightness of an unlit tick.
            const bool lit = pixel.getRed() - pixel.getGreen() > 40;
            EXPECT_EQ (lit, i <= c.lastLit) << "value " << c.value << " tick " << i;
        }
    }
}

TEST (ControlsPainting, TheLongTicksMarkTheQuarters)
{
    mgtest::EditorRig rig;
    const auto centre = mgui::knobCentre (1);
    // At full value each of the 25 ticks is lit, so what the next check sees depends on a tick's
    // length alone.
    const auto probe = paintKnob (rig, 1.0f, 1);
    for (int i = 0; i <= 24; ++i)
    {
        // Three units further out than the radius of the previous test: only ticks 0, 6, 12, 18
        // and 24 reach this far.
        const auto pixel = probe.at (onCircle (centre, 50.5f, scaleAngle ((float) i / 24.0f)));
        EXPECT_EQ (pixel.getRed() - pixel.getGreen() > 40, i % 6 == 0) << i;
    }
}

TEST (ControlsPainting, TheValueArcAndThePointerFollowTheValue)
{
    mgtest::EditorRig rig;
    const auto centre = mgui::knobCentre (0);
    for (float value : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        const auto probe = paintKnob (rig, value);
        for (int k = 0; k < 12; ++k)
        {
            // Twelve samples at the middle of equal steps. For value 0.25 the samples at 0.042,
            // 0.125 and 0.208 must be lit and the one at 0.292 dark, so an arc end slightly
            // blurred by antialiasing does not matter.
            const float t = ((float) k + 0.5f) / 12.0f; // never on a tested value
            const bool lit = brightness (probe.at (onCircle (centre, 39.0f, scaleAngle (t)))) > 60.0f;
            EXPECT_EQ (lit, t < value) << "value " << value << " at " << t;
        }
        // The pointer: bright along the value's direction, not on the opposite side.
        const float p = 1.5f * pi * value - 1.25f * pi;
        // p is scaleAngle (value) less a full turn, so it points the same way: value 0.5 gives
        // minus half pi, straight up. The dark check opposite rules out a line drawn right across
        // the knob.
        EXPECT_GT (brightness (probe.at (onCircle (centre, 15.0f, p))), 200.0f) << value;
        EXPECT_LT (brightness (probe.at (onCircle (centre, 15.0f, p + pi))), 120.0f) << value;
    }
}

//==============================================================================
PaintProbe paintColumn (mgtest::EditorRig& rig, float scale)
{
    // Paints all that paintControls draws, clipped to the right-hand column. Points read from the
    // probe remain design coordinates at whatever scale is passed.
    return PaintProbe ({ 1270.0f, 150.0f, 300.0f, 680.0f }, scale, [&] (juce::Graphics& g) { rig.content().paintControls (g); });
}

juce::Point<float> buttonCentre (int id)
{
    return mgui::controlBounds (id).getCentre();
}

TEST (ControlsPainting, TheActiveModeButtonCarriesTheThemeBar)
{
    mgtest::EditorRig rig;
    for (int theme : { 0, 1 })
    {
        rig.proc().uiState.setProperty ("theme", theme, nullptr);
        const auto bar = themeMix (theme, 0.2f);
        for (float scale : mgtest::uiTestScales)
            for (int mode = 0; mode < 4; ++mode)
            {
                rig.proc().setParameterValue ("mode", (float) mode);
                const auto probe = paintColumn (rig, scale);
                // Relies on the four mode ids being consecutive and in the order of the "mode"
                // parameter's values. Each paint checks all four buttons, so a bar left on a
                // previously active button fails too.
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ (near (probe.at (buttonCentre (mgui::ControlId::modeMono + i)), bar, 40), i == mode)
                        << "theme " << theme << " scale " << scale << " mode " << mode << " button " << i;
            }
    }
}

TEST (ControlsPainting, AHoveredButtonIsLighter)
{
    mgtest::EditorRig rig;
    // Mode 0 keeps the bass button inactive, so only the hover can change its face.
    rig.proc().setParameterValue ("mode", 0.0f);
    const auto b = mgui::controlBounds (mgui::ControlId::modeBass);
    for (float scale : mgtest::uiTestScales)
    {
        rig.content().hoverId = -1;
        // Eight units below the top edge, away from the centre where the theme bar is sampled.
        const auto plain = paintColumn (rig, scale).at (b.getCentreX(), b.getY() + 8.0f);
        rig.content().hoverId = mgui::ControlId::modeBass;
        const auto hovered = paintColumn (rig, scale).at (b.getCentreX(), b.getY() + 8.0f);
        EXPECT_GT (brightness (hovered), brightness (plain) + 3.0f) << scale;
    }
    rig.content().hoverId = -1;
}

TEST (ControlsPainting, APressedButtonMovesDownTwoUnitsButItsCaptionStays)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    // Mode 2 makes the chords button the active one. Its theme bar then serves as the mark whose
    // topmost row is measured.
    rig.proc().setParameterValue ("mode", 2.0f);
    const auto b = mgui::controlBounds (mgui::ControlId::modeChords);
    const auto bar = themeMix (0, 0.2f);
    const auto isBar = [&] (juce::Colour c) { return near (c, bar, 40); };
    const auto isCaption = [] (juce::Colour c) { return brightness (c) > 120.0f; };
    // Starts four units below the button, so the two-unit shift of a pressed button does not bring
    // it into the caption's strip.
    const juce::Rectangle<float> captionArea (b.getX(), b.getBottom() + 4.0f, b.getWidth(), 20.0f);
    for (float scale : { 1.0f, 1.5f })
    {
        rig.content().pressedId = -1;
        const auto up = paintColumn (rig, scale);
        rig.content().pressedId = mgui::ControlId::modeChords;
        const auto down = paintColumn (rig, scale);
        // The tolerance allows for whole pixel rows: at scale 1 a row is one unit, and at 1.5 the
        // two units are three rows. At 0.6 a row would span 1.67 units, too coarse for this
        // margin.
        EXPECT_NEAR (down.topmost (b, isBar) - up.topmost (b, isBar), 2.0f, 0.7f) << scale;
        const float captionUp = up.topmost (captionArea, isCaption);
        // Tells a caption that is not there at all apart from one that has moved.
        EXPECT_FALSE (std::isnan (captionUp)) << "the caption is drawn";
        EXPECT_EQ (down.topmost (captionArea, isCaption), captionUp) << scale;
    }
    rig.content().pressedId = -1;
}

TEST (ControlsPainting, TheCleanToggleShowsItsState)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const juce::Point<float> dot (1458.0f, 289.0f);
    const juce::Point<float> outline (1497.0f, 274.6f);

    rig.proc().setParameterValue ("clean", 1.0f);
    auto on = paintColumn (rig, 2.0f);
    EXPECT_TRUE (near (on.at (dot), themeA (0), 30));

    rig.proc().setParameterValue ("clean", 0.0f);
    // The two white layers add up to 0.333 + 0.667 * 0.039 = 0.36 grey, near enough to the 0.35
    // expected below.
    auto off = paintColumn (rig, 2.0f);
    // 0x55ffffff over 0x0affffff over black.
    EXPECT_TRUE (near (off.at (dot), juce::Colour::greyLevel (0.35f), 20)) << off.at (dot).toDisplayString (true);
    // Taken while nothing is hovered and the toggle is off, so the brighter outline measured next
    // comes from the hover alone.
    const float plainOutline = brightness (off.at (outline));
    rig.content().hoverId = mgui::ControlId::clean;
    EXPECT_GT (brightness (paintColumn (rig, 2.0f).at (outline)), plainOutline + 15.0f);
    rig.content().hoverId = -1;
}

//==============================================================================
PaintProbe paintDecode (mgtest::EditorRig& rig, float scale = 2.0f)
{
    return PaintProbe ({ 1270.0f, 595.0f, 300.0f, 115.0f }, scale, [&] (juce::Graphics& g) { rig.content().paintDecodeButton (g); });
}

// How many of 72 points around the progress ring the arc covers.
int ringCoverage (const PaintProbe& probe, bool pressed = false)
{
    // The ring moves down with the pressed button. Without the same shift the samples would run
    // off the arc.
    const juce::Point<float> rc (1334.0f, 652.0f + (pressed ? 2.0f : 0.0f));
    int lit = 0;
    for (int k = 0; k < 72; ++k)
    {
        // Angles start at the top and run clockwise, hence sin for x and minus cos for y. Points
        // lie 5 degrees apart and half a step off the top, so none falls exactly where an unturned
        // arc begins. The count does not depend on how far the arc has turned.
        const float a = juce::MathConstants<float>::twoPi * ((float) k + 0.5f) / 72.0f;
        lit += brightness (probe.at (rc.x + 20.0f * std::sin (a), rc.y - 20.0f * std::cos (a))) > 60.0f ? 1 : 0;
    }
    return lit;
}

// The processor and Content fields that together make up one stage of decoding, with the share of
// the ring the painted arc should cover.
struct DecodePhase
{
    const char* name;
    bool analysing;
    float progress;
    double revealClock;
    bool revealDone;
    float expectedFill;
};

// Analysing fills the first 0.3 of the ring, so half progress gives 0.15. The reveal fills the
// rest over 3.6 on its clock: 0.3 + 0.7 * 1.8 / 3.6 = 0.65. Idle still expects a small 0.05 arc,
// although decodeFill itself returns 0 there. A revealClock of -1 means no reveal is running.
const DecodePhase decodePhases[] = {
    { "idle", false, 0.0f, -1.0, false, 0.05f },
    { "analysing", true, 0.5f, -1.0, false, 0.15f },
    { "revealing", false, 0.0f, 1.8, false, 0.65f },
    { "revealed", false, 0.0f, 10.0, true, 1.0f },
};

// Writes the fields directly, with no analysis and no ticks. The animation clock goes back to 0 so
// that the busy arc starts from the same angle each time. A loaded sample and the notes are left
// as they are.
void enter (mgtest::EditorRig& rig, const DecodePhase& phase)
{
    rig.proc().analysing = phase.analysing;
    rig.proc().progress = phase.progress;
    rig.content().revealClock = phase.revealClock;
    rig.content().revealDone = phase.revealDone;
    rig.content().animTime = 0.0;
}

TEST (ControlsPainting, DecodeTextsForEachPhase)
{
    struct Case
    {
        mgui::DecodeState state;
        float fill;
        const char* label;
        const char* subLine;
    };
    // The state's fields are in the order analysing, progress, revealClock, revealDone. A clock of
    // 0.0 already counts as revealing, at 30 %, and one past 3.6 stays at 100 % until revealDone
    // brings back the first label with a different second line.
    const Case cases[] = {
        { { false, 0.0f, -1.0, false }, 0.0f, "DECODIFICAR", "audio → MIDI · alta calidad" },
        { { true, 0.5f, -1.0, false }, 0.15f, "ANALIZANDO", "15 %" },
        { { true, 1.0f, -1.0, false }, 0.3f, "ANALIZANDO", "30 %" },
        { { false, 0.0f, 0.0, false }, 0.3f, "DECODIFICANDO", "30 %" },
        { { false, 0.0f, 1.8, false }, 0.65f, "DECODIFICANDO", "65 %" },
        { { false, 0.0f, 3.6, false }, 1.0f, "DECODIFICANDO", "100 %" },
        { { false, 0.0f, 9.0, false }, 1.0f, "DECODIFICANDO", "100 %" },
        { { false, 0.0f, 10.0, true }, 1.0f, "DECODIFICAR", "listo · clic para repetir" },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (mgui::decodeFill (c.state), c.fill, 1e-5f) << c.label << " " << c.subLine;
        EXPECT_EQ (mgui::decodeLabel (c.state), c.label);
        EXPECT_EQ (mgui::decodeSubLine (c.state), utf8 (c.subLine));
    }
}

TEST (ControlsPainting, TheDecodeRingShowsEachPhase)
{
    mgtest::EditorRig rig;
    for (const auto& phase : decodePhases)
    {
        enter (rig, phase);
        const int covered = ringCoverage (paintDecode (rig));
        // 3.5 of 72 points is about 17 degrees of slack for the arc's ends. Idle expects 3.6
        // points, so even there at least one must be lit.
        EXPECT_NEAR (covered, 72.0f * phase.expectedFill, 3.5f) << phase.name;
    }
    // While busy the arc turns with the animation clock.
    enter (rig, decodePhases[1]);
    const auto still = paintDecode (rig);
    rig.content().animTime = 0.5; // 1.5 rad on
    const auto turned = paintDecode (rig);
    // A point 0.1 rad past the top. The 0.15 arc covers 0 to 0.94 rad at first, which includes it,
    // and 1.5 to 2.44 rad once turned, which does not.
    const juce::Point<float> nearStart (1334.0f + 20.0f * std::sin (0.1f), 652.0f - 20.0f * std::cos (0.1f));
    EXPECT_GT (brightness (still.at (nearStart)), 60.0f);
    EXPECT_LT (brightness (turned.at (nearStart)), 60.0f);
    enter (rig, decodePhases[0]);
}

TEST (ControlsPainting, TheDecodeBorderAndMarkBrightenWhenThereIsWork)
{
    mgtest::EditorRig rig;
    const juce::Point<float> border (1421.0f, 613.0f);
    const juce::Point<float> triangle (1330.0f, 649.0f);

    // The order matters: the empty look has to be painted before loadTone, as nothing here unloads
    // the sample again. No tick follows the load, so painting must notice the sample without one.
    enter (rig, decodePhases[0]);
    const auto empty = paintDecode (rig);
    rig.loadTone();
    const auto ready = paintDecode (rig);
    enter (rig, decodePhases[1]);
    const auto busy = paintDecode (rig);
    enter (rig, decodePhases[0]);

    // The border has three distinct levels: no sample, sample ready, busy. Each must be more than
    // 10 brighter than the one before.
    EXPECT_LT (brightness (empty.at (border)) + 10.0f, brightness (ready.at (border)));
    EXPECT_LT (brightness (ready.at (border)) + 10.0f, brightness (busy.at (border)));
    EXPECT_TRUE (near (ready.at (triangle), juce::Colour (0xffd8dbe3), 12)) << ready.at (triangle).toDisplayString (true);
    EXPECT_TRUE (near (busy.at (triangle), juce::Colours::white, 12)) << busy.at (triangle).toDisplayString (true);
}

TEST (ControlsPainting, APressedDecodeButtonMovesDownTwoUnits)
{
    mgtest::EditorRig rig;
    // The mark is white only while busy. The idle mark's 0xffd8dbe3 stays below the 245 that
    // isWhite asks for, so topmost would not find it.
    enter (rig, decodePhases[1]);
    const auto isWhite = [] (juce::Colour c) { return brightness (c) > 245.0f; };
    // Lies inside the progress ring: the ring's centre line passes at 632 above and 672 below, so
    // the arc is not taken for the mark.
    const juce::Rectangle<float> markArea (1326.0f, 636.0f, 18.0f, 34.0f);
    for (float scale : { 1.0f, 1.5f, 2.0f })
    {
        rig.content().pressedId = -1;
        const float up = paintDecode (rig, scale).topmost (markArea, isWhite);
        rig.content().pressedId = mgui::ControlId::decode;
        const float down = paintDecode (rig, scale).topmost (markArea, isWhite);
        EXPECT_NEAR (down - up, 2.0f, 0.7f) << scale;
        // The ring must travel with the mark: sampled around the lowered centre, it still covers
        // 72 * 0.15 = 10.8 points.
        EXPECT_NEAR (ringCoverage (paintDecode (rig, scale), true), 72.0f * 0.15f, 3.5f) << scale;
    }
    rig.content().pressedId = -1;
    enter (rig, decodePhases[0]);
}

//==============================================================================
PaintProbe paintCard (mgtest::EditorRig& rig)
{
    return PaintProbe ({ 1280.0f, 700.0f, 282.0f, 114.0f }, 2.0f, [&] (juce::Graphics& g) { rig.content().paintMidiCard (g); });
}

TEST (ControlsPainting, TheMidiCardTextsFollowItsState)
{
    // The card needs both a finished reveal and at least one note; either alone leaves it
    // disabled.
    EXPECT_FALSE (mgui::midiCardEnabled (false, 12));
    EXPECT_FALSE (mgui::midiCardEnabled (true, 0));
    EXPECT_TRUE (mgui::midiCardEnabled (true, 1));
    EXPECT_EQ (mgui::midiCardTitle (true), "ARRASTRA AL DAW");
    EXPECT_EQ (mgui::midiCardTitle (false), "MIDI");
    EXPECT_EQ (mgui::midiCardSubLine (true, 23), utf8 ("MELOGRA.mid · 23 notas"));
    EXPECT_EQ (mgui::midiCardSubLine (false, 23), "se activa al decodificar");
}

TEST (ControlsPainting, TheMidiCardIsDimUntilThereAreNotes)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    auto& content = rig.content();
    const juce::Point<float> ring (1323.4f, 757.0f);
    const juce::Point<float> topDot (1338.0f, 748.0f);
    const juce::Point<float> tile (1313.0f, 770.0f);
    // A thin strip along the card's dashed top edge. At scale 2 it is 480 by 4 pixels, so asking
    // for more than 50 coloured ones leaves ample room for the gaps.
    const juce::Rectangle<float> topEdge (1300.0f, 709.5f, 240.0f, 2.0f);
    const auto isThemeInk = [] (juce::Colour c) { return c.getRed() - c.getGreen() > 30; };

    struct Case
    {
        bool revealDone;
        size_t noteCount;
    };
    for (const auto& c : { Case { false, 0 }, Case { false, 5 }, Case { true, 0 }, Case { true, 5 } })
    {
        content.revealDone = c.revealDone;
        // The notes are identical because only their number matters to the card.
        content.notes.assign (c.noteCount, mg::Note { 60, 0.0, 0.5, 0.8f, 1.0f });
        content.animTime = 0.0;
        const bool enabled = c.revealDone && c.noteCount > 0;
        const auto probe = paintCard (rig);
        const auto icon = enabled ? themeA (0) : juce::Colour (0xff4a4d55);
        EXPECT_TRUE (near (probe.at (ring), icon, 40)) << enabled << " " << probe.at (ring).toDisplayString (true);
        EXPECT_TRUE (near (probe.at (topDot), icon, 40)) << enabled;
        EXPECT_TRUE (near (probe.at (tile), juce::Colour (enabled ? 0xff1b1c21 : 0xff131418), 6)) << enabled;
        EXPECT_EQ (probe.count (topEdge, isThemeInk) > 50, enabled) << enabled;
    }

    // Enabled, the dashes brighten under the mouse.
    content.revealDone = true;
    // Uses count as a visitor: the lambda adds up brightness and the returned count is ignored.
    // The last case above leaves five notes in place, so the card is enabled for both paints.
    const auto sumOfEdge = [&] (const PaintProbe& probe) {
        float sum = 0.0f;
        probe.count (topEdge, [&] (juce::Colour c) { sum += brightness (c); return true; });
        return sum;
    };
    content.hoverId = -1;
    const float plain = sumOfEdge (paintCard (rig));
    content.hoverId = mgui::ControlId::midiCard;
    EXPECT_GT (sumOfEdge (paintCard (rig)), plain * 1.2f);
    content.hoverId = -1;
}

//==============================================================================
// A soft shape with fractional edges, drawn in design units.
void paintBlob (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (juce::Colour (0x40000000));
    g.fillRoundedRectangle (10.3f, 12.7f, 41.9f, 23.35f, 6.0f);
    g.setGradientFill (juce::ColourGradient (colour, 10.0f, 0.0f, juce::Colours::white.withAlpha (0.5f), 50.0f, 0.0f, false));
    g.drawEllipse (14.2f, 15.1f, 30.0f, 17.3f, 1.3f);
}

juce::Image paintedAt (float scale, const std::function<void (juce::Graphics&)>& painter)
{
    // The opaque grey laid down first gives the translucent parts of a picture something to blend
    // with, so a wrong alpha in a cached copy shows up as a colour difference.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (70.0f * scale), juce::roundToInt (50.0f * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff202020));
    g.addTransform (juce::AffineTransform::scale (scale));
    painter (g);
    return image;
}

TEST (SpriteCache, APictureLooksAsDrawnDirectly)
{
    // One cache serves all four scales with the same slot and key, so a picture kept from the
    // previous scale would show up in the first round.
    mgui::SpriteCache cache;
    for (float scale : { 0.6f, 1.0f, 1.5f, 2.25f })
    {
        const auto direct = paintedAt (scale, [] (juce::Graphics& g) { paintBlob (g, juce::Colours::orange); });
        for (int round = 0; round < 2; ++round) // painted into the cache, then drawn from it
        {
            // The rectangle must enclose all that the painter draws: the blob spans about 10.3 to
            // 52.2 by 12.7 to 36.1, inside 10 to 53 by 12 to 37. At 2.25 its left edge falls on
            // pixel 22.5, so the cache has to cope with edges between pixels.
            const auto cached = paintedAt (scale, [&] (juce::Graphics& g) { cache.draw (g, 1, "orange", { 10.0f, 12.0f, 43.0f, 25.0f }, [] (juce::Graphics& sg) { paintBlob (sg, juce::Colours::orange); }); });
            int worst = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                    worst = juce::jmax (worst, mgtest::colourDistance (direct.getPixelAt (x, y), cached.getPixelAt (x, y)));
            // Compares the worst single pixel, not an average, so one wrong edge row is enough to
            // fail. The small allowance covers rounding from blending in two steps.
            EXPECT_LE (worst, 6) << scale << " " << round;
        }
    }
}

TEST (SpriteCache, PicturesArePaintedAgainOnlyWhenTheirKeyOrTheScaleChanges)
{
    mgui::SpriteCache cache;
    int painted = 0;
    // The painter draws nothing and only counts its calls, so painted rises exactly when the cache
    // has to make a picture.
    const auto drawWith = [&] (float scale, int slot, const juce::String& key) {
        paintedAt (scale, [&] (juce::Graphics& g) { cache.draw (g, slot, key, { 0.0f, 0.0f, 20.0f, 20.0f }, [&] (juce::Graphics&) { ++painted; }); });
    };
    drawWith (1.0f, 1, "a");
    drawWith (1.0f, 1, "a");
    drawWith (1.0f, 2, "a");
    // The repeated draw is served from the cache, while slot 2 gets its own picture although its
    // key is the same.
    EXPECT_EQ (painted, 2);
    drawWith (1.0f, 1, "b");
    drawWith (1.0f, 1, "b");
    EXPECT_EQ (painted, 3);
    drawWith (1.5f, 1, "b"); // another pixel scale: everything anew
    drawWith (1.5f, 2, "a");
    EXPECT_EQ (painted, 5);

    // Held, as during a resize: the old pictures are stretched, a changed one is painted.
    cache.setHeld (true);
    drawWith (1.25f, 1, "b");
    drawWith (1.25f, 2, "a");
    EXPECT_EQ (painted, 5);
    drawWith (1.25f, 1, "c");
    EXPECT_EQ (painted, 6);
    // Slot 2's picture dates from scale 1.5, so once the hold ends the next draw at 1.25 has to
    // paint it anew.
    cache.setHeld (false);
    drawWith (1.25f, 2, "a");
    EXPECT_EQ (painted, 7);
    EXPECT_EQ (cache.paintsMade(), painted);
}

TEST (SpriteCache, AHeldPictureIsStretchedToItsPlace)
{
    mgui::SpriteCache cache;
    // A 20-unit square with a margin of two units inside the cached rectangle, so both its colour
    // and its edges can be located after stretching.
    const auto paint = [] (juce::Graphics& sg) { sg.setColour (juce::Colours::orange); sg.fillRect (20.0f, 10.0f, 20.0f, 20.0f); };
    paintedAt (1.0f, [&] (juce::Graphics& g) { cache.draw (g, 1, "k", { 18.0f, 8.0f, 24.0f, 24.0f }, paint); });
    cache.setHeld (true);
    const auto held = paintedAt (1.5f, [&] (juce::Graphics& g) { cache.draw (g, 1, "k", { 18.0f, 8.0f, 24.0f, 24.0f }, paint); });
    EXPECT_EQ (cache.paintsMade(), 1);
    // At 1.5 the square should cover pixels 30 to 60 across. Left at its old place and size it
    // would cover 20 to 40, and the checks at 45 and 25 would both fail.
    EXPECT_TRUE (mgtest::near (held.getPixelAt (45, 30), juce::Colours::orange, 12));     // the square's middle, (30, 20)
    EXPECT_TRUE (mgtest::near (held.getPixelAt (25, 30), juce::Colour (0xff202020), 12)); // left of it
    EXPECT_TRUE (mgtest::near (held.getPixelAt (65, 30), juce::Colour (0xff202020), 12)); // right of it
}

TEST (ControlsPainting, ControlsFollowTheirStateFromFrameToFrame)
{
    // The same content painted again after each change: what a cached picture shows must
    // follow the change.
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const auto centre = mgui::knobCentre (2);
    // Moves up and then back to the lowest note, so a pointer stuck at an earlier picture is
    // caught in both directions. Note 60 gives 0.75 and p = -0.125 pi, to the right and slightly
    // up.
    for (float v : { 30.0f, 60.0f, 72.0f, 24.0f })
    {
        rig.proc().setParameterValue ("minnote", v);
        const float value = (v - 24.0f) / 48.0f;
        const auto probe = paintColumn (rig, 2.0f);
        const float p = 1.5f * pi * value - 1.25f * pi;
        EXPECT_GT (brightness (probe.at (onCircle (centre, 15.0f, p))), 200.0f) << v;
    }
    // Begins with 1 because the theme is already 0, so each pass is a real change.
    for (int theme : { 1, 2, 0 })
    {
        rig.proc().uiState.setProperty ("theme", theme, nullptr);
        rig.proc().setParameterValue ("clean", 1.0f);
        EXPECT_TRUE (near (paintColumn (rig, 1.0f).at (1458.0f, 289.0f), themeA (theme), 30)) << theme;
        // The test does not set "mode", so this relies on poly being the active mode of a new
        // processor.
        EXPECT_TRUE (near (paintColumn (rig, 1.0f).at (buttonCentre (mgui::ControlId::modePoly)), themeMix (theme, 0.2f), 40)) << theme;
    }
}

//==============================================================================
TEST (ControlsPainting, TheFullPaintDrawsTheControls)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 2, nullptr);
    // Mode 3 is the bass button, the last of the four.
    rig.proc().setParameterValue ("mode", 3.0f);
    for (float scale : { 1.0f, 1.5f })
    {
        // Unlike the probes, this paints the whole surface, so it also shows that the controls are
        // drawn there and not covered by something painted later.
        const auto image = rig.render (scale);
        const auto centre = buttonCentre (mgui::ControlId::modeBass);
        EXPECT_TRUE (near (mgtest::EditorRig::pixelAt (image, centre.x, centre.y, scale), themeMix (2, 0.2f), 40)) << scale;
        const auto other = buttonCentre (mgui::ControlId::modeMono);
        EXPECT_FALSE (near (mgtest::EditorRig::pixelAt (image, other.x, other.y, scale), themeMix (2, 0.2f), 40)) << scale;
    }
}
} // namespace
