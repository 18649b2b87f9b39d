#pragma once

// A hosted plug-in whose preview plays, started as a user starts it: a decoded project
// restored, its analysis over (so that there are notes to play), and the play control
// clicked in the plug-in's editor. The transport then keeps running in the plug-in, in a
// loop, with the editor closed.
#include "AnalysisThreads.h"
#include "HostState.h"
#include "HostedAudio.h"
#include "HostedEditor.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <memory>

namespace mgtest
{
// The project for it: the sample, both listened to (sample and notes), in a loop, and the
// editor's size.
inline juce::NamedValueSet previewSettings()
{
    juce::NamedValueSet more;
    more.set ("listen", 2);
    more.set ("loop", 1);
    more.set ("scale", (double) wholeEditorScale);
    return more;
}

inline std::optional<HostState> previewProject (const juce::File& sample)
{
    return decodedProject (sample, previewSettings());
}

// After a load has stopped the preview: play clicked in the open editor, and then more than
// `blocks` audible blocks from the host's audio thread. False when they do not come.
inline bool playAgain (Screen& screen, const HostedEditor& editor, const AudioThread& audio, int blocks)
{
    const int audible = audio.audibleBlocks.load();
    editor.click (screen, transport::play);
    return pumpUntil ([&] { return audio.audibleBlocks.load() > audible + blocks; }, 10000);
}

// Null, with the reason in `problem`, when the preview could not be started.
inline std::unique_ptr<HostedPlugin> pluginPlaying (Screen& screen, const HostState& project,
                                                    double sampleRate, int blockSize, juce::String& problem)
{
    auto hosted = std::make_unique<HostedPlugin> (sampleRate, blockSize);
    auto& plugin = hosted->get();
    plugin.prepareToPlay (sampleRate, blockSize);
    if (! runAndWaitForTheAnalysis ([&] { project.restoreInto (plugin); }, 60000))
        problem = "the restored project's analysis did not end";
    else if (! clickInTheEditor (screen, plugin, wholeEditorScale, { transport::play }))
        problem = "the editor did not show";
    // Over a second of the loop holds some of every tone (its longest rest is 1.05 s).
    else if (process (plugin, blockSize, (int) (sampleRate * 1.2)).peak < 0.02f)
        problem = "the preview does not play";
    return problem.isEmpty() ? std::move (hosted) : nullptr;
}

// Tests on such a plug-in, at 44.1 kHz in blocks of 512; skipped without an X display that
// has XTest.
class PreviewPlayingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! screen.usable())
            GTEST_SKIP() << "no X display with the XTest extension";
        const auto project = previewProject (writeSample());
        ASSERT_TRUE (project.has_value());
        juce::String problem;
        hosted = pluginPlaying (screen, *project, 44100.0, 512, problem);
        ASSERT_NE (hosted, nullptr) << problem;
    }

    juce::AudioPluginInstance& plugin() { return hosted->get(); }

    Screen screen;
    std::unique_ptr<HostedPlugin> hosted;
};

} // namespace mgtest
