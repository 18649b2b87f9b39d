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

#include <memory>

namespace mgtest
{
constexpr float previewUiScale = 0.75f; // 1200 x 750: the whole editor on Xvfb's 1280 x 1024 screen

// The project for it: the sample, both listened to (sample and notes), in a loop, and the
// editor's size.
inline std::optional<HostState> previewProject (const juce::File& sample)
{
    juce::NamedValueSet more;
    more.set ("listen", 2);
    more.set ("loop", 1);
    more.set ("scale", (double) previewUiScale);
    return decodedProject (sample, more);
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
    else if (! clickInTheEditor (screen, plugin, previewUiScale, { transport::play }))
        problem = "the editor did not show";
    // Over a second of the loop holds some of every tone (its longest rest is 1.05 s).
    else if (process (plugin, blockSize, (int) (sampleRate * 1.2)).peak < 0.02f)
        problem = "the preview does not play";
    return problem.isEmpty() ? std::move (hosted) : nullptr;
}

} // namespace mgtest
