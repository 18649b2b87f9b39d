#include "transcription/NoteDecoder.h"

#include "transcription/NoteOrder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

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
    std::vector<float> onsets (result.onsetFrames.begin(), result.onsetFrames.begin() + (std::ptrdiff_t) cells);
    std::vector<float> inferred (cells, 0.0f);
    float maxDiff = 1e-9f;
    float maxOnset = 0.0f;
    for (auto v : onsets)
        maxOnset = std::max (maxOnset, v);
    for (size_t c = 2 * bins; c < cells; ++c)
    {
        const float d = std::max (0.0f, std::min (note[c] - note[c - bins], note[c] - note[c - 2 * bins]));
        inferred[c] = d;
        maxDiff = std::max (maxDiff, d);
    }
    for (size_t c = 0; c < cells; ++c)
        onsets[c] = std::max (onsets[c], maxOnset * inferred[c] / maxDiff);

    Decoding dec { note, std::vector<float> (note.begin(), note.begin() + (std::ptrdiff_t) cells), {}, n };

    // First pass: onset peaks, latest first (frame descending, then bin descending).
    for (int t = n - 2; t >= 1; --t)
    {
        for (int p = lastBin; p >= 0; --p)
        {
            const float v = onsets[(size_t) t * bins + (size_t) p];
            if (! (v >= th.onset && v > onsets[(size_t) (t - 1) * bins + (size_t) p]
                   && v > onsets[(size_t) (t + 1) * bins + (size_t) p]))
                continue;

            int i = t + 1;
            int k = 0;
            while (i < n - 1 && k < energyTolerance)
            {
                k = dec.cell (i, p) < th.frame ? k + 1 : 0;
                ++i;
            }
            i -= k;

            if (i - t <= th.minimumLength)
                continue;

            for (int j = t; j < i; ++j)
                dec.clearWithNeighbours (j, p);

            dec.emit (p, t, i, dec.meanActivation (p, t, i));
        }
    }

    // Second pass: the strongest activations left become notes of their own, grown forwards
    // and backwards from their strongest cell.
    std::vector<int32_t> order;
    for (size_t c = 0; c < cells; ++c)
        if (dec.remaining[c] > th.frame)
            order.push_back ((int32_t) c);
    std::sort (order.begin(), order.end(),
               [&] (int32_t a, int32_t b) { return dec.remaining[(size_t) a] > dec.remaining[(size_t) b]; });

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
