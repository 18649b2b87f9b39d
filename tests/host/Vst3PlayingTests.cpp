// The built VST3 plug-in processing as a plug-in validator drives it, with its preview playing
// a decoded project (sample and notes, in a loop), so that the output is not trivially
// silent: every usual sample rate and block size, blocks smaller than the prepared ones,
// release and prepare between them, bypass, and the host's other threads at work meanwhile.
#include "HostConcurrency.h"
#include "PlayingPreview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using mgtest::Processing;

using Vst3HostPlaying = mgtest::PreviewPlayingTest;

TEST_F (Vst3HostPlaying, EverySampleRateAndBlockSizeGivesFiniteSound)
{
    struct Blocks
    {
        int prepared;
        int block;
    };
    // Blocks smaller than the prepared size too. Not larger: VST3 forbids a host to exceed the
    // maximum it gave setupProcessing, and JUCE 7.0.5's wrapper copies the input into a scratch
    // buffer of that size before the processor runs, so a larger block overruns the wrapper's
    // own memory. The processor's handling of larger blocks is tested in tests/processor.
    const Blocks blockCases[] = { { 1, 1 }, { 64, 64 }, { 512, 512 }, { 4096, 4096 }, { 4096, 1000 } };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : blockCases)
        {
            const auto what = juce::String (rate) + " Hz, prepared for " + juce::String (c.prepared)
                              + ", blocks of " + juce::String (c.block);
            plugin().releaseResources();
            plugin().prepareToPlay (rate, c.prepared);
            // Over a second of the loop holds some of every tone (its longest rest is 1.05 s).
            const auto out = mgtest::process (plugin(), c.block, (int) (rate * 1.25));
            EXPECT_TRUE (out.finite) << what;
            EXPECT_GT (out.peak, 0.02f) << what;
            EXPECT_LT (out.peak, 4.0f) << what;
        }
    }
}

TEST_F (Vst3HostPlaying, BypassLetsTheInputThroughWithoutThePreview)
{
    const mgtest::Input input = [] (int i) { return 0.25f * std::sin (0.05f * (float) i); };
    const int length = (int) (44100.0 * 1.25);
    for (int round = 0; round < 3; ++round)
    {
        const auto bypassed = mgtest::process (plugin(), 512, length, Processing::bypassed, false, input);
        EXPECT_TRUE (bypassed.finite) << round;
        EXPECT_EQ (bypassed.change, 0.0f) << round;

        // Back from bypass the preview is heard on top of the input again.
        const auto processed = mgtest::process (plugin(), 512, length, Processing::normal, false, input);
        EXPECT_TRUE (processed.finite) << round;
        EXPECT_GT (processed.change, 0.02f) << round;
    }
}

TEST_F (Vst3HostPlaying, EveryParameterAutomatedFromAnotherThread)
{
    mgtest::automateEveryParameterWhileProcessing (plugin(), 4000);
}

TEST_F (Vst3HostPlaying, ProjectsRestoredWhileThePreviewPlays)
{
    const auto projects = mgtest::twoDecodedProjects (mgtest::previewSettings());
    ASSERT_EQ (projects.size(), 2u);

    // A load stops the preview; the user starts it again in the open editor each time.
    mgtest::HostedEditor editor (plugin(), mgtest::wholeEditorScale);
    ASSERT_TRUE (editor.waitUntilShown());
    mgtest::restoreProjectsWhileProcessing (plugin(), projects, 8, [&] (mgtest::AudioThread& audio) {
        EXPECT_TRUE (mgtest::playAgain (screen, editor, audio, 20)) << "the preview did not play again";
    });
}
} // namespace
