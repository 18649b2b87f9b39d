// The plug-in as a VST3 host sees it: loaded from the built module through JUCE's VST3
// hosting, headless.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using mgtest::HostedPlugin;

// The description is read without creating an instance in the test itself. The optional is
// asserted first because every later check dereferences it, so a bundle that yields no plug-in
// stops here with its path in the message.
TEST (Vst3Host, ModuleDescribesThePlugin)
{
    const auto description = HostedPlugin::describe();
    ASSERT_TRUE (description.has_value()) << "no plug-in found in " << MELOGRA_VST3_BUNDLE;
    EXPECT_EQ (description->name, "MELOGRA MIDI");
    EXPECT_EQ (description->manufacturerName, "RUVOL");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->category, "Fx|Tools");
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST (Vst3Host, BundleCarriesTheLicencesOfTheFontsAndTheModel)
{
    // The texts are looked up inside the built bundle, not in the source tree, so this also covers
    // the build step that puts them there.
    const juce::File resources { juce::String (MELOGRA_VST3_BUNDLE) + "/Contents/Resources" };
    const std::pair<const char*, const char*> licences[] = { { "Jura-OFL.txt", "SIL Open Font License" },
                                                             { "GeistMono-OFL.txt", "SIL Open Font License" },
                                                             { "LICENSE-mgnn", "Apache License" },
                                                             { "NOTICE-mgnn", "Basic Pitch" } };
    // JUCE gives an empty string for a file that does not exist, so a missing licence fails the
    // same check as one with the wrong text; the file name in the message tells which entry it
    // was.
    for (const auto& [name, words] : licences)
        EXPECT_TRUE (resources.getChildFile (name).loadFileAsString().contains (words)) << name;
}

TEST (Vst3Host, BusesProgramsAndMidi)
{
    HostedPlugin plugin;
    auto& p = plugin.get();
    EXPECT_EQ (p.getName(), "MELOGRA MIDI");
    // Both counts are asserted because getBus returns null for an index out of range, and the
    // layout checks below dereference bus 0.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
}

TEST (Vst3Host, OneFactoryProgramNamedMelogra)
{
    // JUCE's VST3 hosting lists programs only through a program-change parameter, which the
    // wrapper publishes for more than one program; the single program is read here from the
    // component's unit information, as other VST3 hosts read it.
    HostedPlugin plugin;
    const auto programs = plugin.programNames();
    ASSERT_EQ (programs.size(), 1);
    EXPECT_EQ (programs[0], "MELOGRA");
}

TEST (Vst3Host, SevenParametersInOrderWithDefaultTexts)
{
    struct Expected
    {
        const char* name;
        const char* text; // nullptr: not checked
    };
    // The position in this table is the parameter index: "Sensibilidad" is compared with
    // params[1]. Reordering the processor's parameters therefore fails here, and would also break
    // the state test below, which addresses them by index.
    const Expected expected[] = {
        { "Modo", "Poli" },
        { "Sensibilidad", "55 %" },
        { "Cuantizar", "1/16" },
        { "Nota minima", "E1" },
        { "Humano", "30 %" },
        { "Limpiar", nullptr },
        { "Volumen vista previa", nullptr },
    };

    HostedPlugin plugin;
    const auto& params = plugin.get().getParameters();
    // The VST3 wrapper adds a bypass parameter of its own after the processor's seven.
    ASSERT_GE (params.size(), 7);
    // getName takes a maximum length; 100 leaves room for the longest name here, so nothing is cut
    // before the comparison.
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), expected[i].name) << i;
        if (expected[i].text != nullptr)
        {
            EXPECT_EQ (params[i]->getCurrentValueAsText(), expected[i].text) << i;
        }
    }
    // With exactly seven parameters this loop does not run. An eighth one of the plug-in's own
    // fails here unless its name contains "bypass", so a new parameter needs a row in the table
    // and a higher count in both loops.
    for (int i = 7; i < params.size(); ++i)
        EXPECT_TRUE (params[i]->getName (100).containsIgnoreCase ("bypass")) << params[i]->getName (100);
}

TEST (Vst3Host, StateTravelsBetweenTwoInstances)
{
    juce::MemoryBlock state;
    {
        // The first instance is destroyed at the end of this scope, so the memory block is all
        // that the test hands on to the second.
        HostedPlugin first;
        auto& params = first.get().getParameters();
        // Values are normalised from 0 to 1: 0.8 reads back as "80 %", and 1.0 selects the last
        // choice of the mode.
        params[1]->setValueNotifyingHost (0.8f); // "sens" 80
        params[0]->setValueNotifyingHost (1.0f); // "mode" Bajo
        EXPECT_EQ (params[1]->getCurrentValueAsText(), "80 %");
        first.get().getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 8u);

    HostedPlugin second;
    auto& params = second.get().getParameters();
    // A new instance must still show the default. Otherwise the 80 % below could come from
    // something the instances share and not from the restored state.
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "55 %");
    second.get().setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "80 %");
    EXPECT_EQ (params[0]->getCurrentValueAsText(), "Bajo");

    juce::MemoryBlock again;
    // An instance that was itself restored can be saved again; only the size of the result is
    // compared, not its content.
    second.get().getStateInformation (again);
    EXPECT_GT (again.getSize(), 8u);
}
} // namespace
