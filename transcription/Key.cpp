/*
 * Scores 24 candidate keys against the notes and stores the best. One pass fills twelve
 * pitch-class totals and a second finds the opening pitch, whose bonus waits until the totals are
 * complete because it is a share of their sum. The key is overwritten even when no note counts.
 */
#include "transcription/Key.h"

#include <algorithm>
#include <cmath>

namespace mg
{

namespace
{
constexpr float majorProfile[12] = { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
constexpr float minorProfile[12] = { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

constexpr float countingConfidence = 0.05f;
constexpr float firstNoteConfidence = 0.1f;
constexpr double firstNoteWindow = 0.08; // seconds: notes this close to the first count as first
constexpr int lowRegisterTop = 51;       // D#3: bass notes weigh more
constexpr float firstNoteBonus = 0.12f;  // share of the total added to the first note's class

int pitchClass (int pitch) noexcept { return ((pitch % 12) + 12) % 12; }
} // namespace

float correlate12 (const float* a, const float* b)
{
    float sumA = 0.0f, sumB = 0.0f;
    for (int j = 0; j < 12; ++j)
    {
        sumA += a[j];
        sumB += b[j];
    }
    const float meanA = sumA / 12.0f;
    const float meanB = sumB / 12.0f;

    float num = 0.0f, varA = 0.0f, varB = 0.0f;
    for (int j = 0; j < 12; ++j)
    {
        const float da = a[j] - meanA;
        const float db = b[j] - meanB;
        num += da * db;
        varA += da * da;
        varB += db * db;
    }
    return num / std::sqrt (varA * varB + 1e-12f);
}

void detectKey (Result& result)
{
    float hist[12] = {};
    for (const auto& n : result.notes)
    {
        // Negated so that a NaN confidence is skipped too.
        if (! (n.confidence > countingConfidence))
            continue;
        const float weight = n.pitch <= lowRegisterTop ? 1.5f : 1.0f;
        hist[pitchClass (n.pitch)] += (float) (n.end - n.start) * n.velocity * weight;
    }

    // The opening note (the lowest of those that start together) often names the key.
    bool haveFirst = false;
    double reference = 0.0;
    int firstPitch = 0;
    for (const auto& n : result.notes)
    {
        if (! (n.confidence > firstNoteConfidence))
            continue;
        // The first counted note sets the reference, and only one starting more than 0.08 s
        // earlier replaces it. With the reference at 1.00, a note at 1.05 can only lower the pitch
        // and one at 1.20 is ignored.
        if (! haveFirst || n.start < reference - firstNoteWindow)
        {
            haveFirst = true;
            reference = n.start;
            firstPitch = n.pitch;
        }
        else if (n.start < reference + firstNoteWindow)
        {
            firstPitch = std::min (firstPitch, n.pitch);
        }
    }

    if (haveFirst)
    {
        float total = 0.0f;
        for (auto v : hist)
            total += v;
        hist[pitchClass (firstPitch)] += firstNoteBonus * total;
    }

    // Below the lowest correlation, -1, so root 0 major is taken first. Later keys must score
    // strictly higher, so an empty histogram, where all score 0, keeps it.
    float best = -2.0f;
    for (int i = 0; i < 12; ++i)
    {
        float rotated[12];
        // Moves candidate root i to index 0, where the profiles hold their tonic: for i = 7,
        // rotated[5] is hist[0].
        for (int j = 0; j < 12; ++j)
            rotated[j] = hist[(i + j) % 12];

        const float major = correlate12 (rotated, majorProfile);
        if (major > best)
        {
            best = major;
            result.keyRoot = i;
            result.keyMinor = false;
        }
        const float minor = correlate12 (rotated, minorProfile);
        if (minor > best)
        {
            best = minor;
            result.keyRoot = i;
            result.keyMinor = true;
        }
    }
}

} // namespace mg
