// A decoded state that names a real sample, restored through the built VST3 module as a
// host restores a project, and saved and restored again by further instances.
#include "AnalysisThreads.h"
#include "HostState.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using mgtest::HostedPlugin;
using mgtest::HostState;
using mgtest::writeSample;

juce::XmlElement* uiOf (juce::XmlElement& processorXml) { return processorXml.getChildByName ("UI"); }

TEST (Vst3HostState, DecodedStateWithARealSampleTravelsAcrossInstances)
{
    const auto sample = writeSample();
    ASSERT_TRUE (sample.existsAsFile()) << sample.getFullPathName();
    const juce::String edits = "60,0.5000,1.0000,0.800;64,1.0000,1.5000,0.650;67,1.5000,2.2500,1.000;";

    juce::NamedValueSet more;
    more.set ("bpm", 100.0);
    more.set ("listen", 2);
    more.set ("loop", 0);
    more.set ("edits", edits);
    const auto decoded = mgtest::decodedProject (sample, more);
    ASSERT_TRUE (decoded.has_value());
    const auto& project = *decoded;

    const auto checkUi = [&] (juce::AudioPluginInstance& plugin, const char* when) {
        auto saved = HostState::from (plugin);
        auto savedXml = saved.processorXml();
        auto* savedUi = savedXml != nullptr ? uiOf (*savedXml) : nullptr;
        if (savedUi == nullptr)
        {
            ADD_FAILURE() << "no processor state " << when;
            return saved;
        }
        EXPECT_EQ (savedUi->getStringAttribute ("file"), sample.getFullPathName()) << when;
        EXPECT_TRUE (savedUi->getBoolAttribute ("decoded")) << when;
        EXPECT_EQ (savedUi->getDoubleAttribute ("bpm"), 100.0) << when;
        EXPECT_EQ (savedUi->getIntAttribute ("listen"), 2) << when;
        EXPECT_FALSE (savedUi->getBoolAttribute ("loop", true)) << when;
        EXPECT_EQ (savedUi->getStringAttribute ("edits"), edits) << when;
        return saved;
    };

    HostState resaved;
    {
        const auto recent = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile ("QN-STUDIO/MELOGRA/recientes.txt");
        recent.deleteFile();

        HostedPlugin second;
        // The analysis of the restored project runs in the plug-in; the state is the same
        // right after the restore and once the analysis is over.
        const auto restore = [&] {
            project.restoreInto (second.get());
            checkUi (second.get(), "right after the restore");
        };
        const bool analysed = mgtest::runAndWaitForTheAnalysis (restore, 60000);
        // The plug-in reloaded the sample: a successful load lists it among the recent files.
        EXPECT_TRUE (juce::StringArray::fromLines (recent.loadFileAsString()).contains (sample.getFullPathName()))
            << recent.loadFileAsString();

        ASSERT_TRUE (analysed) << "the analysis did not end";
        resaved = checkUi (second.get(), "after the analysis");
    }

    HostedPlugin third;
    resaved.restoreInto (third.get());
    checkUi (third.get(), "restored into a third instance");
}

TEST (Vst3HostState, DamagedProcessorBlockInsideAHostStateChangesNothing)
{
    HostedPlugin plugin;
    auto& params = plugin.get().getParameters();
    params[1]->setValueNotifyingHost (0.8f);
    const auto before = HostState::from (plugin.get());

    auto damaged = HostState::from (plugin.get());
    auto* bytes = static_cast<char*> (damaged.component.getData());
    bytes[0] = 'X'; // not the processor's magic any more
    damaged.host->getChildByName ("IComponent")->deleteAllTextElements();
    damaged.host->getChildByName ("IComponent")->addTextElement (damaged.component.toBase64Encoding());
    damaged.restoreInto (plugin.get());

    EXPECT_EQ (params[1]->getCurrentValueAsText(), "80 %");
    const auto after = HostState::from (plugin.get());
    ASSERT_NE (after.processorXml(), nullptr);
    EXPECT_TRUE (after.processorXml()->isEquivalentTo (before.processorXml().get(), false));
}

// The host's whole state block (the processor's own block and the wrapper's data), as a host
// stores it in a project.
juce::MemoryBlock savedBlock (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

// Saved, restored into a fresh instance and saved again, a state comes back byte for byte:
// a project that reopens unchanged is saved unchanged. For a blank instance, and for a
// decoded project with edits and parameters moved, saved while the restored analysis runs
// and after it.
TEST (Vst3HostState, SavedRestoredAndSavedAgainGivesTheSameBytes)
{
    const auto sample = writeSample();
    juce::NamedValueSet more;
    more.set ("bpm", 96.0);
    more.set ("listen", 0);
    more.set ("edits", "60,0.5000,1.0000,0.800;67,1.5000,2.2500,1.000;");
    const auto project = mgtest::decodedProject (sample, more);
    ASSERT_TRUE (project.has_value());

    struct Case
    {
        const char* what;
        bool decoded;
    };
    for (const auto& c : { Case { "blank", false }, Case { "decoded", true } })
    {
        juce::MemoryBlock first;
        {
            HostedPlugin original;
            if (c.decoded)
            {
                ASSERT_TRUE (mgtest::runAndWaitForTheAnalysis ([&] { project->restoreInto (original.get()); }, 60000)) << c.what;
                auto& params = original.get().getParameters();
                params[1]->setValueNotifyingHost (0.8f);  // "sens"
                params[4]->setValueNotifyingHost (0.25f); // "human"
            }
            first = savedBlock (original.get());
        }
        ASSERT_GT (first.getSize(), 9u) << c.what;

        HostedPlugin reopened;
        juce::MemoryBlock whileAnalysing;
        const auto restore = [&] {
            reopened.get().setStateInformation (first.getData(), (int) first.getSize());
            whileAnalysing = savedBlock (reopened.get());
        };
        const bool analysed = mgtest::runAndWaitForTheAnalysis (restore, 60000);
        ASSERT_TRUE (analysed) << c.what;
        const auto afterAnalysis = savedBlock (reopened.get());

        EXPECT_TRUE (whileAnalysing == first) << c.what << ": saved right after the restore\n"
                                              << whileAnalysing.toString() << "\n"
                                              << first.toString();
        EXPECT_TRUE (afterAnalysis == first) << c.what << ": saved after the analysis\n"
                                             << afterAnalysis.toString() << "\n"
                                             << first.toString();
    }
}
} // namespace
