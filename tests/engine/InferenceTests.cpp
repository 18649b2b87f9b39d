// Windowed inference: window cutting, worker counts, frame assembly, progress, stop
// requests and failures. A stand-in for the model run records what each window saw and
// writes recognisable rows, so these cases need no model.

#include "engine/Inference.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

using mgnn::detail::InferenceOptions;

namespace
{
// Row r, bin b of window w's note output holds w * 100000 + r * 100 + b (exact in float);
// the onset output holds its negative.
float rowValue (int window, int row, int bin)
{
    // The parts can't overlap: bins stay below 100, and row 171 with bin 87 gives 17187, below
    // 100000. The largest value in these tests, for window 54, is 5417187, well under the 2^24 up
    // to which float holds each integer exactly.
    return (float) (window * 100000 + row * 100 + bin);
}

// Takes the place of the model run and notes what each window was given. Workers share one
// recorder, so its fields change only under the lock; the tests read them after the run has
// returned and its threads are joined.
struct Recorder
{
    std::mutex lock;
    std::vector<int> windows;        // indices in the order they ran
    std::vector<float> progressSeen; // progress read before each window (1 worker)
    long badSamples = 0;             // window samples that differ from the padded signal

    // Installs the recording function in options. It keeps this recorder, the signal and the
    // progress pointer by reference, so they must outlive the run, and a temporary signal must not
    // be passed.
    void attach (InferenceOptions& options, const std::vector<float>& signal, std::atomic<float>* progress = nullptr)
    {
        options.runWindow = [this, &signal, progress] (const float* window, int index, std::vector<float>& note,
                                                       std::vector<float>& onset, std::vector<float>& contour) {
            // Counted locally and added under the lock at the end, so the long comparison loop
            // runs without holding up other workers.
            long bad = 0;
            for (long j = 0; j < mgnn::windowSamples; ++j)
            {
                // Maps a window sample back to the signal. With the lead-in of 3840 and the hop of
                // 36164, window 0 starts at -3840 and window 1 at 32324; positions before or past
                // the signal must read as zero.
                const long s = (long) index * mgnn::windowHop + j - mgnn::leadInSamples;
                const float expected = (s >= 0 && s < (long) signal.size()) ? signal[(size_t) s] : 0.0f;
                bad += window[j] != expected;
            }
            // A window yields 172 rows, with 88 bins for note and onset and 264 for contour. The
            // buffers are sized here, whatever they held before.
            note.assign (172 * 88, 0.0f);
            onset.assign (172 * 88, 0.0f);
            contour.assign (172 * 264, 0.0f);
            for (int r = 0; r < 172; ++r)
                for (int b = 0; b < 88; ++b)
                {
                    note[(size_t) (r * 88 + b)] = rowValue (index, r, b);
                    onset[(size_t) (r * 88 + b)] = -rowValue (index, r, b);
                }
            std::lock_guard<std::mutex> g (lock);
            windows.push_back (index);
            badSamples += bad;
            // Read while this window is still running, so with one worker entry i shows the
            // progress after i finished windows.
            if (progress != nullptr)
                progressSeen.push_back (progress->load());
        };
    }
};

// Builds a signal that counts 1 to 1000 and starts again. No sample is zero, so signal and padding
// can't be confused, and a window cut at a slightly wrong place gives different values.
std::vector<float> rampSignal (size_t n)
{
    std::vector<float> s (n);
    // Sample 0 is 1, sample 999 is 1000 and sample 1000 is 1 again; float holds these whole
    // numbers exactly.
    for (size_t i = 0; i < n; ++i)
        s[i] = (float) (i % 1000 + 1);
    return s;
}
} // namespace

// The expected counts follow one rule: one less than the hardware threads, at least 1, at most 8,
// and no more than the windows. So 8 threads give 7 workers, 64 give 8, and 16 threads with 3
// windows give 3. A hardware count of 0 gives one worker.
TEST (WindowedInference, WorkerCountRule)
{
    struct Case
    {
        unsigned hardware;
        int windows, expected;
    };
    const Case cases[] = {
        { 0, 20, 1 },
        { 1, 20, 1 },
        { 2, 20, 1 },
        { 3, 20, 2 },
        { 4, 1, 1 },
        { 8, 20, 7 },
        { 9, 20, 8 },
        { 16, 20, 8 },
        { 16, 3, 3 },
        { 64, 55, 8 },
        { 16, 8, 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgnn::inferenceWorkerCount (c.hardware, c.windows), c.expected) << c.hardware << " threads, " << c.windows << " windows";
}

TEST (WindowedInference, StartsThreadsByTheRuleAndRunsEveryWindowOnce)
{
    struct Case
    {
        int hardware;
        size_t samples;
        // One less than the workers, because the calling thread is a worker itself: 16 hardware
        // threads and 20 windows give 8 workers and 7 started threads.
        int expectedThreads;
    };
    // 20 windows: 19 hops past the 3840 lead-in; 3 windows: 2 hops.
    const Case cases[] = {
        { 16, 19 * 36164 + 100, 7 },
        { 16, 2 * 36164 + 100, 2 },
        { 2, 19 * 36164 + 100, 0 },
        { 0, 19 * 36164 + 100, 0 },
        { 1, 2 * 36164, 0 },
        { 16, 2048, 0 },
    };
    for (const auto& c : cases)
    {
        const auto signal = rampSignal (c.samples);
        InferenceOptions options;
        // Replaces the machine's own thread count, so the expected numbers hold wherever the test
        // runs.
        options.hardwareThreads = c.hardware;
        std::atomic<int> started { 0 };
        options.workerHooks.beforeThreadStart = [&] (int) { ++started; };
        Recorder recorder;
        recorder.attach (options, signal);

        mg::Result result;
        ASSERT_TRUE (mgnn::detail::runWindowedInference (signal, result, nullptr, nullptr, options));
        EXPECT_EQ (started.load(), c.expectedThreads) << c.hardware << " threads, " << c.samples << " samples";

        // Division rounded up over lead-in plus signal. For 19 hops and 100 samples, 3940 samples
        // remain past the 19th hop and need a 20th window.
        const size_t windows = (c.samples + 3840 + 36163) / 36164;
        std::set<int> distinct (recorder.windows.begin(), recorder.windows.end());
        // The list length and the number of distinct indices must both match: a repeated window
        // together with a missing one would leave the length right.
        EXPECT_EQ (recorder.windows.size(), windows);
        EXPECT_EQ (distinct.size(), windows);
        EXPECT_EQ (recorder.badSamples, 0);
    }
}

TEST (WindowedInference, WindowsAndFrameCounts)
{
    struct Case
    {
        size_t samples;
        int windows, frames;
    };
    // 32324 samples plus the lead-in fill exactly one hop, and one sample more needs a second
    // window. Frames are samples / 36164 x 142 rounded down: 2048 gives 8.04, so 8. An empty
    // signal still runs one window but yields no frames.
    const Case cases[] = {
        { 32324, 1, 126 },
        { 36164, 2, 142 },
        { 2048, 1, 8 },
        { 0, 1, 0 },
        { 32325, 2, 126 },
        { 90 * 22050, 55, 7792 },
    };
    for (const auto& c : cases)
    {
        const auto signal = rampSignal (c.samples);
        InferenceOptions options;
        Recorder recorder;
        recorder.attach (options, signal);

        mg::Result result;
        result.noteFrames.assign (5, 1.0f); // stale values are replaced
        ASSERT_TRUE (mgnn::detail::runWindowedInference (signal, result, nullptr, nullptr, options));
        EXPECT_EQ ((int) recorder.windows.size(), c.windows) << c.samples;
        EXPECT_EQ (result.frameCount, c.frames) << c.samples;
        // Each window supplies 142 frames, so a higher count would mean frames no window produced.
        // The 90 second case uses 7792 of 7810.
        EXPECT_LE (result.frameCount, c.windows * 142);
        EXPECT_EQ (result.hasFrames, c.frames > 0);
        EXPECT_EQ (result.noteFrames.size(), (size_t) c.frames * 88);
        EXPECT_EQ (result.onsetFrames.size(), (size_t) c.frames * 88);
        // The last window reads past the padded signal's end: those samples are zero.
        EXPECT_EQ (recorder.badSamples, 0);
    }
}

TEST (WindowedInference, FramesAreTheMiddleRowsOfEachWindow)
{
    // Long enough for five windows and 587 frames: four full windows of 142 and 19 rows of the
    // fifth, so a partly used last window is covered too.
    const auto signal = rampSignal (4 * 36164 + 5000);
    // With four workers the windows may finish in any order, and the frames must still land by
    // window index.
    for (int workers : { 1, 4 })
    {
        InferenceOptions options;
        options.workerCount = workers;
        Recorder recorder;
        recorder.attach (options, signal);
        mg::Result result;
        ASSERT_TRUE (mgnn::detail::runWindowedInference (signal, result, nullptr, nullptr, options));

        ASSERT_EQ (result.frameCount, (int) ((double) signal.size() / 36164.0 * 142.0));
        long wrong = 0;
        for (int t = 0; t < result.frameCount; ++t)
            for (int b = 0; b < 88; ++b)
            {
                // Of the 172 rows, 15 to 156 are kept and 15 are dropped at each end. Frame 142 is
                // therefore row 15 of window 1, right after row 156 of window 0.
                const float expected = rowValue (t / 142, 15 + t % 142, b);
                // Mismatches are counted rather than checked one by one, so a shifted row gives
                // one failure instead of thousands.
                wrong += result.noteFrames[(size_t) (t * 88 + b)] != expected;
                wrong += result.onsetFrames[(size_t) (t * 88 + b)] != -expected;
            }
        EXPECT_EQ (wrong, 0) << workers << " workers";
        // Both sides of the seam between windows 0 and 1, written out without the formula used in
        // the loop.
        EXPECT_EQ (result.noteFrames[142 * 88], rowValue (1, 15, 0));
        EXPECT_EQ (result.noteFrames[141 * 88 + 87], rowValue (0, 156, 87));
    }
}

TEST (WindowedInference, ProgressRisesToNinetyPercent)
{
    const auto signal = rampSignal (4 * 36164);
    const int windows = (int) ((signal.size() + 3840 + 36163) / 36164);
    InferenceOptions options;
    // One worker makes the order of windows, and so the progress seen before each, predictable.
    options.workerCount = 1;
    // Starts at a value outside the progress range, which shows whether anything was written
    // early.
    std::atomic<float> progress { -1.0f };
    Recorder recorder;
    recorder.attach (options, signal, &progress);

    mg::Result result;
    ASSERT_TRUE (mgnn::detail::runWindowedInference (signal, result, &progress, nullptr, options));
    EXPECT_EQ (progress.load(), 0.9f);
    ASSERT_EQ ((int) recorder.progressSeen.size(), windows);
    EXPECT_EQ (recorder.progressSeen[0], -1.0f); // nothing written before the first window is done
    // The run covers five windows, so the steps are 0.18 apart. The comparison is exact, so
    // regrouping this product and division, here or in the engine, may change the last bit.
    for (int i = 1; i < windows; ++i)
        EXPECT_EQ (recorder.progressSeen[(size_t) i], (float) i * 0.9f / (float) windows);

    // A null progress pointer is fine.
    InferenceOptions quiet;
    Recorder other;
    other.attach (quiet, signal);
    EXPECT_TRUE (mgnn::detail::runWindowedInference (signal, result, nullptr, nullptr, quiet));
}

TEST (WindowedInference, StopRequestEndsBetweenWindows)
{
    const auto signal = rampSignal (10 * 36164);
    std::atomic<bool> stop { false };

    // Requested while window 2 runs: window 3 is never taken.
    InferenceOptions options;
    options.workerCount = 1;
    Recorder recorder;
    recorder.attach (options, signal);
    // Copies the recording function before runWindow is replaced. The new function calls this
    // copy; calling options.runWindow instead would call itself without end.
    auto record = options.runWindow;
    options.runWindow = [&] (const float* w, int i, std::vector<float>& n, std::vector<float>& o, std::vector<float>& c) {
        record (w, i, n, o, c);
        // Set from inside window 2, which still finishes and is recorded; the request takes effect
        // when the next index would be handed out.
        if (i == 2)
            stop = true;
    };

    mg::Result result;
    // The result starts out with frames of an earlier run. A stopped run has to clear them, so
    // that a caller can't take old or half-finished frames for new ones.
    result.frameCount = 7;
    result.hasFrames = true;
    result.noteFrames.assign (7 * 88, 1.0f);
    result.onsetFrames.assign (7 * 88, 1.0f);
    EXPECT_FALSE (mgnn::detail::runWindowedInference (signal, result, nullptr, &stop, options));
    EXPECT_EQ (recorder.windows, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (result.frameCount, 0);
    EXPECT_FALSE (result.hasFrames);
    EXPECT_TRUE (result.noteFrames.empty());
    EXPECT_TRUE (result.onsetFrames.empty());

    // Requested before the call: no window runs, also with several workers.
    InferenceOptions many;
    // The flag is still set from the run above, so no worker may take a window.
    many.workerCount = 4;
    Recorder none;
    none.attach (many, signal);
    EXPECT_FALSE (mgnn::detail::runWindowedInference (signal, result, nullptr, &stop, many));
    EXPECT_TRUE (none.windows.empty());

    // A stop flag that stays clear changes nothing.
    stop = false;
    InferenceOptions plain;
    Recorder all;
    all.attach (plain, signal);
    EXPECT_TRUE (mgnn::detail::runWindowedInference (signal, result, nullptr, &stop, plain));
    // Ten hops plus the lead-in need 11 windows, and 10 x 142 gives 1420 frames. The result
    // emptied by the stopped runs is filled again.
    EXPECT_EQ (all.windows.size(), 11u);
    EXPECT_EQ (result.frameCount, 1420);
}

TEST (WindowedInference, WorkerFailureIsRethrownAfterJoiningEveryThread)
{
    const auto signal = rampSignal (20 * 36164);
    for (int workers : { 1, 4, 8 })
    {
        InferenceOptions options;
        options.workerCount = workers;
        std::atomic<int> ran { 0 };
        std::atomic<bool> recorded { false };
        // Signals that the failure has been stored, which is what the waiting windows below look
        // for.
        options.workerHooks.afterFailure = [&] { recorded = true; };
        options.runWindow = [&] (const float*, int i, std::vector<float>& n, std::vector<float>& o, std::vector<float>&) {
            ++ran;
            if (i == 3)
                throw std::bad_alloc();
            // Later windows hold back until window 3's failure is recorded, so a worker that
            // is slow to reach window 3 cannot let the others finish every window first.
            if (i > 3)
            {
                // The time limit keeps the test from hanging if the hook is never called; the
                // checks after the run then report it.
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
                while (! recorded && std::chrono::steady_clock::now() < limit)
                    std::this_thread::yield();
            }
            n.assign (172 * 88, 0.0f);
            o.assign (172 * 88, 0.0f);
        };
        mg::Result result;
        EXPECT_THROW (mgnn::detail::runWindowedInference (signal, result, nullptr, nullptr, options), std::bad_alloc)
            << workers << " workers";
        // A single worker stops at the failing window; with several, each of the others
        // finishes at most the one window it holds when the failure is recorded.
        EXPECT_TRUE (recorded.load());
        // Windows 0 to 3 make the 4. Four workers may run at most 7 windows and eight at most 11,
        // out of 21, so the bound shows that handing out really ended.
        if (workers == 1)
            EXPECT_EQ (ran.load(), 4);
        else
            EXPECT_LE (ran.load(), 4 + workers - 1) << workers << " workers";
    }
}

TEST (WindowedInference, ThreadStartFailureIsRethrownAfterJoiningStartedThreads)
{
    const auto signal = rampSignal (20 * 36164);
    InferenceOptions options;
    options.workerCount = 8;
    std::atomic<int> started { 0 };
    // Runs on the calling thread before each start, so throwing here looks to the engine like a
    // thread that could not be created. Threads 1 and 2 are counted, and thread 3 throws before
    // the count.
    options.workerHooks.beforeThreadStart = [&] (int thread) {
        if (thread == 3)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        ++started;
    };
    // Nothing holds the windows back in this test, so the two started threads may finish any
    // number before the failure is recorded. The upper bound is just the 21 windows of the signal.
    std::atomic<int> ran { 0 };
    options.runWindow = [&] (const float*, int, std::vector<float>& n, std::vector<float>& o, std::vector<float>&) {
        ++ran;
        n.assign (172 * 88, 0.0f);
        o.assign (172 * 88, 0.0f);
    };

    mg::Result result;
    // A try block rather than EXPECT_THROW, because the error code is checked as well as the type.
    try
    {
        mgnn::detail::runWindowedInference (signal, result, nullptr, nullptr, options);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::system_error& e)
    {
        EXPECT_EQ (e.code(), std::make_error_code (std::errc::resource_unavailable_try_again));
    }
    EXPECT_EQ (started.load(), 2);
    // A run that ended in an exception must not claim to have frames.
    EXPECT_FALSE (result.hasFrames);
    // The exception came out of the call, so the two started threads were joined (a
    // joinable std::thread destroyed unjoined would have ended the process).
    EXPECT_LE (ran.load(), 21);
}
