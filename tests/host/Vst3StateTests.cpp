// A decoded state that names a real sample, restored through the built VST3 module as a
// host restores a project, and saved and restored again by further instances.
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

    // The project as saved: built from a fresh instance's own state.
    HostState project;
    {
        HostedPlugin first;
        project = HostState::from (first.get());
    }
    ASSERT_NE (project.host, nullptr);
    ASSERT_GT (project.processorBlockSize(), 9u);
    auto xml = project.processorXml();
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getTagName(), "MELOGRAPARAMS");
    auto* ui = uiOf (*xml);
    ASSERT_NE (ui, nullptr);
    ui->setAttribute ("file", sample.getFullPathName());
    ui->setAttribute ("decoded", 1);
    ui->setAttribute ("bpm", 100.0);
    ui->setAttribute ("listen", 2);
    ui->setAttribute ("loop", 0);
    ui->setAttribute ("edits", edits);
    project.replaceProcessorXml (*xml);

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
        project.restoreInto (second.get());
        checkUi (second.get(), "right after the restore");
        // The plug-in reloaded the sample: a successful load lists it among the recent files.
        EXPECT_TRUE (juce::StringArray::fromLines (recent.loadFileAsString()).contains (sample.getFullPathName()))
            << recent.loadFileAsString();

        // The analysis runs in the plug-in; once it is over the state is still the same.
        juce::Thread::sleep (3000);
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
} // namespace
