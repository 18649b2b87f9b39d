// The built VST3 plug-in driven from several threads at once, as hosts drive it: automation
// from a thread of the host's own and project restores on the message thread while the
// host's audio thread processes. Headless, so that it also runs under ThreadSanitizer; the
// same checks with the preview playing are in Vst3PlayingTests.cpp.
#include "HostConcurrency.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using mgtest::HostedPlugin;

// A plug-in prepared at 48 kHz, and two decoded projects on two samples.
class Vst3HostConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (projects.size(), 2u);
        plugin.prepareToPlay (48000.0, 256);
    }
    void TearDown() override { plugin.releaseResources(); }

    const std::vector<mgtest::HostState> projects = mgtest::twoDecodedProjects();
    HostedPlugin hosted;
    juce::AudioPluginInstance& plugin = hosted.get();
};

TEST_F (Vst3HostConcurrency, EveryParameterAutomatedFromAnotherThreadWhileProcessing)
{
    projects[0].restoreInto (plugin); // its analysis reads the detection settings meanwhile
    mgtest::automateEveryParameterWhileProcessing (plugin, 4000);
}

TEST_F (Vst3HostConcurrency, ProjectsRestoredWhileProcessing)
{
    mgtest::restoreProjectsWhileProcessing (plugin, projects, 12);
}
} // namespace
