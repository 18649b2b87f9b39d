// The preview in processBlock: pass-through, the listen modes, gain, meter, end of sample,
// looping, the synthesiser's voices, and output that stays finite whatever it is fed.
#include "PreviewTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using mgtest::PreviewRig;
using Note = mg::Note;

// The tables below feed these to processBlock as a tempo, a note end, a host rate and a transport
// position.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Asks for exactly one input and one output bus. The result is false when the processor refuses
// the layout, so callers assert on it before they render; otherwise the test would run on the
// previous channel setup.
bool setLayout (MelograProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return p.setBusesLayout (layout);
}

// Looks at every sample instead of taking a peak, because a NaN compares false with everything and
// can vanish in a minimum or maximum search.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

// The largest absolute value over all channels, so a result of exactly 0 means that the whole
// buffer is silent.
float peakOf (const juce::AudioBuffer<float>& b)
{
    return b.getMagnitude (0, b.getNumSamples());
}

// The meter starts at 1 and must lose a factor of 0.85 per stopped block, while the input passes
// through unchanged and the position stays at 0.
TEST (Preview, StoppedLetsInputThroughClearsTheRestAndDecaysTheMeter)
{
    PreviewRig rig;
    rig.setConstantSample (0.5f, 0.5f, 48000, 48000.0);
    rig.p.outputPeak = 1.0f;

    const auto out = rig.block (256, 2, 0.25f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (out.getSample (ch, i), 0.25f);

    // The block above was the first and this loop adds 27, so 28 have run: 0.85^28 is about
    // 0.0106. One more gives about 0.0090, which puts the 0.01 limit between the two checks.
    for (int b = 1; b < 28; ++b)
        rig.block (256);
    EXPECT_GE (rig.p.outputPeak.load(), 0.01f); // 0.85^28
    rig.block (256);
    EXPECT_LT (rig.p.outputPeak.load(), 0.01f); // 0.85^29
    EXPECT_NEAR (rig.p.outputPeak.load(), std::pow (0.85f, 29.0f), 1e-6f);
    EXPECT_EQ (rig.p.playPosition.load(), 0.0);

    // Without an input bus, the output channels carry no input and are cleared.
    ASSERT_TRUE (setLayout (rig.p, juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo()));
    // The 0.25 written into the buffer here is no longer input, only leftover content, and must
    // not reach the output.
    const auto cleared = rig.block (64, 2, 0.25f);
    EXPECT_EQ (peakOf (cleared), 0.0f);
}

TEST (Preview, PlayingAddsOnTopOfTheInput)
{
    PreviewRig rig;
    rig.setConstantSample (0.5f, -0.5f, 48000, 48000.0);
    rig.p.listenMode = 0;
    rig.p.playing = true;
    const auto out = rig.block (128, 2, 0.25f);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), 0.75f);
        EXPECT_FLOAT_EQ (out.getSample (1, i), -0.25f);
    }
}

// A busy data lock must leave everything as it was: the input in the buffer, the position, the
// meter and the playing flag. The meter does not even decay, unlike in a stopped block.
TEST (Preview, BusyLockSkipsTheBlockWithoutWaiting)
{
    PreviewRig rig;
    rig.setConstantSample (0.5f, 0.5f, 48000, 48000.0);
    rig.p.listenMode = 2;
    rig.p.playing = true;
    rig.p.playPosition = 0.1;
    rig.p.outputPeak = 0.4f;

    // Held by another thread for the whole block.
    std::atomic<bool> held { false }, release { false };
    // The holder lets go only when told to, and it is told only after the block has returned. A
    // processBlock that waited for the lock would therefore hang this test instead of passing
    // slowly.
    std::thread holder ([&] {
        rig.p.dataLock.enter();
        held = true;
        while (! release)
            std::this_thread::yield();
        rig.p.dataLock.exit();
    });
    // Without this wait the block could run before the holder has the lock, and nothing would be
    // tested.
    while (! held)
        std::this_thread::yield();

    const auto out = rig.block (512, 2, 0.125f);
    release = true;
    // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the program.
    holder.join();

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.125f);
    EXPECT_EQ (rig.p.playPosition.load(), 0.1);
    EXPECT_EQ (rig.p.outputPeak.load(), 0.4f);
    EXPECT_TRUE (rig.p.playing.load());

    // Busy only for the note list: the sample still plays, the voices keep their state.
    rig.p.listenMode = 1;
    // Must come before the lock is taken below, because setNotes takes the same lock and a
    // juce::SpinLock is not re-entrant. The note starts at 0.1 s, exactly where the skipped block
    // left the position, so the next block that plays triggers it.
    rig.setNotes ({ PreviewRig::note (60, 0.1, 0.5) });
    rig.p.dataLock.enter();
    // The sample's try-lock comes first, so with the lock held nothing plays at all; with it
    // free everything plays.
    const auto skipped = rig.block (256);
    rig.p.dataLock.exit();
    EXPECT_EQ (peakOf (skipped), 0.0f);
    // A note of -1 marks a free voice, so the skipped block did not start the note.
    EXPECT_EQ (rig.p.voices[0].note, -1);
    const auto played = rig.block (256);
    EXPECT_GT (peakOf (played), 0.0f);
    EXPECT_EQ (rig.p.voices[0].note, 60);
}

// A straight ramp makes interpolation visible: between two neighbours the exact value is the read
// position times the slope. Taking the nearest sample would be off by up to half a step, 5e-5, far
// more than the tolerance of 2e-6.
TEST (Preview, ResamplesLinearlyFromTheSampleRateToTheHostRate)
{
    // 44.1 kHz on a 48 kHz host: 0.91875 source samples per output sample.
    PreviewRig rig (48000.0, 512);
    std::vector<float> ramp (44100);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = (float) k * 1.0e-4f;
    // The right side is the mirror image, so mixing the channels or reading one of them twice
    // would fail.
    std::vector<float> negative (ramp);
    for (auto& v : negative)
        v = -v;
    rig.setSample ({ ramp, negative }, 44100.0);
    rig.p.listenMode = 0;
    rig.p.playing = true;

    const auto out = rig.block (512);
    for (int i = 0; i < 512; ++i)
    {
        const double x = i * 0.91875;
        EXPECT_NEAR (out.getSample (0, i), x * 1.0e-4, 2e-6) << i;
        EXPECT_NEAR (out.getSample (1, i), -x * 1.0e-4, 2e-6) << i;
    }
    // The position counts seconds, not source samples, so it advances by the block length over the
    // host rate whatever the sample's own rate is.
    EXPECT_DOUBLE_EQ (rig.p.playPosition.load(), 512.0 / 48000.0);

    // The next block continues from the stored position.
    const auto next = rig.block (256);
    // 512 output samples correspond to source position 470.4, so about 0.04704 is expected.
    // Starting again from the beginning would give 0.
    EXPECT_NEAR (next.getSample (0, 0), 44100.0 * (512.0 / 48000.0) * 1.0e-4, 2e-6);
}

// The block is almost twenty times the prepared size. Each ramp step is 1e-5 and the tolerance is
// a tenth of that, so a gap, a repeat or a restart inside the block fails at the index where it
// happens.
TEST (Preview, LargerBlocksThanPreparedPlayTheSameSignal)
{
    PreviewRig rig (48000.0, 256);
    std::vector<float> ramp (48000);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = (float) k * 1.0e-5f;
    rig.setSample ({ ramp }, 48000.0); // mono: channel 0 feeds both sides
    rig.p.listenMode = 0;
    rig.p.playing = true;

    const auto out = rig.block (5000);
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_NEAR (out.getSample (0, i), (float) i * 1.0e-5f, 1e-6f) << i;
        ASSERT_NEAR (out.getSample (1, i), (float) i * 1.0e-5f, 1e-6f) << i;
    }
    EXPECT_DOUBLE_EQ (rig.p.playPosition.load(), 5000.0 / 48000.0);
}

TEST (Preview, ListenModeTable)
{
    // The sample at 0.5; one note sounding from the start. Mode 1 gives the synthesiser
    // alone; mode 2 gives 0.6 of the sample plus the same synthesiser; mode 0 the sample
    // alone; any other mode nothing, while the transport and meter run on.
    const auto render = [] (int mode) {
        // Every mode gets a fresh rig, so the synthesiser starts from the same state in modes 1
        // and 2 and the two outputs can be compared sample by sample.
        PreviewRig rig;
        rig.setConstantSample (0.5f, 0.5f, 48000, 48000.0);
        rig.setNotes ({ PreviewRig::note (69, 0.0, 0.5, 0.8f) });
        rig.p.listenMode = mode;
        rig.p.playing = true;
        // Started high on purpose: the decayed 0.85 is above the signal's peak in all four modes,
        // so the same meter value is expected even where nothing is heard.
        rig.p.outputPeak = 1.0f;
        auto out = rig.block (1024);
        return std::make_tuple (std::move (out), rig.p.playPosition.load(), rig.p.outputPeak.load());
    };

    const auto [sampleOnly, pos0, peak0] = render (0);
    const auto [synthOnly, pos1, peak1] = render (1);
    const auto [both, pos2, peak2] = render (2);
    const auto [none, pos3, peak3] = render (3);

    float synthPeak = 0.0f;
    for (int i = 0; i < 1024; ++i)
    {
        EXPECT_EQ (sampleOnly.getSample (0, i), 0.5f);
        EXPECT_EQ (synthOnly.getSample (0, i), synthOnly.getSample (1, i)); // the synthesiser is mono
        // 0.6 x 0.5 = 0.3 from the sample, with the synthesiser added at full level.
        EXPECT_NEAR (both.getSample (0, i), 0.3f + synthOnly.getSample (0, i), 1e-6f);
        EXPECT_EQ (none.getSample (0, i), 0.0f);
        synthPeak = std::max (synthPeak, std::abs (synthOnly.getSample (0, i)));
    }
    // Without this check a silent synthesiser would satisfy all the comparisons above.
    EXPECT_GT (synthPeak, 0.01f);
    for (const double pos : { pos0, pos1, pos2, pos3 })
        EXPECT_DOUBLE_EQ (pos, 1024.0 / 48000.0);
    EXPECT_FLOAT_EQ (peak0, 0.85f); // max (0.5, 1.0 x 0.85)
    EXPECT_FLOAT_EQ (peak3, 0.85f);
    EXPECT_FLOAT_EQ (peak1, 0.85f);
    EXPECT_FLOAT_EQ (peak2, 0.85f);
}

// The gain is 10^(dB / 20), so -6 dB turns 0.5 into about 0.2506. The meter must show the same
// value as the output, which proves that it is fed after the gain; fed before it, the meter would
// read 0.5 in every case.
TEST (Preview, GainFollowsThePreviewVolumeAndFeedsTheMeter)
{
    struct Case
    {
        float dB;
        float gain;
    };
    const Case cases[] = { { -6.0f, 0.501187f }, { 6.0f, 1.995262f }, { -30.0f, 0.031623f }, { 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        // A new rig per case, because the meter falls by only 15 % a block and the peak of the
        // loud +6 dB case would hide the -30 dB one.
        PreviewRig rig;
        rig.setPreviewDb (c.dB);
        rig.setConstantSample (0.5f, 0.5f, 48000, 48000.0);
        rig.p.listenMode = 0;
        rig.p.playing = true;
        const auto out = rig.block (64);
        EXPECT_NEAR (out.getSample (0, 10), 0.5f * c.gain, 1e-6f) << c.dB;
        EXPECT_NEAR (rig.p.outputPeak.load(), 0.5f * c.gain, 1e-6f) << c.dB;
    }
}

TEST (Preview, MonoOutputTakesTheLeftSignalAndTheMeterBothSides)
{
    PreviewRig rig;
    ASSERT_TRUE (setLayout (rig.p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    rig.setConstantSample (0.25f, 0.75f, 48000, 48000.0);
    rig.p.listenMode = 0;
    rig.p.playing = true;
    const auto out = rig.block (128, 1);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (out.getSample (0, i), 0.25f);
    EXPECT_EQ (rig.p.outputPeak.load(), 0.75f);
}

// There are 32 voices. All 33 notes start at 0.001 s, sample 48 of the first block, with pitches
// 40 to 72, so the last one finds no free voice.
TEST (Preview, ThirtyThreeNotesStealTheQuietestVoice)
{
    PreviewRig rig;
    rig.setConstantSample (0.0f, 0.0f, 48000, 48000.0);
    std::vector<Note> notes;
    for (int i = 0; i < 33; ++i)
        notes.push_back (PreviewRig::note (40 + i, 0.001, 0.5));
    rig.setNotes (notes);
    rig.p.playing = true;
    rig.block (512);

    EXPECT_EQ (rig.p.voices[0].note, 72); // the 33rd note took voice 0 (all at level 0)
    for (int v = 1; v < 32; ++v)
        EXPECT_EQ (rig.p.voices[v].note, 40 + v) << v;

    // With every voice busy, a new note takes the one with the lowest level: make voice 7
    // the quietest.
    for (auto& v : rig.p.voices)
        v.level = 0.5f;
    // Two equally quiet voices test the tie: the lower index is taken, and voice 9 keeps its note
    // 49 from the first block.
    rig.p.voices[7].level = 0.1f;
    rig.p.voices[9].level = 0.1f;
    // The first block ended at about 0.01067 s and the next runs to 0.016 s, so a start at 0.011 s
    // falls about 16 samples into it. The list is replaced, but the voices already playing stay
    // occupied.
    rig.setNotes ({ PreviewRig::note (90, 0.011, 0.5) }); // inside the second block
    rig.block (256);
    EXPECT_EQ (rig.p.voices[7].note, 90);
    EXPECT_EQ (rig.p.voices[9].note, 49);
}

// A note is triggered by its start falling inside a block, not by the position lying between its
// start and end. Jumping to 0.3 s must therefore leave the note that began at 0.2 s silent
// although it lasts until 1.0 s.
TEST (Preview, NotesStartingBeforeTheBlockAreNotTriggered)
{
    PreviewRig rig;
    rig.setConstantSample (0.0f, 0.0f, 96000, 48000.0);
    rig.setNotes ({ PreviewRig::note (60, 0.2, 1.0), PreviewRig::note (64, 0.312, 1.0) });
    rig.p.playing = true;
    rig.p.playPosition = 0.3;
    const auto first = rig.block (240); // 0.300 .. 0.305
    EXPECT_EQ (peakOf (first), 0.0f);
    for (const auto& v : rig.p.voices)
        EXPECT_EQ (v.note, -1);
    rig.block (240);
    rig.block (240); // 0.310 .. 0.315: the second note starts
    // Voice 0 was still free, so the earlier note never took a voice in any of the three blocks.
    EXPECT_EQ (rig.p.voices[0].note, 64);
}

// Blocks of a single sample expose the voice's state after one step, so the coefficients can be
// read directly from the levels and phases.
TEST (Preview, VoiceEnvelopeAndOscillatorAtFortyEightKilohertz)
{
    PreviewRig rig (48000.0, 512);
    rig.setConstantSample (0.0f, 0.0f, 48000, 48000.0);
    rig.setNotes ({ PreviewRig::note (69, 0.0, 0.5, 1.0f) });
    rig.p.playing = true;

    const auto out = rig.block (1);
    // A reference into the processor, so the checks further down see the voice as it is after each
    // later block.
    const auto& v = rig.p.voices[0];
    EXPECT_EQ (v.note, 69);
    EXPECT_NEAR (v.level, 0.0051948f, 1e-6f);         // the attack coefficient
    EXPECT_NEAR (v.trianglePhase, 0.0091667f, 1e-6f); // 440 / 48000
    // The sine runs at twice the triangle's frequency, an octave above it. Both phases count
    // cycles, not radians, hence the factor of two pi in the formula below.
    EXPECT_NEAR (v.sinePhase, 2.0f * 0.0091667f, 2e-6f);
    // Uses the phases and level left after the block, because the voice advances them before it
    // computes its output. Here the triangle gives about 0.963 and the sine about 0.115, so the
    // mix is 0.709 and the output about 0.00059.
    const float expected = (0.7f * (4.0f * std::abs (v.trianglePhase - 0.5f) - 1.0f)
                            + 0.3f * std::sin (6.2831855f * v.sinePhase))
                           * v.level * 0.16f;
    EXPECT_FLOAT_EQ (out.getSample (0, 0), expected);

    // The attack runs until the level passes 0.98, then the slow decay takes over.
    for (int b = 0; b < 20; ++b)
        rig.block (512);
    EXPECT_EQ (v.attackDone, 1.0f);
    const float before = v.level;
    rig.block (1);
    // Dividing the levels before and after one sample gives the decay factor per sample, whatever
    // the level has reached.
    EXPECT_NEAR (v.level / before, 0.9999827f, 1e-6f);

    // After its end the note fades with the release constant and frees its voice.
    rig.p.playPosition = 0.6;
    rig.block (1);
    EXPECT_TRUE (v.released);
    const float released = v.level;
    rig.block (1);
    EXPECT_NEAR (v.level / released, 0.9997686f, 1e-6f);
    // Stops as soon as the voice is free. The limit of 200 blocks makes a voice that never ends
    // fail the check below instead of hanging the test.
    for (int b = 0; b < 200 && v.note >= 0; ++b)
        rig.block (512);
    EXPECT_EQ (v.note, -1);
}

TEST (Preview, EndOfSampleWithoutLoopStopsAndRewinds)
{
    // Rates of 2^15 keep every position and read index exact.
    PreviewRig rig (32768.0, 512);
    rig.setConstantSample (0.5f, 0.5f, 8192, 32768.0); // 0.25 s
    rig.p.listenMode = 0;
    rig.p.looping = false;
    rig.p.playing = true;
    // Playback begins at source index 8092, 100 samples before the end.
    rig.p.playPosition = (8192.0 - 100.0) / 32768.0;

    const auto out = rig.block (512);
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
    // Offset 98 reads index 8190, still inside the sample; offset 200 would need index 8292,
    // beyond its 8192 values.
    EXPECT_EQ (out.getSample (0, 98), 0.5f);
    EXPECT_EQ (out.getSample (0, 200), 0.0f); // past the end: silent
    EXPECT_FALSE (rig.p.playing.load());
    EXPECT_EQ (rig.p.playPosition.load(), 0.0);

    // A position at or past the end, not looping: nothing plays, the transport stops.
    rig.p.playing = true;
    // 0.3 s is past the 0.25 s sample, so the block starts beyond the end instead of running into
    // it.
    rig.p.playPosition = 0.3;
    EXPECT_EQ (peakOf (rig.block (64)), 0.0f);
    EXPECT_FALSE (rig.p.playing.load());
}

TEST (Preview, LoopWrapsPositionAudioAndNotes)
{
    PreviewRig rig (32768.0, 512);
    const int length = 8192; // 0.25 s
    std::vector<float> ramp ((size_t) length);
    // Each value is its index plus 1, so an output sample tells which source sample was read, and
    // 0 can only mean silence.
    for (int k = 0; k < length; ++k)
        ramp[(size_t) k] = 1.0f + (float) k;
    rig.setSample ({ ramp }, 32768.0);
    rig.p.listenMode = 0;
    rig.p.playing = true;
    const double duration = 0.25;
    const double start = (length - 100.0) / 32768.0;
    rig.p.playPosition = start;

    const auto out = rig.block (512);
    // The read position wraps to 0 once it reaches the last sample.
    EXPECT_EQ (out.getSample (0, 0), 1.0f + (length - 100));
    // Offset 98 reads index 8190. Offset 99 would reach 8191, the last sample, and so reads index
    // 0 instead, which holds 1.
    EXPECT_EQ (out.getSample (0, 98), 1.0f + (length - 2));
    EXPECT_EQ (out.getSample (0, 99), 1.0f);
    EXPECT_EQ (out.getSample (0, 100), 2.0f);
    EXPECT_TRUE (rig.p.playing.load());
    // The position wraps by the full duration: 8092 + 512 - 8192 = 412 samples, or 412 / 32768 s.
    // The comparison can be exact because all terms are multiples of a power of two.
    EXPECT_EQ (rig.p.playPosition.load(), start + 512.0 / 32768.0 - duration);
}

TEST (Preview, LoopedNotesFromTheStartSoundOnEveryRepeat)
{
    // Notes at 0.0 and 0.1 s in a 0.25 s loop. Every lap triggers both notes again, whether
    // the wrap falls inside a block (12000 samples a lap, blocks of 512) or exactly on a
    // block boundary (8192 samples a lap at 2^15 Hz, blocks of 512).
    struct Case
    {
        double rate;
        int block;
    };
    for (const auto& c : { Case { 48000.0, 512 }, Case { 32768.0, 512 }, Case { 32768.0, 500 } })
    {
        PreviewRig rig (c.rate, c.block);
        // The silent sample is there for its length, which sets the length of the loop.
        rig.setConstantSample (0.0f, 0.0f, (int) (c.rate * 0.25), c.rate);
        // The third note starts just before the loop's end and would end at 0.26 s, a time no lap
        // reaches. Only the wrap can release it.
        rig.setNotes ({ PreviewRig::note (60, 0.0, 0.05), PreviewRig::note (67, 0.1, 0.15), PreviewRig::note (72, 0.2495, 0.26) });
        rig.p.playing = true;

        int triggers60 = 0, triggers67 = 0;
        bool was60 = false, was67 = false;
        double lastPos = 0.0;
        int wraps = 0;
        // 3.95 s is 15.8 laps, and rounding down to whole blocks still leaves more than 15.7. The
        // last lap is thus far enough along to trigger the note at 0.1 s, but does not wrap a
        // sixteenth time.
        const int blocks = (int) (3.95 * c.rate / c.block); // 15 wraps, 16 laps
        for (int b = 0; b < blocks; ++b)
        {
            rig.block (c.block);
            bool is60 = false, is67 = false;
            for (const auto& v : rig.p.voices)
            {
                // A released voice keeps its note number while it fades, so it must not count as
                // sounding; otherwise a repeat could be hidden by the tail of the lap before.
                is60 |= v.note == 60 && ! v.released;
                is67 |= v.note == 67 && ! v.released;
            }
            // Counts the change from silent to sounding between blocks. Both notes last 0.05 s and
            // a block at most about 0.016 s, so looking once per block misses neither the sounding
            // nor the pause.
            triggers60 += (is60 && ! was60);
            triggers67 += (is67 && ! was67);
            was60 = is60;
            was67 = is67;
            // While playing, the position only falls when the loop wraps.
            if (rig.p.playPosition.load() < lastPos)
            {
                ++wraps;
                // The voices that sounded before the wrap are released at it.
                for (const auto& v : rig.p.voices)
                {
                    if (v.note == 72)
                    {
                        EXPECT_TRUE (v.released);
                    }
                }
            }
            lastPos = rig.p.playPosition.load();
        }
        EXPECT_EQ (wraps, 15) << c.rate << " " << c.block;
        EXPECT_EQ (triggers60, 16) << c.rate << " " << c.block;
        EXPECT_EQ (triggers67, 16) << c.rate << " " << c.block;
    }
}

TEST (Preview, HostTempoIsTakenWhenUsable)
{
    struct Head : juce::AudioPlayHead
    {
        // Leaves the tempo unset when hasTempo is false, like a host that reports a position
        // without one.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            if (hasTempo)
                info.setBpm (bpm);
            return info;
        }
        double bpm = 120.0;
        bool hasTempo = true;
    } head;

    // One rig serves the whole table, so the order of the rows matters: a row can expect the value
    // left by the row before it.
    PreviewRig rig;
    rig.p.setPlayHead (&head);
    struct Case
    {
        double bpm;
        bool hasTempo;
        double expected;
    };
    // NaN, infinity and a missing tempo keep the last value, here 98.5. A finite tempo outside 40
    // to 240 gives 0, and both limits themselves are accepted. The 128 between two refused values
    // shows that a usable tempo is taken again after a 0.
    const Case cases[] = {
        { 120.0, true, 120.0 },
        { 98.5, true, 98.5 },
        { nan, true, 98.5 },
        { inf, true, 98.5 },
        { 90.0, false, 98.5 },
        { 40.0, true, 40.0 },
        { 240.0, true, 240.0 },
        { 500.0, true, 0.0 },
        { 128.0, true, 128.0 },
        { 39.9, true, 0.0 },
        { -120.0, true, 0.0 },
    };
    for (const auto& c : cases)
    {
        head.bpm = c.bpm;
        head.hasTempo = c.hasTempo;
        rig.block (32); // stopped: the tempo is read all the same
        EXPECT_EQ (rig.p.hostBpm.load(), c.expected) << c.bpm;
    }
    rig.p.setPlayHead (nullptr);
}

// Each case spoils one input and leaves the others ordinary. The pitches are extreme enough that
// the usual 440 x 2^((pitch - 69) / 12) would overflow or vanish even in double precision.
TEST (Preview, OutputStaysFiniteWhateverItIsFed)
{
    struct Case
    {
        const char* what;
        float sampleValue;
        Note note;
        double hostRate;
        double position;
    };
    const Case cases[] = {
        { "NaN in the sample", std::numeric_limits<float>::quiet_NaN(), PreviewRig::note (60, 0.0, 0.5), 48000.0, 0.0 },
        { "infinity in the sample", std::numeric_limits<float>::infinity(), PreviewRig::note (60, 0.0, 0.5), 48000.0, 0.0 },
        { "NaN velocity", 0.1f, PreviewRig::note (60, 0.0, 0.5, std::numeric_limits<float>::quiet_NaN()), 48000.0, 0.0 },
        { "huge velocity", 0.1f, PreviewRig::note (60, 0.0, 0.5, 1.0e30f), 48000.0, 0.0 },
        { "pitch far out of range", 0.1f, PreviewRig::note (100000, 0.0, 0.5), 48000.0, 0.0 },
        { "negative pitch", 0.1f, PreviewRig::note (-100000, 0.0, 0.5), 48000.0, 0.0 },
        { "NaN end", 0.1f, PreviewRig::note (60, 0.0, nan), 48000.0, 0.0 },
        { "host rate NaN", 0.1f, PreviewRig::note (60, 0.0, 0.5), nan, 0.0 },
        { "host rate 0", 0.1f, PreviewRig::note (60, 0.0, 0.5), 0.0, 0.0 },
        { "position NaN", 0.1f, PreviewRig::note (60, 0.0, 0.5), 48000.0, nan },
        { "position negative", 0.1f, PreviewRig::note (60, 0.0, 0.5), 48000.0, -3.0 },
        { "position infinite", 0.1f, PreviewRig::note (60, 0.0, 0.5), 48000.0, inf },
    };
    for (const auto& c : cases)
    {
        PreviewRig rig (48000.0, 512);
        // The rig has already been prepared with a valid rate; this second call brings in the rate
        // of the case, which may be NaN or 0.
        rig.p.prepareToPlay (c.hostRate, 512);
        std::vector<float> samples (48000, 0.1f);
        // Two neighbouring samples near the start, so playback from position 0 meets them in the
        // first block.
        samples[10] = c.sampleValue;
        samples[11] = c.sampleValue;
        rig.setSample ({ samples, samples }, 48000.0);
        rig.setNotes ({ c.note });
        rig.p.listenMode = 2;
        rig.p.playing = true;
        rig.p.playPosition = c.position;
        // Several blocks, because the meter, the position and the voice levels carry over: a NaN
        // stored in one of them would spoil later blocks even if the first came out finite.
        for (int b = 0; b < 8; ++b)
        {
            const auto out = rig.block (512);
            ASSERT_TRUE (allFinite (out)) << c.what;
        }
        EXPECT_TRUE (std::isfinite (rig.p.outputPeak.load())) << c.what;
        EXPECT_TRUE (std::isfinite (rig.p.playPosition.load())) << c.what;
        for (const auto& v : rig.p.voices)
            EXPECT_TRUE (std::isfinite (v.level)) << c.what;
    }
}

// A host may prepare again in the middle of playback. The voices must then start afresh, while the
// playing flag, the position and the meter carry on.
TEST (Preview, PrepareToPlayResetsVoicesButNotTheTransport)
{
    PreviewRig rig;
    rig.setConstantSample (0.0f, 0.0f, 48000, 48000.0);
    rig.setNotes ({ PreviewRig::note (60, 0.0, 0.5) });
    rig.p.playing = true;
    rig.p.outputPeak = 0.3f;
    rig.block (256);
    // Makes sure that a voice is in use; without it the checks for free voices below would pass
    // even if prepareToPlay reset nothing.
    ASSERT_EQ (rig.p.voices[0].note, 60);
    // Read after the block, which has moved both values, so the comparison covers only what
    // prepareToPlay does.
    const auto pos = rig.p.playPosition.load();
    const auto peak = rig.p.outputPeak.load();

    rig.p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (rig.p.hostSampleRate, 44100.0);
    for (const auto& v : rig.p.voices)
    {
        EXPECT_EQ (v.note, -1);
        EXPECT_EQ (v.level, 0.0f);
        EXPECT_FALSE (v.released);
    }
    EXPECT_TRUE (rig.p.playing.load());
    EXPECT_EQ (rig.p.playPosition.load(), pos);
    EXPECT_EQ (rig.p.outputPeak.load(), peak);
}
} // namespace
