// Values that are not numbers, sent to each of the plug-in's parameters by a host through
// JUCE's VST3 hosting: the plug-in's texts and its state stay those of finite values.
#include "HostState.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using mgtest::HostedPlugin;
using mgtest::HostState;

// The processor's own parameter values, as the plug-in saves them.
juce::StringArray savedValues (juce::AudioPluginInstance& plugin)
{
    juce::StringArray values;
    const auto xml = HostState::from (plugin).processorXml();
    if (xml == nullptr)
        return values;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        values.add (child->getStringAttribute ("id") + "=" + child->getStringAttribute ("value"));
    return values;
}

bool allFinite (const juce::StringArray& values)
{
    for (const auto& v : values)
        if (! std::isfinite (v.fromFirstOccurrenceOf ("=", false, false).getDoubleValue()))
            return false;
    return true;
}

TEST (Vst3ParameterValues, NonFiniteValuesLeaveTheTextsAndTheStateFinite)
{
    // The value goes to the plug-in's edit controller at once (set on the message thread)
    // and to its processor with the next block. Before, the plug-in stored NaN: the host
    // showed "-2147483648 %", and every note built from it became NaN. JUCE's hosting keeps
    // the NaN in its own copy of the value (getValue); the plug-in's text for it is that of
    // the value it kept. JUCE's VST3 wrapper clamps an infinite value to 0 or 1 itself.
    HostedPlugin hosted;
    auto& plugin = hosted.get();
    plugin.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;

    const auto& params = plugin.getParameters();
    ASSERT_GE (params.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        auto* param = params[i];
        const auto name = param->getName (100);
        const auto values = savedValues (plugin);
        ASSERT_EQ (values.size(), 7) << values.joinIntoString (" ");

        struct Case
        {
            float value;
            juce::String text;
        };
        const Case cases[] = { { std::numeric_limits<float>::quiet_NaN(), param->getText (param->getValue(), 100) },
                               { std::numeric_limits<float>::infinity(), param->getText (1.0f, 100) },
                               { -std::numeric_limits<float>::infinity(), param->getText (0.0f, 100) } };
        for (const auto& c : cases)
        {
            param->setValue (c.value);
            audio.clear();
            plugin.processBlock (audio, midi);

            const auto what = name + " " + juce::String (c.value);
            EXPECT_EQ (param->getText (c.value, 100), c.text) << what;
            const auto saved = savedValues (plugin);
            EXPECT_TRUE (allFinite (saved)) << what << ": " << saved.joinIntoString (" ");
            if (std::isnan (c.value))
            {
                EXPECT_EQ (saved, values) << what;
            }
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                for (int s = 0; s < audio.getNumSamples(); ++s)
                    ASSERT_TRUE (std::isfinite (audio.getSample (ch, s))) << what;
        }
    }
    plugin.releaseResources();
}
} // namespace
