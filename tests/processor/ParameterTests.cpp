// The seven parameters as a host sees them, their value texts and setting them from code.
#include "ProcessorTestSupport.h"
#include "TestNotes.h"
#include "processor/MelograProcessor.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
TEST (Parameters, HostSeesSevenParametersInOrderWithDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        // Null skips the text check in the loop. Those two defaults are checked as raw values
        // after it.
        const char* defaultText;
    };
    // The order matters: entry i is compared with the processor's parameter i.
    const Expected expected[] = {
        { "mode", "Modo", "Poli" },
        { "sens", "Sensibilidad", "55 %" },
        { "quant", "Cuantizar", "1/16" },
        { "minnote", "Nota minima", "E1" },
        { "human", "Humano", "30 %" },
        { "clean", "Limpiar", nullptr },
        { "prev", "Volumen vista previa", nullptr },
    };

    MelograProcessor p;
    const auto& params = p.getParameters();
    // Stops the test on a wrong count, since the loop indexes both lists up to 6.
    ASSERT_EQ (params.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), expected[i].id);
        EXPECT_EQ (param->getName (100), expected[i].name);
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_TRUE (param->getLabel().isEmpty());
        if (expected[i].defaultText != nullptr)
        {
            EXPECT_EQ (param->getCurrentValueAsText(), expected[i].defaultText) << expected[i].id;
        }
    }

    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("prev")->load(), -6.0f);
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("clean")->load(), 1.0f);
    // 28 is the same default that reads "E1" in the table above.
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("minnote")->load(), 28.0f);
}

TEST (Parameters, ChoiceNamesAndRanges)
{
    MelograProcessor p;
    // The registered parameter is a wrapper, so the choice list has to be fetched from the
    // parameter inside it. If either cast fails the result is an empty array, which makes the
    // comparison fail instead of dereferencing null.
    const auto choicesOf = [&p] (const char* id) {
        const auto* held = dynamic_cast<const mg::FiniteParameter*> (p.parameters.getParameter (id));
        const auto* choice = held != nullptr ? dynamic_cast<const juce::AudioParameterChoice*> (&held->getInner()) : nullptr;
        return choice != nullptr ? choice->choices : juce::StringArray();
    };
    // The position in the list is the value that setParameterValue takes: 0 is "Mono" and 3 is
    // "Bajo".
    EXPECT_EQ (choicesOf ("mode"), juce::StringArray ({ "Mono", "Poli", "Acordes", "Bajo" }));
    EXPECT_EQ (choicesOf ("quant"), juce::StringArray ({ "Libre", "1/8", "1/16", "1/32" }));
    // What a host lists.
    EXPECT_EQ (p.parameters.getParameter ("mode")->getAllValueStrings(), choicesOf ("mode"));
    EXPECT_EQ (p.parameters.getParameter ("quant")->getNumSteps(), 4);
    EXPECT_TRUE (p.parameters.getParameter ("clean")->isBoolean());
    EXPECT_EQ (p.parameters.getParameter ("clean")->getCurrentValueAsText(), "On");
    EXPECT_EQ (p.parameters.getParameter ("prev")->getCurrentValueAsText(), "-6.0");
    // Both ends count: 72 - 24 + 1 = 49 whole notes.
    EXPECT_EQ (p.parameters.getParameter ("minnote")->getNumSteps(), 49);

    const auto prev = p.parameters.getParameter ("prev")->getNormalisableRange();
    EXPECT_FLOAT_EQ (prev.start, -30.0f);
    EXPECT_FLOAT_EQ (prev.end, 6.0f);
    EXPECT_FLOAT_EQ (prev.interval, 0.1f);
    const auto minnote = p.parameters.getParameter ("minnote")->getNormalisableRange();
    EXPECT_FLOAT_EQ (minnote.start, 24.0f);
    EXPECT_FLOAT_EQ (minnote.end, 72.0f);
}

TEST (Parameters, PercentTextTruncatesTowardZero)
{
    // The fraction is cut and not rounded, so 99.9 gives 99, and -0.5 gives "0 %" without a minus
    // sign. Values beyond the int range stop at its limits, and NaN of either sign reads as 0.
    const std::pair<float, const char*> cases[] = {
        { 55.0f, "55 %" },
        { 99.9f, "99 %" },
        { 0.0f, "0 %" },
        { 100.0f, "100 %" },
        { 0.99f, "0 %" },
        { -0.5f, "0 %" },
        { -1.5f, "-1 %" },
        // Converting these to int would be undefined.
        { std::numeric_limits<float>::quiet_NaN(), "0 %" },
        { -std::numeric_limits<float>::quiet_NaN(), "0 %" },
        { std::numeric_limits<float>::infinity(), "2147483647 %" },
        { -std::numeric_limits<float>::infinity(), "-2147483648 %" },
        { 1.0e20f, "2147483647 %" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (mg::percentText (value, 2), text) << value;
}

TEST (Parameters, NoteNameTextTable)
{
    // The octave is the number divided by 12, less one, and the remainder picks the name. 60 gives
    // 5 - 1 = 4 with remainder 0, so C4; 35 gives 2 - 1 = 1 with remainder 11, so B1.
    const std::pair<int, const char*> cases[] = {
        { 28, "E1" },
        { 24, "C1" },
        { 60, "C4" },
        { 72, "C5" },
        { 61, "C#4" },
        { 35, "B1" },
        { 0, "C-1" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (mg::noteNameText (value, 1), text) << value;
}

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int gestures = 0;
    void parameterValueChanged (int, float) override {}
    // A gesture reports both its start and its end. Only starts are counted, so one complete
    // gesture adds one.
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? 1 : 0; }
};

TEST (Parameters, SetParameterValueSnapsClampsAndMakesOneGesture)
{
    struct Case
    {
        const char* id;
        float value;
        float stored;
    };
    // Values are in the parameter's own units, not normalised. 55.4 snaps to the whole step 55 and
    // -3.04 to the 0.1 step -3.0, while 12 is clamped to the top of prev and 10 to the bottom of
    // minnote. Mode 7 ends at the last index, 3.
    const Case cases[] = {
        { "sens", 55.4f, 55.0f },
        { "prev", 12.0f, 6.0f },
        { "prev", -3.04f, -3.0f },
        { "mode", 3.0f, 3.0f },
        { "mode", 7.0f, 3.0f },
        { "clean", 0.0f, 0.0f },
        { "minnote", 10.0f, 24.0f },
        { "human", -5.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so every one starts from the defaults and its own count
        // of zero.
        MelograProcessor p;
        GestureCounter counter;
        // Listens to every parameter, so a gesture on the wrong one would raise the count as well.
        for (auto* param : p.getParameters())
            param->addListener (&counter);

        p.setParameterValue (c.id, c.value);
        // The tolerance allows for float rounding on the way through the normalised range.
        EXPECT_NEAR (p.parameters.getRawParameterValue (c.id)->load(), c.stored, 1.0e-4f) << c.id << " " << c.value;
        EXPECT_EQ (counter.gestures, 1) << c.id;

        // The counter is declared after the processor and so is destroyed first. It has to be
        // unregistered before that, or the parameters would keep a dangling pointer.
        for (auto* param : p.getParameters())
            param->removeListener (&counter);
    }
}

TEST (Parameters, UnknownIdChangesNothing)
{
    MelograProcessor p;
    GestureCounter counter;
    for (auto* param : p.getParameters())
        param->addListener (&counter);

    // Comparing the whole state as XML covers every parameter, not just one that might have been
    // picked by mistake.
    const auto before = p.parameters.copyState().toXmlString();
    p.setParameterValue ("nothing", 1.0f);
    EXPECT_EQ (p.parameters.copyState().toXmlString(), before);
    EXPECT_EQ (counter.gestures, 0);

    for (auto* param : p.getParameters())
        param->removeListener (&counter);
}

// A state's parameter values, as the next save writes them.
std::vector<double> savedParameterValues (MelograProcessor& p)
{
    std::vector<double> values;
    for (const auto& child : p.parameters.copyState())
        if (child.hasProperty ("value"))
            values.push_back ((double) child["value"]);
    return values;
}

TEST (Parameters, NonFiniteValuesNeverReachAParameterTheTextsOrTheNotes)
{
    // A host's NaN through JUCE's VST3 wrapper (setValueNotifyingHost, or setValue followed by
    // the listeners' call with the same value) was stored: the notes became NaN and the host
    // showed "-2147483648 %".
    using Setter = std::function<void (MelograProcessor&, juce::RangedAudioParameter&, float)>;
    // Each way is one route by which a value can reach a parameter. All three are run with every
    // non-finite value on every parameter.
    const std::pair<const char*, Setter> ways[] = {
        { "setParameterValue", [] (MelograProcessor& p, juce::RangedAudioParameter& param, float v) { p.setParameterValue (param.paramID, v); } },
        { "setValue and the listeners", [] (MelograProcessor&, juce::RangedAudioParameter& param, float v) {
             // setValue alone does not tell the listeners, so the next line passes them the same
             // raw value, as a separate step.
             static_cast<juce::AudioProcessorParameter&> (param).setValue (v);
             param.sendValueChangedMessageToListeners (v);
         } },
        { "setValueNotifyingHost", [] (MelograProcessor&, juce::RangedAudioParameter& param, float v) { param.setValueNotifyingHost (v); } },
    };
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

    // One processor serves the whole test, so parameters handled earlier stay at the low end of
    // their range while later ones are tried.
    MelograProcessor p;
    mgtest::installResult (p, [] {
        mg::Result r;
        r.notes = { mgtest::note (60, 0.5, 1.0, 0.8f), mgtest::note (64, 1.0, 1.5, 0.6f) };
        r.bpm = 120.0;
        r.valid = true;
        return r;
    }());

    for (auto* param : p.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (param);
        // A value other than the default, so that a reset to the default shows too.
        ranged.setValueNotifyingHost (0.0f);
        // Everything is recorded after the move to 0 and must stay exactly so. A non-finite value
        // is ignored, not clamped: positive infinity must not push the parameter to its maximum.
        const auto value = ranged.getValue();
        const auto raw = p.parameters.getRawParameterValue (ranged.paramID)->load();
        const auto text = ranged.getCurrentValueAsText();
        const auto settings = p.getNoteSettings();
        const auto saved = savedParameterValues (p);

        for (const auto& [way, set] : ways)
            for (const auto v : nonFinite)
            {
                const auto what = ranged.paramID + " " + juce::String (v) + " through " + way;
                set (p, ranged, v);
                EXPECT_EQ (ranged.getValue(), value) << what;
                EXPECT_EQ (p.parameters.getRawParameterValue (ranged.paramID)->load(), raw) << what;
                EXPECT_EQ (ranged.getCurrentValueAsText(), text) << what;
                // The text a host asks for, for the value it holds itself.
                EXPECT_EQ (ranged.getText (v, 100), text) << what;
                EXPECT_TRUE (p.getNoteSettings() == settings) << what;
                EXPECT_EQ (savedParameterValues (p), saved) << what;

                // Publishes again after each attempt, so that the notes checked below come after
                // the bad value was offered.
                p.publishNotes();
                const auto published = mgtest::publishedOf (p);
                ASSERT_NE (published, nullptr);
                // Without this an empty list would pass the loop below without checking a single
                // note.
                EXPECT_FALSE (published->empty()) << what;
                for (const auto& n : *published)
                    EXPECT_TRUE (std::isfinite (n.start) && std::isfinite (n.end) && std::isfinite (n.velocity)) << what;
            }
    }
}

TEST (Parameters, TextsReadBackAsTheirValues)
{
    MelograProcessor p;
    // getValueForText returns a normalised value: -30 is the start of the range, hence 0.
    EXPECT_NEAR (p.parameters.getParameter ("prev")->getValueForText ("-30"), 0.0f, 1.0e-6f);
    // "Bajo" is index 3 of 0 to 3, so its normalised value is 3 / 3 = 1.
    EXPECT_EQ (p.parameters.getParameter ("mode")->getValueForText ("Bajo"), 1.0f);
}
} // namespace
