#pragma once

// What a host does to a plug-in while its audio thread runs: automation of every parameter
// from a thread of its own, and projects restored on the message thread. Each check runs
// with the preview stopped (headless, also under ThreadSanitizer) and with it playing (the
// preview started from the editor).
#include "HostState.h"
#include "HostedAudio.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace mgtest
{
// Every parameter (the processor's seven and the wrapper's bypass) set to random values from
// a second thread, `changes` times in all, while the audio thread processes and the message
// thread runs. Afterwards the plug-in holds the last values: its saved state, restored into a
// fresh instance, reads as the same texts.
inline void automateEveryParameterWhileProcessing (juce::AudioPluginInstance& plugin, int changes)
{
    auto& params = plugin.getParameters();
    ASSERT_GE (params.size(), 7);

    AudioThread audio (plugin, 256);
    std::atomic<bool> automationDone { false };
    std::thread automation ([&] {
        juce::Random random (20261226);
        for (int i = 0; i < changes; ++i)
            params[i % params.size()]->setValue (random.nextFloat());
        automationDone = true;
    });

    EXPECT_TRUE (pumpUntil ([&] { return automationDone.load(); }, 120000)) << "the automation did not end";
    automation.join();
    // Blocks after the last change carry it to the plug-in's processor.
    const int blocksAfter = audio.blocks.load();
    EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() > blocksAfter + 4; }, 10000));
    const auto& out = audio.stop();
    EXPECT_TRUE (out.finite);
    EXPECT_LT (out.peak, 4.0f);

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    HostedPlugin fresh;
    fresh.get().setStateInformation (state.getData(), (int) state.getSize());
    auto& restored = fresh.get().getParameters();
    ASSERT_EQ (restored.size(), params.size());
    for (int i = 0; i < params.size(); ++i)
    {
        EXPECT_TRUE (std::isfinite (params[i]->getValue())) << params[i]->getName (100);
        EXPECT_EQ (restored[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText()) << params[i]->getName (100);
    }
}

// Projects restored one after the other on the message thread while the audio thread
// processes: each restore reloads its sample (replacing the one the audio thread may be
// playing, which stops the preview) and starts its analysis; afterEachRestore runs next on
// the message thread. The output stays finite, and the state names the project restored last.
inline void restoreProjectsWhileProcessing (juce::AudioPluginInstance& plugin, const std::vector<HostState>& projects,
                                            int restores, const std::function<void (AudioThread&)>& afterEachRestore = {})
{
    AudioThread audio (plugin, 256);
    for (int i = 0; i < restores; ++i)
    {
        const int before = audio.blocks.load();
        projects[(size_t) i % projects.size()].restoreInto (plugin);
        EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() > before + 2; }, 10000)) << "restore " << i;
        if (afterEachRestore)
            afterEachRestore (audio);
    }
    const auto& out = audio.stop();
    EXPECT_TRUE (out.finite);
    EXPECT_LT (out.peak, 4.0f);

    const auto last = projects[(size_t) (restores - 1) % projects.size()].processorXml();
    const auto now = HostState::from (plugin).processorXml();
    ASSERT_NE (last, nullptr);
    ASSERT_NE (now, nullptr);
    ASSERT_NE (now->getChildByName ("UI"), nullptr);
    EXPECT_EQ (now->getChildByName ("UI")->getStringAttribute ("file"),
               last->getChildByName ("UI")->getStringAttribute ("file"));
}

// Two decoded projects on two different samples, sharing the further UI attributes.
inline std::vector<HostState> twoDecodedProjects (const juce::NamedValueSet& more = {})
{
    std::vector<HostState> projects;
    for (const auto& sample : { writeSample(), writeSample ("chords.wav", { 220.0, 277.18, 329.63 }) })
        if (auto project = decodedProject (sample, more))
            projects.push_back (std::move (*project));
    return projects;
}

} // namespace mgtest
