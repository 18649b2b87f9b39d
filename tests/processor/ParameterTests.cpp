// The seven parameters as a host sees them, their value texts and setting them from code.
#include "processor/MelograProcessor.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

namespace
{
TEST (Parameters, HostSeesSevenParametersInOrderWithDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* defaultText;
    };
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
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("minnote")->load(), 28.0f);
}

TEST (Parameters, ChoiceNamesAndRanges)
{
    MelograProcessor p;
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("mode"));
    auto* quant = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter ("quant"));
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (quant, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Mono", "Poli", "Acordes", "Bajo" }));
    EXPECT_EQ (quant->choices, juce::StringArray ({ "Libre", "1/8", "1/16", "1/32" }));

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
    const std::pair<float, const char*> cases[] = {
        { 55.0f, "55 %" }, { 99.9f, "99 %" }, { 0.0f, "0 %" }, { 100.0f, "100 %" }, { 0.99f, "0 %" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (mg::percentText (value, 2), text) << value;
}

TEST (Parameters, NoteNameTextTable)
{
    const std::pair<int, const char*> cases[] = {
        { 28, "E1" }, { 24, "C1" }, { 60, "C4" }, { 72, "C5" }, { 61, "C#4" }, { 35, "B1" }, { 0, "C-1" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (mg::noteNameText (value, 1), text) << value;
}

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int gestures = 0;
    void parameterValueChanged (int, float) override {}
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
    const Case cases[] = {
        { "sens", 55.4f, 55.0f }, { "prev", 12.0f, 6.0f }, { "prev", -3.04f, -3.0f }, { "mode", 3.0f, 3.0f },
        { "mode", 7.0f, 3.0f },   { "clean", 0.0f, 0.0f }, { "minnote", 10.0f, 24.0f }, { "human", -5.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        MelograProcessor p;
        GestureCounter counter;
        for (auto* param : p.getParameters())
            param->addListener (&counter);

        p.setParameterValue (c.id, c.value);
        EXPECT_NEAR (p.parameters.getRawParameterValue (c.id)->load(), c.stored, 1.0e-4f) << c.id << " " << c.value;
        EXPECT_EQ (counter.gestures, 1) << c.id;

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

    const auto before = p.parameters.copyState().toXmlString();
    p.setParameterValue ("nothing", 1.0f);
    EXPECT_EQ (p.parameters.copyState().toXmlString(), before);
    EXPECT_EQ (counter.gestures, 0);

    for (auto* param : p.getParameters())
        param->removeListener (&counter);
}
} // namespace
