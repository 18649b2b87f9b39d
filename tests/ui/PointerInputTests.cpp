// Pointer input on the controls, through the real editor's window at every test scale: the
// click rule, the click action of every control, knob and tempo gestures with the host
// gestures they make, seeking, wheel zoom and scroll, cursors, the decode and clean rules.
#include "EditorRig.h"
#include "FileUiTestSupport.h"
#include "processor/AnalysisTestHooks.h"
#include "processor/SettingsFolder.h"
#include "ui/PointerRules.h"

namespace
{
using mgtest::EditorRig;
using mgtest::note;

// Points are in design-canvas units, so the same constants serve at every scale the tests build a
// rig with.
const juce::Point<float> playPoint { 86.0f, 904.0f };
const juce::Point<float> stopPoint { 156.0f, 904.0f };
const juce::Point<float> bpmPoint { 891.0f, 70.0f };
const juce::Point<float> decodePoint { 1421.0f, 652.0f };
const juce::Point<float> cleanPoint { 1497.0f, 289.0f };
// Just its y is used: each test pairs it with an x of its own.
const juce::Point<float> timelineY { 0.0f, 215.0f };
// Runs parallel to knobIds: index 0 is the centre of "sens", 1 of "quant", 2 of "minnote" and 3 of
// "human". The tests index both arrays with one number, so reorder them together.
const juce::Point<float> knobCentres[4] = { { 1350.0f, 370.0f }, { 1490.0f, 370.0f }, { 1350.0f, 515.0f }, { 1490.0f, 515.0f } };
const char* const knobIds[4] = { "sens", "quant", "minnote", "human" };

// 0.1953125, the wheel delta given for one notch. The expected values below are worked out from
// it, such as 0.06 times it, about 0.0117 of a knob's range.
constexpr float x11Notch = 50.0f / 256.0f;

// Takes the place from the layout itself, so a test that uses it follows a control that moves,
// unlike the fixed points above.
juce::Point<float> centreOf (int id) { return mgui::controlBounds (id).getCentre(); }

// The status texts hold accented letters, as in "encontró". Building the string through the UTF-8
// pointer decodes their bytes into the characters the comparison needs.
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// Holds while the message is still due on screen: a matching text whose statusUntil deadline has
// passed counts as no status.
bool statusIs (mgui::Content& c, const char* text)
{
    return c.statusText == utf8 (text) && juce::Time::getMillisecondCounter() < c.statusUntil;
}

// Works in the normalised range 0..1, not in the parameter's own units. Tests that want a choice
// index or a note number read getRawParameterValue instead. The id must name an existing
// parameter, as the pointer is used unchecked.
float valueOf (MelograProcessor& p, const char* id) { return p.parameters.getParameter (id)->getValue(); }
// Notifies the host of a value but opens no gesture, so a test can set its starting value without
// disturbing a GestureCounter.
void setValue (MelograProcessor& p, const char* id, float v) { p.parameters.getParameter (id)->setValueNotifyingHost (v); }

// Counts the host gestures the processor reports, per parameter index.
struct GestureCounter : juce::AudioProcessorListener
{
    // Registers with the processor and removes itself on destruction, so the processor must
    // outlive the counter. The tests declare it after the rig, which destroys it first.
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    // Plain value changes are not counted; the listener interface requires both overrides.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        // The parameter index is ignored, so the gestures of all parameters add up in the same
        // counts.
        ++begins;
        ++open;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        ++ends;
        --open;
    }

    juce::AudioProcessor& processor;
    int begins = 0;
    int ends = 0;
    // Begins minus ends: 1 while a single gesture is held, 0 once every begin has its end, and
    // negative if an end comes without a begin.
    int open = 0;
};

//==============================================================================
// The rules on their own.
TEST (PointerRules, KnobDragSweepsTheRangeIn200UnitsOr833WithShiftAndClamps)
{
    // Upward travel is positive. 100 of 200 units is half the range, so 0.2 becomes 0.7; with
    // shift 100 of about 833 is 0.12, giving 0.32.
    EXPECT_NEAR (mgui::knobDragValue (0.2f, 100.0f, false), 0.7f, 1e-6f);
    EXPECT_NEAR (mgui::knobDragValue (0.2f, 100.0f, true), 0.32f, 1e-6f);
    EXPECT_NEAR (mgui::knobDragValue (0.2f, -20.0f, false), 0.1f, 1e-6f);
    // 1000 units would add 5 to the value. The result is the bound itself, hence the exact
    // comparison here and below.
    EXPECT_EQ (mgui::knobDragValue (0.2f, 1000.0f, false), 1.0f);
    EXPECT_EQ (mgui::knobDragValue (0.2f, -1000.0f, false), 0.0f);
}

TEST (PointerRules, TempoDragIsFourUnitsPerBpmRoundedAndClamped)
{
    // 8 units at four per BPM add 2. For the limits, 1000 units would add 250 and give 370, which
    // is held at 240; the same distance down stops at 40.
    EXPECT_EQ (mgui::tempoDragBpm (120.0f, 8.0f), 122.0);
    EXPECT_EQ (mgui::tempoDragBpm (120.0f, 2.0f), 121.0); // 120.5 rounds away from zero
    EXPECT_EQ (mgui::tempoDragBpm (120.0f, 1.9f), 120.0);
    EXPECT_EQ (mgui::tempoDragBpm (120.0f, -8.0f), 118.0);
    EXPECT_EQ (mgui::tempoDragBpm (120.0f, 1000.0f), 240.0);
    EXPECT_EQ (mgui::tempoDragBpm (120.0f, -1000.0f), 40.0);
}

TEST (PointerRules, KnobWheelNotchesReachTheNextLegalValueOfEveryParameter)
{
    // steps is the number of legal values, so neighbours lie 1 / (steps - 1) apart: 101 values are
    // 0.01 apart, four are a third apart.
    struct Case
    {
        float current;
        float delta;
        bool smooth;
        int steps;
        float expected;
    };
    // A notch moves 0.06 of its delta, about 0.0117, unless that is under half a step; then it
    // moves one whole step. With 49 values half a step is about 0.0104, so the plain move stands.
    // With 25 it is about 0.0208, so the value goes on by 1/24. A smooth delta of 0.01 moves
    // 0.0006 whatever the step.
    const Case cases[] = {
        { 0.2f, x11Notch, false, 101, 0.2f + x11Notch * 0.06f }, // 0..100 in 1: moves 1.17 %
        { 0.2f, -x11Notch, false, 101, 0.2f - x11Notch * 0.06f },
        { 1.0f / 3.0f, x11Notch, false, 4, 2.0f / 3.0f }, // four choices: one choice on
        { 1.0f / 3.0f, -x11Notch, false, 4, 0.0f },
        { 0.5f, x11Notch, false, 49, 0.5f + x11Notch * 0.06f }, // over half a step of 1/48: the parameter snaps it on
        { 0.5f, x11Notch, false, 25, 0.5f + 1.0f / 24.0f },     // under half a step of 1/24
        { 1.0f / 3.0f, 0.01f, true, 4, 1.0f / 3.0f + 0.0006f }, // a trackpad moves by its delta only
        { 0.99f, x11Notch, false, 101, 1.0f },
        { 0.0f, -x11Notch, false, 4, 0.0f },
        { 0.5f, 0.0f, false, 4, 0.5f },
    };
    // The last case has no delta and must stay at 0.5, although 0.5 is not one of four evenly
    // spaced values: without movement nothing is snapped.
    for (const auto& c : cases)
        EXPECT_NEAR (mgui::knobWheelValue (c.current, c.delta, c.smooth, c.steps), c.expected, 1e-6f)
            << c.current << " " << c.delta << " " << c.steps;
}

TEST (PointerRules, SeekAndScrollStayWithinTheSample)
{
    // View 2..6 s: x 100 is 2 s, x 1240 is 6 s.
    EXPECT_DOUBLE_EQ (mgui::seekTimeAt (2.0, 4.0, 670.0f, 10.0), 4.0);
    // x 40 lies left of the view's edge at x 100 and would give a time below zero, so it is held
    // at 0. In the next line the view's right edge is 12 s, past the 10 s sample, so it is held at
    // 10.
    EXPECT_DOUBLE_EQ (mgui::seekTimeAt (0.0, 4.0, 40.0f, 10.0), 0.0);
    EXPECT_DOUBLE_EQ (mgui::seekTimeAt (8.0, 4.0, 1240.0f, 10.0), 10.0);

    // An X11 notch down moves a quarter of its delta of the view later, up earlier.
    EXPECT_NEAR (mgui::scrolledViewStart (1.0, 4.0, 10.0, 0.0f, -x11Notch), 1.0 + x11Notch, 1e-6);
    // The view is 4 s long, so a quarter of it is 1 s and the shift in seconds equals the delta.
    EXPECT_NEAR (mgui::scrolledViewStart (1.0, 4.0, 10.0, 0.0f, x11Notch), 1.0 - x11Notch, 1e-6);
    EXPECT_EQ (mgui::scrolledViewStart (0.1, 4.0, 10.0, 0.0f, 1.0f), 0.0);
    // The latest start leaves half a view over the sample: 10 - 4 / 2 = 8. With a 1 s sample that
    // limit would be -1, so the next line expects 0.
    EXPECT_EQ (mgui::scrolledViewStart (7.9, 4.0, 10.0, 0.0f, -1.0f), 8.0);
    EXPECT_EQ (mgui::scrolledViewStart (0.0, 4.0, 1.0, 0.0f, -1.0f), 0.0);
    // The larger delta decides.
    EXPECT_NEAR (mgui::scrolledViewStart (4.0, 4.0, 10.0, -0.5f, 0.1f), 4.5, 1e-6);

    // The factor multiplies the view's length, so 0.8 zooms in. 0.8 times 1.25 is 1, which lets a
    // notch up and a notch down cancel. A zero delta counts as zooming out.
    EXPECT_EQ (mgui::wheelZoomFactor (x11Notch), 0.8);
    EXPECT_EQ (mgui::wheelZoomFactor (-x11Notch), 1.25);
    EXPECT_EQ (mgui::wheelZoomFactor (0.0f), 1.25);
}

TEST (PointerRules, TempoWheelAndDetectedTempo)
{
    // A notch is one BPM and the result is whole: 120.4 goes down to 119, not 119.4. At 240 and 40
    // a further notch changes nothing.
    EXPECT_EQ (mgui::tempoWheelBpm (120.0, x11Notch), 121.0);
    EXPECT_EQ (mgui::tempoWheelBpm (120.4, -x11Notch), 119.0);
    EXPECT_EQ (mgui::tempoWheelBpm (240.0, x11Notch), 240.0);
    EXPECT_EQ (mgui::tempoWheelBpm (40.0, -x11Notch), 40.0);

    // Without a result the tempo falls back to 120. A detected tempo is clamped to the same 240
    // limit but keeps its fraction, as 97.5 shows.
    EXPECT_EQ (mgui::detectedTempo (nullptr), 120.0);
    mg::Result r;
    r.bpm = 250.0;
    EXPECT_EQ (mgui::detectedTempo (&r), 240.0);
    r.bpm = 97.5;
    EXPECT_EQ (mgui::detectedTempo (&r), 97.5);
}

//==============================================================================
// Through the editor.
TEST (PointerInput, AClickNeedsPressAndReleaseOnTheSameControl)
{
    for (float scale : mgtest::uiTestScales)
    {
        // A new rig for each scale, so that playback and position left by one pass cannot decide
        // the next.
        EditorRig rig (scale);
        rig.loadTone();
        rig.tick();

        // The press alone marks the control; playback must wait for a release on the same one.
        // Releasing on stop leaves playback off and still clears pressedId to -1.
        rig.press (playPoint);
        EXPECT_EQ (rig.content().pressedId, mgui::ControlId::play);
        rig.release (stopPoint);
        EXPECT_FALSE (rig.proc().playing.load()) << scale;
        EXPECT_EQ (rig.content().pressedId, -1);

        rig.click (playPoint);
        EXPECT_TRUE (rig.proc().playing.load()) << scale;

        // A double-click is two clicks: playback toggles twice.
        rig.doubleClick (playPoint);
        EXPECT_TRUE (rig.proc().playing.load()) << scale;
    }
}

TEST (PointerInput, EveryControlDoesItsClickAction)
{
    // before brings the rig into a state where the click makes a difference, and check judges the
    // result. They are std::function because some checks are lambdas that capture the expected
    // value.
    struct Case
    {
        const char* name;
        int id;
        std::function<void (EditorRig&)> before;
        std::function<bool (EditorRig&)> check;
    };
    // Each of these helpers returns a check that holds its number by value, since the check runs
    // long after the helper's argument is gone.
    const auto modeIs = [] (int m) { return [m] (EditorRig& r) { return juce::roundToInt (r.proc().parameters.getRawParameterValue ("mode")->load()) == m; }; };
    const auto listenIs = [] (int m) { return [m] (EditorRig& r) { return r.proc().listenMode.load() == m; }; };
    // A theme click has two effects, and both must hold: the content switches, and the theme's
    // index is written as text to the settings folder.
    const auto themeIs = [] (int t) {
        return [t] (EditorRig& r) {
            return r.content().getTheme() == t
                   && mg::getSettingsFolder().getChildFile ("tema.txt").loadFileAsString() == juce::String (t);
        };
    };
    const auto nothing = [] (EditorRig&) {};

    // Cases whose target could already hold first move away from it: "poli" starts from mode 0 and
    // "midi" from listen mode 2, so a click without effect fails. Play from the end starts at 4.0,
    // the length of the tone. Zoom in takes the 4 s view to 4 * 2/3, and zoom out brings that back
    // to 4.
    const Case cases[] = {
        { "mono", mgui::ControlId::modeMono, nothing, modeIs (0) },
        { "poli", mgui::ControlId::modePoly, [] (EditorRig& r) { r.proc().setParameterValue ("mode", 0.0f); }, modeIs (1) },
        { "acordes", mgui::ControlId::modeChords, nothing, modeIs (2) },
        { "bajo", mgui::ControlId::modeBass, nothing, modeIs (3) },
        { "play from the end restarts at 0", mgui::ControlId::play,
          [] (EditorRig& r) { r.proc().playPosition = 4.0; },
          [] (EditorRig& r) { return r.proc().playing.load() && r.proc().playPosition.load() == 0.0; } },
        { "play while playing pauses where it is", mgui::ControlId::play,
          [] (EditorRig& r) { r.proc().playing = true; r.proc().playPosition = 1.5; },
          [] (EditorRig& r) { return ! r.proc().playing.load() && r.proc().playPosition.load() == 1.5; } },
        { "stop", mgui::ControlId::stop,
          [] (EditorRig& r) { r.proc().playing = true; r.proc().playPosition = 2.0; },
          [] (EditorRig& r) { return ! r.proc().playing.load() && r.proc().playPosition.load() == 0.0; } },
        { "loop off", mgui::ControlId::loop, [] (EditorRig& r) { r.proc().looping = true; },
          [] (EditorRig& r) { return ! r.proc().looping.load(); } },
        { "loop on", mgui::ControlId::loop, [] (EditorRig& r) { r.proc().looping = false; },
          [] (EditorRig& r) { return r.proc().looping.load(); } },
        { "audio", mgui::ControlId::listenAudio, nothing, listenIs (0) },
        { "midi", mgui::ControlId::listenMidi, [] (EditorRig& r) { r.proc().listenMode = 2; }, listenIs (1) },
        { "mezcla", mgui::ControlId::listenMix, nothing, listenIs (2) },
        { "zoom in", mgui::ControlId::zoomIn, nothing,
          [] (EditorRig& r) { return std::abs (r.content().viewLength - 4.0 * 2.0 / 3.0) < 1e-9; } },
        { "zoom out", mgui::ControlId::zoomOut, [] (EditorRig& r) { r.content().zoomBy (2.0 / 3.0); },
          [] (EditorRig& r) { return std::abs (r.content().viewLength - 4.0) < 1e-9; } },
        { "plasma", mgui::ControlId::theme0, [] (EditorRig& r) { r.content().setTheme (2); }, themeIs (0) },
        { "oro", mgui::ControlId::theme1, nothing, themeIs (1) },
        { "cromo", mgui::ControlId::theme2, nothing, themeIs (2) },
        { "abrir opens the dialog", mgui::ControlId::open, nothing,
          [] (EditorRig& r) { return r.content().fileChooser != nullptr && mgtest::openFileBrowser() != nullptr; } },
        { "the settings button opens its menu", mgui::ControlId::settings, nothing,
          [] (EditorRig&) { return mgtest::closeMenus(); } },
        { "samples opens the recent menu", mgui::ControlId::samples, nothing,
          [] (EditorRig&) { return mgtest::closeMenus(); } },
        { "the MIDI card without notes opens nothing", mgui::ControlId::midiCard, nothing,
          [] (EditorRig&) { return ! mgtest::closeMenus(); } },
        { "the MIDI card with notes opens its menu", mgui::ControlId::midiCard,
          [] (EditorRig& r) { r.installNotes ({ note (60, 0.5, 1.0) }, 120.0, true); r.tick(); },
          [] (EditorRig&) { return mgtest::closeMenus(); } },
    };

    for (float scale : mgtest::uiTestScales)
    {
        for (const auto& c : cases)
        {
            EditorRig rig (scale);
            rig.loadTone (4.0);
            rig.tick();
            c.before (rig);
            rig.click (centreOf (c.id));
            // Must come before the clean-up below: the menu checks learn from closeMenus whether a
            // menu was open, and the dialog check needs the chooser still in place.
            EXPECT_TRUE (c.check (rig)) << c.name << " at " << scale;
            // Dialogs and menus must not reach into the next case. Their closing is partly handled
            // by messages, so the queue is run for a moment while this rig still exists.
            rig.content().fileChooser.reset();
            mgtest::closeMenus();
            mgtest::pumpMessages (10);
        }
    }
}

TEST (PointerInput, PlayAndStopWithoutASample)
{
    EditorRig rig;
    // A position other than 0 tells the two buttons apart: without a sample play leaves it at 3.0,
    // while stop still rewinds.
    rig.proc().playPosition = 3.0;
    rig.click (playPoint);
    EXPECT_FALSE (rig.proc().playing.load());
    EXPECT_EQ (rig.proc().playPosition.load(), 3.0);
    rig.click (stopPoint);
    EXPECT_EQ (rig.proc().playPosition.load(), 0.0);
}

TEST (PointerInput, KnobDragsMoveTheirParameterWithinOneHostGesture)
{
    // rise is the upward travel in design units, and expected is the normalised value reached from
    // a start of 0.2.
    struct Case
    {
        float rise;
        bool shift;
        float expected;
    };
    // 0.2 + 100/200 is 0.7, and with shift 0.2 + 0.12 is 0.32. 400 units up and 300 down would
    // leave the range and end at its bounds.
    const Case cases[] = { { 100.0f, false, 0.7f }, { 100.0f, true, 0.32f }, { 400.0f, false, 1.0f }, { -300.0f, false, 0.0f } };

    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        GestureCounter gestures (rig.proc());
        for (const auto& c : cases)
        {
            for (int knob : { 0, 3 }) // the two percentage knobs: 0.7 and 0.32 are legal values
            {
                setValue (rig.proc(), knobIds[knob], 0.2f);
                const int beginsBefore = gestures.begins;
                const auto from = knobCentres[knob];
                const auto mods = c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();

                // The gesture opens on the press, before any movement, so the host knows of the
                // touch ahead of the first change of value.
                rig.press (from, mods);
                EXPECT_EQ (gestures.open, 1);
                // The drag is made in four moves, so that a gesture opened per move would show up
                // in the counts. Screen y grows downwards, so a rise is subtracted.
                for (int i = 1; i <= 4; ++i)
                    rig.dragTo (from - juce::Point<float> (0.0f, c.rise * (float) i / 4.0f), mods);
                EXPECT_EQ (gestures.open, 1) << "the gesture stays open while dragging";
                EXPECT_NEAR (valueOf (rig.proc(), knobIds[knob]), c.expected, 1e-4f) << knobIds[knob] << " " << c.rise << " at " << scale;
                rig.release (from - juce::Point<float> (0.0f, c.rise), mods);

                // Counted from beginsBefore because the counter runs on across all cases and both
                // knobs.
                EXPECT_EQ (gestures.begins - beginsBefore, 1);
                EXPECT_EQ (gestures.open, 0);
                EXPECT_EQ (rig.content().gestureKnob, -1);
            }
        }
    }
}

TEST (PointerInput, ChoiceAndIntegerKnobsStepAsTheirValuesPass)
{
    EditorRig rig;
    setValue (rig.proc(), "quant", 0.0f);
    // 70 / 200 is 0.35. The four choices sit at 0, 1/3, 2/3 and 1, so the nearest is choice 1.
    rig.drag (knobCentres[1], knobCentres[1] - juce::Point<float> (0.0f, 70.0f)); // 0.35 of the range
    EXPECT_EQ (rig.proc().parameters.getRawParameterValue ("quant")->load(), 1.0f);

    setValue (rig.proc(), "minnote", 0.0f);
    // 100 / 200 is half the range, and 24 + 48 / 2 is 48. The raw value compared below is in the
    // parameter's own units.
    rig.drag (knobCentres[2], knobCentres[2] - juce::Point<float> (0.0f, 100.0f)); // half of 24..72
    EXPECT_EQ (rig.proc().parameters.getRawParameterValue ("minnote")->load(), 48.0f);
}

TEST (PointerInput, AnOpenKnobGestureEndsWhenTheEditorCloses)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        GestureCounter gestures (rig.proc());
        rig.press (knobCentres[0]);
        rig.dragTo (knobCentres[0] - juce::Point<float> (0.0f, 30.0f));
        ASSERT_EQ (gestures.open, 1);
        // No mouse release will reach the closing editor, so it has to end the gesture itself;
        // otherwise the host would be left with a begin that has no end.
        rig.closeEditor();
        EXPECT_EQ (gestures.open, 0) << scale;
        EXPECT_EQ (gestures.ends, 1);

        // The mouse is still held as far as JUCE knows; let go of it in a new editor.
        rig.openEditor();
        // This release belongs to a press the new editor did not get. It must neither begin a
        // gesture nor end one again, which would take open to -1.
        rig.release (knobCentres[0]);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.open, 0);
    }
}

TEST (PointerInput, KnobWheelAndDoubleClickMakeGesturesOfTheirOwn)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        GestureCounter gestures (rig.proc());

        setValue (rig.proc(), "sens", 0.2f);
        rig.wheel (knobCentres[0], x11Notch);
        // 0.2 plus about 0.0117 is 0.2117, which the parameter snaps to 0.21. The two notches down
        // then go through 0.20 to 0.19.
        EXPECT_NEAR (valueOf (rig.proc(), "sens"), 0.21f, 1e-4f);
        rig.wheel (knobCentres[0], -x11Notch);
        rig.wheel (knobCentres[0], -x11Notch);
        EXPECT_NEAR (valueOf (rig.proc(), "sens"), 0.19f, 1e-4f);
        // One gesture for each of the three notches, each closed again before the next.
        EXPECT_EQ (gestures.begins, 3);
        EXPECT_EQ (gestures.open, 0);

        // The quantise knob has four values: each notch is one of them.
        setValue (rig.proc(), "quant", 0.0f);
        rig.wheel (knobCentres[1], x11Notch);
        EXPECT_EQ (rig.proc().parameters.getRawParameterValue ("quant")->load(), 1.0f) << scale;
        rig.wheel (knobCentres[1], x11Notch);
        EXPECT_EQ (rig.proc().parameters.getRawParameterValue ("quant")->load(), 2.0f);

        // Two clicks (a gesture each), then the reset to the default in a third.
        setValue (rig.proc(), "human", 0.9f);
        const int before = gestures.begins;
        rig.doubleClick (knobCentres[3]);
        EXPECT_NEAR (valueOf (rig.proc(), "human"), 0.3f, 1e-4f);
        EXPECT_EQ (gestures.begins - before, 3);
        EXPECT_EQ (gestures.open, 0);
    }
}

TEST (PointerInput, TempoBoxDragWheelAndDoubleClick)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        // The drags below count on this start, and each later one starts from the tempo the one
        // before it left.
        ASSERT_EQ (rig.proc().getEffectiveBpm(), 120.0);

        rig.drag (bpmPoint, bpmPoint - juce::Point<float> (0.0f, 8.0f));
        EXPECT_EQ (rig.proc().bpmOverride.load(), 122.0) << scale;
        // From 122, 1000 units would add 250 BPM; the tempo stops at 240. The drag down from there
        // would give -10 and stops at 40.
        rig.drag (bpmPoint, bpmPoint - juce::Point<float> (0.0f, 1000.0f));
        EXPECT_EQ (rig.proc().bpmOverride.load(), 240.0);
        rig.drag (bpmPoint, bpmPoint + juce::Point<float> (0.0f, 1000.0f));
        EXPECT_EQ (rig.proc().bpmOverride.load(), 40.0);

        rig.wheel (bpmPoint, x11Notch);
        EXPECT_EQ (rig.proc().bpmOverride.load(), 41.0);

        // Back to the detected tempo: 120 without an analysis, the result's clamped with one.
        rig.doubleClick (bpmPoint);
        EXPECT_EQ (rig.proc().bpmOverride.load(), 120.0);
        EXPECT_TRUE (statusIs (rig.content(), "BPM detectado"));

        rig.loadTone();
        rig.installNotes ({ note (60, 0.5, 1.0) }, 250.0, true);
        rig.tick();
        // Sets a tempo unlike the detected one, so the double-click has something to reset. The
        // analysis says 250, which comes back as 240.
        rig.proc().bpmOverride = 90.0;
        rig.doubleClick (bpmPoint);
        EXPECT_EQ (rig.proc().bpmOverride.load(), 240.0) << scale;
    }
}

TEST (PointerInput, TimelinePressAndDragSeekWithinTheSample)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        rig.press ({ 670.0f, timelineY.y });
        rig.release ({ 670.0f, timelineY.y });
        EXPECT_EQ (rig.proc().playPosition.load(), 0.0) << "no sample: nothing to seek";

        rig.loadTone (4.0);
        rig.tick();
        // The positions below assume the whole 4 s sample is in view, from x 100 to x 1240.
        ASSERT_DOUBLE_EQ (rig.content().viewLength, 4.0);
        rig.proc().playing = true;

        // x 670 is halfway between 100 and 1240, so it stands for 2 s of 4.
        rig.press ({ 670.0f, timelineY.y });
        EXPECT_NEAR (rig.proc().playPosition.load(), 2.0, 1e-6) << scale;
        // The drag has left the timeline's range on the left, and it goes on seeking, held at the
        // sample's start.
        rig.dragTo ({ 20.0f, timelineY.y });
        EXPECT_EQ (rig.proc().playPosition.load(), 0.0);
        // With the view moved to 1 s, x 1500 would stand for about 5.9 s; the position stops at
        // the sample's end, 4 s.
        rig.content().viewStart = 1.0;
        rig.dragTo ({ 1500.0f, timelineY.y });
        EXPECT_DOUBLE_EQ (rig.proc().playPosition.load(), 4.0);
        rig.release ({ 1500.0f, timelineY.y });
        EXPECT_TRUE (rig.proc().playing.load()) << "seeking leaves playback as it was";
    }
}

TEST (PointerInput, WheelZoomsWithCtrlAndScrollsWithout)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        rig.loadTone (8.0);
        rig.tick();
        auto& c = rig.content();
        ASSERT_DOUBLE_EQ (c.viewLength, 8.0);
        const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

        rig.wheel ({ 600.0f, timelineY.y }, x11Notch, ctrl);
        // 8 * 0.8 is 6.4, and the notch the other way multiplies by 1.25, back to 8.
        EXPECT_NEAR (c.viewLength, 6.4, 1e-9) << scale;
        rig.wheel ({ 600.0f, 500.0f }, -x11Notch, ctrl); // over the roll too
        EXPECT_NEAR (c.viewLength, 8.0, 1e-9);
        rig.wheel ({ 600.0f, 500.0f }, x11Notch, ctrl);
        // The last argument is the horizontal delta. The vertical one is 0, which the zoom rule
        // takes as outwards, so the length returns from 6.4 to 8.
        rig.wheel ({ 600.0f, 500.0f }, 0.0f, ctrl, 0.4f); // horizontal only: out
        EXPECT_NEAR (c.viewLength, 8.0, 1e-9);

        c.zoomBy (0.5);
        // Zooming may move the start as well, so it is set back to 0 to give the scroll below a
        // known origin.
        c.viewStart = 0.0;
        const double length = c.viewLength;
        rig.wheel ({ 600.0f, timelineY.y }, -x11Notch);
        EXPECT_NEAR (c.viewStart, x11Notch * length * 0.25, 1e-9) << scale;
        // Far more notches than the way needs, so the view must come to rest at its limit: the
        // sample's 8 s less half a view. The loop after it does the same towards 0.
        for (int i = 0; i < 200; ++i)
            rig.wheel ({ 600.0f, 500.0f }, -x11Notch);
        EXPECT_NEAR (c.viewStart, 8.0 - length * 0.5, 1e-9);
        for (int i = 0; i < 200; ++i)
            rig.wheel ({ 600.0f, 500.0f }, x11Notch);
        EXPECT_EQ (c.viewStart, 0.0);

        // Over anything else the wheel does nothing.
        rig.wheel (playPoint, -x11Notch, ctrl);
        EXPECT_EQ (c.viewStart, 0.0);
        EXPECT_EQ (c.viewLength, length);
    }
}

TEST (PointerInput, HoverAndCursors)
{
    // id is the control expected under the pointer, or -1 where there is none.
    struct Case
    {
        juce::Point<float> at;
        int id;
        juce::MouseCursor::StandardCursorType cursor;
    };
    const Case cases[] = {
        { bpmPoint, mgui::ControlId::bpmBox, juce::MouseCursor::UpDownResizeCursor },
        { { 20.0f, 20.0f }, -1, juce::MouseCursor::NormalCursor },
        { playPoint, mgui::ControlId::play, juce::MouseCursor::PointingHandCursor },
        { knobCentres[2], mgui::ControlId::knobMinNote, juce::MouseCursor::PointingHandCursor },
        { { 600.0f, timelineY.y }, mgui::ControlId::timeline, juce::MouseCursor::PointingHandCursor },
        { decodePoint, mgui::ControlId::decode, juce::MouseCursor::PointingHandCursor },
        { { 600.0f, 500.0f }, mgui::ControlId::pianoRoll, juce::MouseCursor::NormalCursor }, // before any reveal
    };
    for (float scale : mgtest::uiTestScales)
    {
        // No notes are loaded, which the roll's normal cursor in the last case depends on.
        EditorRig rig (scale);
        for (const auto& c : cases)
        {
            rig.move (c.at);
            EXPECT_EQ (rig.content().hoverId, c.id) << scale;
            EXPECT_TRUE (rig.content().getMouseCursor() == juce::MouseCursor (c.cursor)) << c.id << " at " << scale;
        }
        rig.move ({ 1700.0f, 1100.0f }); // off the window
        EXPECT_EQ (rig.content().hoverId, -1);
    }
}

TEST (PointerInput, DecodeRule)
{
    // Lets the test decide when an analysis may finish: it waits while release is false, and
    // entered counts the analyses begun. Declared outside the loop, it outlives every rig that
    // uses it.
    mgtest::HeldAnalysisScope held;
    for (float scale : mgtest::uiTestScales)
    {
        // The pass before left release true, so it is set back before this rig can start an
        // analysis.
        held.state.release = false;
        EditorRig rig (scale);
        rig.click (decodePoint);
        EXPECT_TRUE (statusIs (rig.content(), "Primero carga un sample (ABRIR o arrastralo)")) << scale;
        EXPECT_FALSE (rig.proc().analysing.load());

        rig.loadTone();
        rig.tick();
        // The count runs on across the scales, so the test compares with its value from before the
        // click.
        const int entered = held.state.entered.load();
        rig.click (decodePoint);
        ASSERT_TRUE (rig.proc().analysing.load()) << scale;
        // Being marked as analysing is not enough here: the analysis must have been entered, so
        // that the next click surely falls in the middle of it.
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return held.state.entered.load() == entered + 1; }));

        // Refused while analysing.
        const int generation = rig.proc().generation.load();
        rig.click (decodePoint);
        held.state.release = true;
        // Waits for a new generation as well as the end of the analysis, so the result has been
        // taken in before the test goes on.
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return ! rig.proc().analysing.load() && rig.proc().generation.load() > generation; }));
        EXPECT_EQ (held.state.entered.load(), entered + 1) << "the click during the analysis started nothing";

        // Refused during the reveal, taken once it is done.
        rig.tick();
        // A clock of 0 or more with revealDone still false is what marks a running reveal.
        ASSERT_TRUE (rig.content().revealClock >= 0.0 && ! rig.content().revealDone);
        rig.click (decodePoint);
        EXPECT_FALSE (rig.proc().analysing.load());
        rig.tick (300);
        ASSERT_TRUE (rig.content().revealDone);
        // Held again before the click, or the analysis could be over before the check that it is
        // running.
        held.state.release = false;
        rig.click (decodePoint);
        EXPECT_TRUE (rig.proc().analysing.load());
        // An accepted decode sets the reveal back at once, before any result: the clock returns to
        // -1 and the earlier notes are dropped.
        EXPECT_EQ (rig.content().revealClock, -1.0);
        EXPECT_FALSE (rig.content().revealDone);
        EXPECT_TRUE (rig.content().revealNotes.empty());
        // Lets the analysis finish and waits for it, so none is left held when the rig is
        // destroyed.
        held.state.release = true;
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return ! rig.proc().analysing.load(); }));
    }
}

TEST (PointerInput, ADecodeClickIsRevealedEvenAfterARestoreEndedWithoutAnEditor)
{
    mgtest::HeldAnalysisScope held;
    // Nothing is held in this test: the analysis runs straight through.
    held.state.release = true;
    EditorRig rig (1.0f);
    rig.loadTone();
    rig.tick();
    rig.proc().restoredDecode = true; // what a restore's analysis leaves when no editor saw it

    const int generation = rig.proc().generation.load();
    rig.click (decodePoint);
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return ! rig.proc().analysing.load() && rig.proc().generation.load() > generation; }));
    rig.tick();
    // The click must win over the flag left behind. The reveal has to run from its beginning, so
    // after one tick its clock lies between 0 and 1 instead of the notes standing there finished.
    EXPECT_FALSE (rig.content().revealDone);
    EXPECT_GE (rig.content().revealClock, 0.0);
    EXPECT_LT (rig.content().revealClock, 1.0);
}

TEST (PointerInput, DecodingAgainKeepsTheEditsOneUndoAway)
{
    mgtest::HeldAnalysisScope held;
    held.state.release = true;
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        rig.showNotes ({ note (60, 0.5, 1.0), note (64, 1.0, 2.0) });
        // A single note that differs from both shown notes, so the edit cannot be mistaken for a
        // decoded result.
        const std::vector<mg::Note> edited { note (67, 0.25, 0.75, 0.8f, 1.0f) };
        rig.proc().commitEdit (edited);
        rig.tick();
        ASSERT_TRUE (rig.proc().hasEdits());

        const int generation = rig.proc().generation.load();
        rig.click (decodePoint);
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return ! rig.proc().analysing.load() && rig.proc().generation.load() > generation; }));
        rig.tick (300);
        ASSERT_TRUE (rig.content().revealDone);
        // The new decode replaces the edit in the processor and on screen; the undo below must
        // bring it back in both.
        EXPECT_FALSE (rig.proc().hasEdits());
        EXPECT_FALSE (mgtest::sameNotes (rig.content().notes, edited));

        // One Ctrl+Z, sent as a key press so that the editor's own key handling is tested too.
        EXPECT_TRUE (rig.key (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
        ASSERT_TRUE (rig.proc().hasEdits()) << scale;
        // Compares what the processor builds as well as what the content shows, since either could
        // lag behind the other.
        EXPECT_TRUE (mgtest::sameNotes (rig.proc().buildNotes(), edited));
        EXPECT_TRUE (mgtest::sameNotes (rig.content().notes, edited));
    }
}

TEST (PointerInput, CleanToggleAndItsStatusTexts)
{
    for (float scale : mgtest::uiTestScales)
    {
        EditorRig rig (scale);
        // Points at the parameter's live value, so each load after a click reads the current
        // state.
        auto* raw = rig.proc().parameters.getRawParameterValue ("clean");
        // The toggle must start on: the two clicks below expect the off text first, then the on
        // text.
        ASSERT_GT (raw->load(), 0.5f);

        rig.click (cleanPoint);
        EXPECT_LT (raw->load(), 0.5f);
        EXPECT_TRUE (statusIs (rig.content(), "LIMPIAR apagado: todas las notas que encontró la IA")) << scale;
        rig.click (cleanPoint);
        EXPECT_GT (raw->load(), 0.5f);
        EXPECT_TRUE (statusIs (rig.content(), "LIMPIAR encendido: quita armónicos y golpecitos sueltos"));
    }
}

} // namespace
