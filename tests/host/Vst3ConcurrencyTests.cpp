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

TEST (Vst3HostConcurrency, EveryParameterAutomatedFromAnotherThreadWhileProcessing)
{
    const auto projects = mgtest::twoDecodedProjects();
    ASSERT_EQ (projects.size(), 2u);

    HostedPlugin hosted;
    auto& plugin = hosted.get();
    plugin.prepareToPlay (48000.0, 256);
    projects[0].restoreInto (plugin); // its analysis reads the detection settings meanwhile
    mgtest::automateEveryParameterWhileProcessing (plugin, 4000);
    plugin.releaseResources();
}

TEST (Vst3HostConcurrency, ProjectsRestoredWhileProcessing)
{
    const auto projects = mgtest::twoDecodedProjects();
    ASSERT_EQ (projects.size(), 2u);

    HostedPlugin hosted;
    auto& plugin = hosted.get();
    plugin.prepareToPlay (48000.0, 256);
    mgtest::restoreProjectsWhileProcessing (plugin, projects, 12);
    plugin.releaseResources();
}
} // namespace
