/*
 * Checks the transport bar at two levels: the pure functions that choose status text, brightness
 * and lit meter cells, and the pixels that painting produces. The paint tests follow one path:
 * build an EditorRig, set state on its processor or content, paint, then compare probed colours
 * with ones computed from the theme table. State has to be set before painting, because a probe
 * holds the result of that one paint.
 */
#include "EditorRig.h"
#include "PaintProbe.h"

#include "ui/ControlTexts.h"
#include "ui/Theme.h"

namespace
{
using mgtest::brightness;
using mgtest::near;
using mgtest::PaintProbe;

// The expected texts hold characters outside ASCII, such as the middle dot, and a juce::String
// built straight from a const char* expects plain ASCII.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

juce::Colour themeA (int theme) { return juce::Colour (mgui::themes[theme].colourA); }
juce::Colour themeMix (int theme, float t) { return themeA (theme).interpolatedWith (juce::Colour (mgui::themes[theme].colourB), t); }

//==============================================================================
TEST (Transport, StatusLineTextByState)
{
    // A loaded sample, no toast, nothing analysed yet.
    mgui::StatusState ready;
    ready.now = 100000;
    ready.numSamples = 44100;

    struct Case
    {
        const char* name;
        std::function<void (mgui::StatusState&)> set;
        const char* expected;
    };
    // The rows fix an order of precedence: a running toast beats both a missing sample and an
    // analysis, and a missing sample beats an analysis. Progress is cut down, not rounded: 0.999
    // gives 99 %. A toast whose end equals now is already over.
    const Case cases[] = {
        { "ready", [] (mgui::StatusState&) {}, "Listo · pulsa DECODIFICAR" },
        { "no sample", [] (mgui::StatusState& s) { s.numSamples = 0; }, "Arrastra un sample o pulsa ABRIR" },
        { "no sample, analysing", [] (mgui::StatusState& s) { s.numSamples = 0; s.analysing = true; }, "Arrastra un sample o pulsa ABRIR" },
        { "analysing", [] (mgui::StatusState& s) { s.analysing = true; s.progress = 0.426f; }, "analizando el audio… 42 %" },
        { "analysing, start", [] (mgui::StatusState& s) { s.analysing = true; }, "analizando el audio… 0 %" },
        { "analysing, end", [] (mgui::StatusState& s) { s.analysing = true; s.progress = 0.999f; }, "analizando el audio… 99 %" },
        { "revealing", [] (mgui::StatusState& s) { s.revealClock = 1.2; s.revealedCount = 17; }, "decodificando… 17 notas" },
        { "revealed", [] (mgui::StatusState& s) { s.revealDone = true; s.revealClock = 10.0; s.noteCount = 23; s.modeRaw = 1.0f; }, "23 notas · POLI · arrástralas al DAW" },
        { "revealed, bass", [] (mgui::StatusState& s) { s.revealDone = true; s.noteCount = 5; s.modeRaw = 3.0f; }, "5 notas · BAJO · arrástralas al DAW" },
        { "revealed, edited", [] (mgui::StatusState& s) { s.revealDone = true; s.noteCount = 24; s.hasEdits = true; }, "24 notas · EDITADO · arrástralas al DAW" },
        { "toast", [] (mgui::StatusState& s) { s.statusText = "MIDI guardado: a.mid"; s.statusUntil = s.now + 4000; s.analysing = true; }, "MIDI guardado: a.mid" },
        { "toast, no sample", [] (mgui::StatusState& s) { s.statusText = "x"; s.statusUntil = s.now + 1; s.numSamples = 0; }, "x" },
        { "toast over", [] (mgui::StatusState& s) { s.statusText = "x"; s.statusUntil = s.now; }, "Listo · pulsa DECODIFICAR" },
        { "toast long over", [] (mgui::StatusState& s) { s.statusText = "x"; s.statusUntil = s.now - 5000; }, "Listo · pulsa DECODIFICAR" },
    };
    for (const auto& c : cases)
    {
        auto state = ready;
        c.set (state);
        EXPECT_EQ (mgui::statusLineText (state), utf8 (c.expected)) << c.name;
    }
}

TEST (Transport, StatusLineBrightness)
{
    // The first argument alone makes the line bright. Without it, the end time has to lie strictly
    // after now.
    EXPECT_TRUE (mgui::statusLineBright (true, 1000, 0));
    EXPECT_FALSE (mgui::statusLineBright (false, 1000, 0));
    EXPECT_TRUE (mgui::statusLineBright (false, 1000, 1001));
    EXPECT_FALSE (mgui::statusLineBright (false, 1000, 1000));
}

TEST (Transport, MeterCellsFollowThePeak)
{
    struct Case
    {
        float peak;
        int left, right;
    };
    // The values fit a linear scale from -48 to +2 dBFS with cells rounded up. A peak of 0.25 is
    // -12.04 dB, (48 - 12.04) / 50 = 0.719, and times 14 cells that is 10.07, so 11 light up.
    // Negative and NaN peaks count as silence.
    const Case cases[] = {
        { 0.0f, 0, 0 },
        { -0.5f, 0, 0 },
        { std::nanf (""), 0, 0 },
        { 0.003981f, 0, 0 },   // -48 dBFS
        { 0.004467f, 1, 1 },   // -47 dBFS
        { 0.25f, 11, 10 },     // about -12 dBFS
        { 0.5f, 12, 12 },      // about -6 dBFS
        { 1.0f, 14, 14 },      // 0 dBFS
        { 1.258925f, 14, 14 }, // +2 dBFS
        { 8.0f, 14, 14 },
    };
    for (const auto& c : cases)
    {
        // The right column takes the same peak with a factor of 0.97, so 10.07 cells become 9.77
        // and round up to 10.
        EXPECT_EQ (mgui::meterLitCells (c.peak, 1.0f), c.left) << c.peak;
        EXPECT_EQ (mgui::meterLitCells (c.peak, 0.97f), c.right) << c.peak;
    }
    // 0 dBFS sits at 0.96 rather than 1, which leaves the last 0.04 for the two decibels above
    // full scale.
    EXPECT_NEAR (mgui::meterLevel (1.0f), 0.96f, 1e-5f);
    EXPECT_NEAR (mgui::meterLevel (1.258925f), 1.0f, 1e-5f);
    EXPECT_NEAR (mgui::meterLevel (0.0f), 0.0f, 1e-6f);
}

//==============================================================================
PaintProbe paintBar (mgtest::EditorRig& rig, float scale)
{
    // The rectangle is the painted area in editor coordinates. Probes use the same coordinates, so
    // positions from controlBounds can be passed unchanged.
    return PaintProbe ({ 40.0f, 850.0f, 1240.0f, 110.0f }, scale, [&] (juce::Graphics& g) { rig.content().paintTransportBar (g); });
}

// Samples one point per cell, with k = 0 at the bottom and each next cell 4.4 units higher; column
// 1 lies 9 units to the right. Only the number of lit cells is returned, not which ones they are.
int litCellsInColumn (const PaintProbe& probe, int column)
{
    int lit = 0;
    for (int k = 0; k < mgui::meterCells; ++k)
        lit += brightness (probe.at (1252.5f + 9.0f * (float) column, 933.5f - 4.4f * (float) k)) > 40.0f ? 1 : 0;
    return lit;
}

TEST (Transport, TheMeterLightsItsCells)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    for (float scale : { 1.0f, 2.0f })
        for (float peak : { 0.0f, 0.25f, 0.5f, 1.0f, 1.258925f })
        {
            rig.proc().outputPeak = peak;
            const auto probe = paintBar (rig, scale);
            // The expected count comes from meterLitCells, so this shows that the drawing agrees
            // with the scale; MeterCellsFollowThePeak tests the scale itself.
            EXPECT_EQ (litCellsInColumn (probe, 0), mgui::meterLitCells (peak, 1.0f)) << scale << " " << peak;
            EXPECT_EQ (litCellsInColumn (probe, 1), mgui::meterLitCells (peak, 0.97f)) << scale << " " << peak;
        }

    // With all 14 cells lit, one paint shows where the colour changes: cell 11 still has the
    // theme's colour and cell 12 is the first red one.
    rig.proc().outputPeak = 1.0f;
    const auto full = paintBar (rig, 2.0f);
    EXPECT_TRUE (near (full.at (1252.5f, 933.5f), mgtest::overBlack (themeA (0), 0.95f), 20)) << "bottom cell in colour A";
    EXPECT_TRUE (near (full.at (1252.5f, 933.5f - 4.4f * 13.0f), juce::Colour (0xffff6b6b), 12)) << "top cell red";
    EXPECT_TRUE (near (full.at (1252.5f, 933.5f - 4.4f * 12.0f), juce::Colour (0xffff6b6b), 12)) << "first red cell";
    EXPECT_FALSE (near (full.at (1252.5f, 933.5f - 4.4f * 11.0f), juce::Colour (0xffff6b6b), 40)) << "cell 11 in the theme";
    rig.proc().outputPeak = 0.0f;
}

TEST (Transport, ThemeSwatchesShowTheirColoursAndTheCurrentOneFull)
{
    mgtest::EditorRig rig;
    for (int current = 0; current < 3; ++current)
    {
        rig.proc().uiState.setProperty ("theme", current, nullptr);
        for (float scale : mgtest::uiTestScales)
        {
            const auto probe = paintBar (rig, scale);
            for (int i = 0; i < 3; ++i)
            {
                const auto b = mgui::controlBounds (mgui::ControlId::theme0 + i);
                const float cx = b.getCentreX(), cy = b.getCentreY();
                // Nine units left of the centre is three units in from the left edge of a 24-unit
                // swatch.
                const auto swatch = probe.at (cx - 9.0f, cy - 3.5f);
                const auto mix = themeMix (i, 0.125f); // 3 of the swatch's 24 units from colour A
                if (i == current)
                {
                    EXPECT_TRUE (near (swatch, mix, 36)) << current << " " << i << " " << scale << " " << swatch.toDisplayString (true);
                    EXPECT_GT (brightness (probe.at (cx, cy + 10.8f)), 120.0f) << "underline";
                }
                else
                {
                    // A swatch that is not current is expected at 55 % over its button's body. The
                    // body colour is read from the same paint, so no background colour is fixed
                    // here.
                    const auto body = probe.at (b.getX() + 3.0f, cy - 3.5f);
                    EXPECT_TRUE (near (swatch, body.interpolatedWith (mix, 0.55f), 36))
                        << current << " " << i << " " << scale << " " << swatch.toDisplayString (true);
                    EXPECT_LT (brightness (probe.at (cx, cy + 10.8f)), 60.0f) << "no underline";
                }
            }
        }
    }
}

TEST (Transport, TheListenMarkerSitsUnderTheCurrentMode)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 1, nullptr);
    const auto marker = themeMix (1, 0.2f);
    for (float scale : mgtest::uiTestScales)
        for (int m = 0; m < 3; ++m)
        {
            // The three buttons get different states: with m = 1, button 1 is current, button 2
            // hovered and button 0 pressed.
            rig.proc().listenMode = m;
            rig.content().hoverId = mgui::ControlId::listenAudio + (m + 1) % 3; // hover and press do not move it
            rig.content().pressedId = mgui::ControlId::listenAudio + (m + 2) % 3;
            const auto probe = paintBar (rig, scale);
            for (int i = 0; i < 3; ++i)
            {
                const auto b = mgui::controlBounds (mgui::ControlId::listenAudio + i);
                // Comparing with i == m checks both sides: the marker is under the current button
                // and missing under the other two.
                EXPECT_EQ (near (probe.at (b.getCentreX(), b.getBottom() - 8.2f), marker, 70), i == m) << scale << " " << m << " " << i;
                // Buttons with a label carry no accent bar.
                EXPECT_FALSE (near (probe.at (b.getCentreX() - 15.0f, b.getCentreY()), marker, 60)) << scale << " " << m << " " << i;
            }
        }
    rig.content().hoverId = -1;
    rig.content().pressedId = -1;
}

TEST (Transport, PlayAndLoopIconsShowTheirState)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const auto play = mgui::controlBounds (mgui::ControlId::play).getCentre();
    const auto loop = mgui::controlBounds (mgui::ControlId::loop).getCentre();
    const juce::Colour grey (0xffc3c6cf);
    for (float scale : { 1.0f, 1.5f })
        for (bool on : { false, true })
        {
            rig.proc().playing = on;
            rig.proc().looping = on;
            const auto probe = paintBar (rig, scale);
            if (on)
            {
                // The pause icon has a bar 4.5 units left of the centre and a gap at the centre,
                // where the play triangle is solid.
                EXPECT_TRUE (near (probe.at (play.x - 4.5f, play.y), themeA (0), 30)) << "pause bars";
                EXPECT_FALSE (near (probe.at (play.x, play.y), themeA (0), 60)) << "gap between the bars";
            }
            else
            {
                EXPECT_TRUE (near (probe.at (play.x, play.y), grey, 30)) << "play triangle";
            }
            // No accent bar beside an icon.
            EXPECT_FALSE (near (probe.at (play.x - 13.0f, play.y), themeMix (0, 0.2f), 60));
            // The loop arc passes under the centre.
            EXPECT_TRUE (near (probe.at (loop.x, loop.y + 8.0f), on ? themeA (0) : grey, 60)) << scale << " " << on;
        }
    rig.proc().playing = false;
}

TEST (Transport, TheStatusLineIsBrightWithAToastAndDimOtherwise)
{
    mgtest::EditorRig rig;
    const juce::Rectangle<float> line (948.0f, 902.0f, 280.0f, 22.0f);
    const auto brightest = [&] (const PaintProbe& probe) {
        float best = 0.0f;
        // count serves to visit the pixels of the line, and its result is dropped. The maximum is
        // used because the exact pixels that glyphs cover depend on font and scale.
        probe.count (line, [&] (juce::Colour c) { best = juce::jmax (best, brightness (c)); return true; });
        return best;
    };
    const float idle = brightest (paintBar (rig, 1.5f));
    EXPECT_GT (idle, 60.0f) << "the hint is drawn";
    EXPECT_LT (idle, 170.0f) << "in grey";
    rig.content().showStatus ("Sample cargado");
    EXPECT_GT (brightest (paintBar (rig, 1.5f)), 200.0f);
    // No waiting is needed: by the time of the paint the clock shows this millisecond or a later
    // one, and an end equal to now counts as over.
    rig.content().statusUntil = juce::Time::getMillisecondCounter();
    EXPECT_LT (brightest (paintBar (rig, 1.5f)), 170.0f);
}

TEST (Transport, TheFullPaintDrawsTheTransportBar)
{
    mgtest::EditorRig rig;
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    rig.proc().outputPeak = 1.0f;
    for (float scale : { 1.0f, 1.5f })
    {
        // The other paint tests call paintTransportBar directly and would still pass if the full
        // paint left the bar out.
        const auto image = rig.render (scale);
        EXPECT_TRUE (near (mgtest::EditorRig::pixelAt (image, 1252.5f, 933.5f - 4.4f * 13.0f, scale), juce::Colour (0xffff6b6b), 40)) << scale;
        const auto swatch = mgui::controlBounds (mgui::ControlId::theme0).getCentre();
        EXPECT_TRUE (near (mgtest::EditorRig::pixelAt (image, swatch.x - 9.0f, swatch.y - 3.5f, scale), themeMix (0, 0.125f), 40)) << scale;
    }
    rig.proc().outputPeak = 0.0f;
}
} // namespace
