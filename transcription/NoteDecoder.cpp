#include "transcription/NoteDecoder.h"

#include "transcription/NoteOrder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace mg
{

namespace
{
constexpr int bins = numPitchBins;
constexpr int lastBin = bins - 1;
constexpr int energyTolerance = 11; // frames below the frame threshold that end a note

struct Decoding
{
    const std::vector<float>& note;
    std::vector<float> remaining;
    std::vector<Note> notes;
    int frames;

    float& cell (int t, int p) { return remaining[(size_t) t * bins + (size_t) p]; }

    // Clears a cell and its two neighbouring pitches, so that a note's harmonics-adjacent
    // leakage does not become a note of its own.
    void clearWithNeighbours (int t, int p)
    {
        cell (t, p) = 0.0f;
        if (p < lastBin)
            cell (t, p + 1) = 0.0f;
        if (p > 0)
            cell (t, p - 1) = 0.0f;
    }

    float meanActivation (int p, int from, int to) const
    {
        double sum = 0.0;
        for (int j = from; j < to; ++j)
            sum += note[(size_t) j * bins + (size_t) p];
        return (float) (sum / (double) std::max (1, to - from));
    }

    void emit (int p, int startFrame, int endFrame, float amplitude)
    {
        Note n;
        n.pitch = p + lowestBinNote;
        n.start = networkFrameTime (startFrame);
        n.end = networkFrameTime (std::min (endFrame, frames - 1));
        n.velocity = juce::jlimit (0.15f, 1.0f, amplitude * 1.15f + 0.22f);
        n.confidence = amplitude;
        notes.push_back (n);
    }
};

#if defined(__SSE2__)
// The largest of start and the four lanes, taken in the scalar loop's order.
float maxOfLanes (__m128 lanes, float start)
{
    alignas (16) float values[4];
    _mm_store_ps (values, lanes);
    for (auto v : values)
        start = std::max (start, v);
    return start;
}
#endif

// Inferred onsets: every cell of onsets becomes max(onset, maxOnset * rise / maxRise), where
// rise = max(0, min(note - note one frame earlier, note - note two frames earlier)) from the
// third frame on and 0 before, and maxRise the largest rise (at least 1e-9).
//
// The SSE2 path gives the same bits as the scalar one: each operand order below reproduces
// std::min / std::max exactly (also for NaN), and the division is the same IEEE division.
void inferOnsets (const float* note, const float* onsetIn, float* onsets, size_t cells)
{
    constexpr size_t lag1 = bins, lag2 = 2 * bins;
    float maxOnset = 0.0f;
    float maxRise = 1e-9f;
    size_t c = 0;

#if defined(__SSE2__)
    {
        __m128 onsetLanes = _mm_set1_ps (maxOnset);
        for (; c + 4 <= cells; c += 4)
            onsetLanes = _mm_max_ps (_mm_loadu_ps (onsetIn + c), onsetLanes); // std::max (lanes, v)
        maxOnset = maxOfLanes (onsetLanes, maxOnset);
    }
#endif
    for (; c < cells; ++c)
        maxOnset = std::max (maxOnset, onsetIn[c]);

    // Rises into onsets first (0 for the first two frames), then the scaled maximum.
    std::fill (onsets, onsets + std::min (cells, lag2), 0.0f);
    c = lag2;
#if defined(__SSE2__)
    {
        const __m128 zero = _mm_setzero_ps();
        __m128 riseLanes = _mm_set1_ps (maxRise);
        for (; c + 4 <= cells; c += 4)
        {
            const __m128 n = _mm_loadu_ps (note + c);
            const __m128 a = _mm_sub_ps (n, _mm_loadu_ps (note + c - lag1));
            const __m128 b = _mm_sub_ps (n, _mm_loadu_ps (note + c - lag2));
            const __m128 rise = _mm_max_ps (_mm_min_ps (b, a), zero); // std::max (0, std::min (a, b))
            _mm_storeu_ps (onsets + c, rise);
            riseLanes = _mm_max_ps (rise, riseLanes);
        }
        maxRise = maxOfLanes (riseLanes, maxRise);
    }
#endif
    for (; c < cells; ++c)
    {
        const float rise = std::max (0.0f, std::min (note[c] - note[c - lag1], note[c] - note[c - lag2]));
        onsets[c] = rise;
        maxRise = std::max (maxRise, rise);
    }

    c = 0;
#if defined(__SSE2__)
    {
        const __m128 scale = _mm_set1_ps (maxOnset);
        const __m128 divisor = _mm_set1_ps (maxRise);
        for (; c + 4 <= cells; c += 4)
        {
            const __m128 inferred = _mm_div_ps (_mm_mul_ps (scale, _mm_loadu_ps (onsets + c)), divisor);
            _mm_storeu_ps (onsets + c, _mm_max_ps (inferred, _mm_loadu_ps (onsetIn + c))); // std::max (onset, inferred)
        }
    }
#endif
    for (; c < cells; ++c)
        onsets[c] = std::max (onsetIn[c], maxOnset * onsets[c] / maxRise);
}

// Calls fn (p) for every bin p of one frame row (88 values) whose value is at least the
// threshold, bins descending. Most cells are far below it, so four are tested at once.
template <typename Fn>
void forEachAtLeastDescending (const float* row, float threshold, Fn&& fn)
{
#if defined(__SSE2__)
    static_assert (bins % 4 == 0, "rows are scanned in groups of four");
    const __m128 limit = _mm_set1_ps (threshold);
    for (int group = bins - 4; group >= 0; group -= 4)
    {
        const int mask = _mm_movemask_ps (_mm_cmpge_ps (_mm_loadu_ps (row + group), limit));
        for (int lane = 3; lane >= 0 && mask != 0; --lane)
            if ((mask >> lane) & 1)
                fn (group + lane);
    }
#else
    for (int p = bins - 1; p >= 0; --p)
        if (row[p] >= threshold)
            fn (p);
#endif
}

// Appends the index of every value strictly above the threshold, ascending.
void collectAbove (const float* values, size_t count, float threshold, std::vector<int32_t>& out)
{
    size_t c = 0;
#if defined(__SSE2__)
    const __m128 limit = _mm_set1_ps (threshold);
    for (; c + 4 <= count; c += 4)
    {
        const int mask = _mm_movemask_ps (_mm_cmpgt_ps (_mm_loadu_ps (values + c), limit));
        for (int lane = 0; lane < 4 && mask != 0; ++lane)
            if ((mask >> lane) & 1)
                out.push_back ((int32_t) (c + (size_t) lane));
    }
#endif
    for (; c < count; ++c)
        if (values[c] > threshold)
            out.push_back ((int32_t) c);
}
} // namespace

double networkFrameTime (int frame) noexcept
{
    return (double) frame * 256.0 / 22050.0 - std::floor ((double) frame / 172.0) * 0.010326077097505668;
}

DecoderThresholds decoderThresholdsFor (float s)
{
    // Subtracted in float: 0.26999998, one step below the float nearest 0.27.
    constexpr float frameSlope = 0.45f - 0.18f;

    DecoderThresholds t;
    t.onset = 0.75f - 0.47f * s;
    t.frame = 0.45f - frameSlope * s;
    t.minimumLength = juce::roundToInt ((double) (9.0f - 5.0f * s)); // halves to even
    return t;
}

std::vector<Note> decodeNotes (const Result& result, float sensitivity)
{
    return decodeNotesWithThresholds (result, decoderThresholdsFor (sensitivity));
}

std::vector<Note> decodeNotesWithThresholds (const Result& result, const DecoderThresholds& th)
{
    const int n = result.frameCount;
    const auto cells = (size_t) std::max (0, n) * bins;
    if (n <= 2 || result.noteFrames.size() < cells || result.onsetFrames.size() < cells)
        return {};

    const auto& note = result.noteFrames;

    // Onsets inferred from rising note activations, scaled to the network's own onset range.
    std::vector<float> onsets (cells);
    inferOnsets (note.data(), result.onsetFrames.data(), onsets.data(), cells);

    Decoding dec { note, std::vector<float> (note.begin(), note.begin() + (std::ptrdiff_t) cells), {}, n };

    // First pass: onset peaks, latest first (frame descending, then bin descending).
    const float onsetThreshold = th.onset;
    for (int t = n - 2; t >= 1; --t)
    {
        const float* row = onsets.data() + (size_t) t * bins;
        forEachAtLeastDescending (row, onsetThreshold, [&] (int p) {
            const float v = row[p];
            if (! (v > row[p - bins] && v > row[p + bins]))
                return;

            int i = t + 1;
            int k = 0;
            while (i < n - 1 && k < energyTolerance)
            {
                k = dec.cell (i, p) < th.frame ? k + 1 : 0;
                ++i;
            }
            i -= k;

            if (i - t <= th.minimumLength)
                return;

            for (int j = t; j < i; ++j)
                dec.clearWithNeighbours (j, p);

            dec.emit (p, t, i, dec.meanActivation (p, t, i)); });
    }

    // Second pass: the strongest activations left become notes of their own, grown forwards
    // and backwards from their strongest cell.
    std::vector<int32_t> order;
    collectAbove (dec.remaining.data(), cells, th.frame, order);
    std::sort (order.begin(), order.end(), [&] (int32_t a, int32_t b) { return dec.remaining[(size_t) a] > dec.remaining[(size_t) b]; });

    for (auto c : order)
    {
        if (dec.remaining[(size_t) c] <= th.frame)
            continue;

        const int t = c / bins;
        const int p = c % bins;
        dec.cell (t, p) = 0.0f;

        int i = t + 1;
        int k = 0;
        while (i < n - 1 && k < energyTolerance)
        {
            k = dec.cell (i, p) < th.frame ? k + 1 : 0;
            dec.clearWithNeighbours (i, p);
            ++i;
        }
        const int end = i - 1 - k;

        i = t - 1;
        k = 0;
        while (i > 0 && k < energyTolerance)
        {
            k = dec.cell (i, p) < th.frame ? k + 1 : 0;
            dec.clearWithNeighbours (i, p);
            --i;
        }
        const int start = i + 1 + k;

        if (end - start <= th.minimumLength)
            continue;

        dec.emit (p, start, end, dec.meanActivation (p, start, end));
    }

    sortNotesByStart (dec.notes);
    return std::move (dec.notes);
}

} // namespace mg
