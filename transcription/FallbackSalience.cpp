/*
 * Finds the pitches of one frame by repeated extraction. A step scores the semitones from the
 * peaks near their harmonics, takes the best, may move it down by octaves, and writes its score to
 * the row. It then weakens that pitch's harmonics in the private copy of the amplitudes, so the
 * next step sees what is left. At most six pitches come out. The row has to be zero on entry,
 * because a positive cell means that the pitch is already taken.
 */
#include "transcription/FallbackDetector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mg
{

namespace
{
constexpr double harmonicLimit = 5200.0; // Hz: harmonics above take no part
constexpr int scoredHarmonics = 10;
constexpr int removedHarmonics = 40;
constexpr int extractionSteps = 6;
// About 40 cents to either side, less than half a semitone, so the bands of neighbouring
// fundamentals do not overlap: the one at 440 Hz ends at 450.3 Hz and the next begins at 455.4 Hz.
constexpr double bandLow = 0.977;
constexpr double bandHigh = 1.0234;

struct Fundamentals
{
    std::array<double, fallbackSemitones> hz {};
    std::array<float, scoredHarmonics + 1> weight {}; // h^0.55

    Fundamentals()
    {
        for (int k = 0; k < fallbackSemitones; ++k)
            hz[(size_t) k] = 440.0 * std::pow (2.0, (double) (k - 41) / 12.0);
        for (int h = 1; h <= scoredHarmonics; ++h)
            weight[(size_t) h] = std::pow ((float) h, 0.55f);
    }
};

const Fundamentals& fundamentals()
{
    static const Fundamentals table;
    return table;
}

// Peaks are in ascending frequency: the band around f is one contiguous index range.
struct Band
{
    // Half-open: equal ends mean no peak in the band, for which bandMax returns 0.
    int from = 0, to = 0;
};

Band bandAround (const std::vector<double>& freqs, double f)
{
    const double lo = bandLow * f;
    const double hi = bandHigh * f;
    const auto first = std::lower_bound (freqs.begin(), freqs.end(), lo);
    auto last = first;
    while (last != freqs.end() && *last <= hi)
        ++last;
    return { (int) (first - freqs.begin()), (int) (last - freqs.begin()) };
}

float bandMax (const std::vector<float>& amps, Band band)
{
    float m = 0.0f;
    for (int i = band.from; i < band.to; ++i)
        m = std::max (m, amps[(size_t) i]);
    return m;
}

float bandMax (const std::vector<double>& freqs, const std::vector<float>& amps, double f)
{
    return bandMax (amps, bandAround (freqs, f));
}
} // namespace

double fallbackFundamental (int semitone) noexcept
{
    return fundamentals().hz[(size_t) semitone];
}

void computeSalience (const std::vector<double>& freqs, std::vector<float> amps, float* row)
{
    const auto& table = fundamentals();

    float frameMax = 0.0f;
    for (auto a : amps)
        frameMax = std::max (frameMax, a);

    // The frequencies never change during the extraction, so the bands of the scored
    // harmonics are found once and only their amplitudes are re-read in every step.
    std::array<std::array<Band, scoredHarmonics>, fallbackSemitones> bands {};
    // High pitches have fewer harmonics under the limit: index 72 is about 2637 Hz, so only its
    // fundamental counts.
    std::array<int, fallbackSemitones> harmonicCount {};
    for (int k = 0; k < fallbackSemitones; ++k)
    {
        int h = 1;
        for (; h <= scoredHarmonics && (double) h * table.hz[(size_t) k] <= harmonicLimit; ++h)
            bands[(size_t) k][(size_t) (h - 1)] = bandAround (freqs, (double) h * table.hz[(size_t) k]);
        harmonicCount[(size_t) k] = h - 1;
    }

    std::array<float, fallbackSemitones> score {};
    float first = 0.0f;

    for (int step = 0; step < extractionSteps; ++step)
    {
        int bestK = -1;
        float bestScore = 0.0f;
        float bestFundamental = 0.0f;

        for (int k = 0; k < fallbackSemitones; ++k)
        {
            // A harmonic adds its amplitude divided by h^0.55: amplitudes 1 and 0.5 give 1 + 0.5 /
            // 1.46 = 1.34.
            float sum = 0.0f;
            float maxH = 0.0f;
            float fundamental = 0.0f;
            int sounding = 0;
            for (int h = 1; h <= harmonicCount[(size_t) k]; ++h)
            {
                const float g = bandMax (amps, bands[(size_t) k][(size_t) (h - 1)]);
                if (h == 1)
                    fundamental = g;
                maxH = std::max (maxH, g);
                sum += g / table.weight[(size_t) h];
                if (g > 0.0f)
                    ++sounding;
            }

            // A weak fundamental under strong harmonics is more likely an overtone.
            if (fundamental < 0.12f * maxH)
                sum *= 0.15f;
            else if (fundamental < 0.3f * maxH)
                sum *= 0.55f;
            // A lone partial counts half below index 56 (about 1047 Hz). From there up, four
            // harmonics or fewer fit under the limit, so a lone one says less.
            if (sounding < 2 && k < 56)
                sum *= 0.5f;

            score[(size_t) k] = sum;
            if (sum > 0.0f && sum > bestScore)
            {
                bestK = k;
                bestScore = sum;
                bestFundamental = fundamental;
            }
        }

        // Prefer the octave below when its odd harmonics sound too.
        while (bestK >= 12)
        {
            const double f = table.hz[(size_t) (bestK - 12)];
            std::array<float, 7> a {};
            for (int h = 1; h <= 6; ++h)
                a[(size_t) h] = bandMax (freqs, amps, (double) h * f);
            // Seen from the lower octave, the even harmonics are the candidate's own and the odd
            // ones are new evidence. With a[1] to a[6] at 0.5, 1, 0.4, 0.6, 0.3, 0.5 and a frame
            // maximum of 1, the even mean is 0.7 and the odd mean 0.4, above 0.28, so the
            // candidate moves down.
            const float even = (a[2] + a[4] + a[6]) / 3.0f;
            if (! (a[1] > 0.3f * even && (a[1] + a[3] + a[5]) / 3.0f > 0.4f * even && a[1] > 0.05f * frameMax))
                break;

            bestK -= 12;
            if (score[(size_t) bestK] > 0.0f)
                bestScore = std::max (bestScore, score[(size_t) bestK]);
            bestFundamental = a[1];
        }

        // Either nothing scored, or the best pitch was taken in an earlier step and keeps the
        // score it got there.
        if (bestK < 0 || row[bestK] > 0.0f)
            break;
        if (step == 0)
            first = bestScore;
        else if (bestScore < 0.2f * first || bestFundamental < 0.06f * frameMax)
            break;
        // Matters for the first step; later ones have already passed the stricter 0.06 limit.
        if (bestFundamental < 0.02f * frameMax)
            break;

        row[bestK] = bestScore;

        // Take the pitch's harmonics out of the peaks before looking for the next pitch.
        const double f0 = table.hz[(size_t) bestK];
        std::array<int, removedHarmonics + 1> found {};
        found.fill (-1);
        float harmonicSum = 0.0f;
        int harmonicsFound = 0;
        int lastHarmonic = 0;
        for (int h = 1; (double) h * f0 < harmonicLimit && h <= removedHarmonics; ++h)
        {
            lastHarmonic = h;
            const auto band = bandAround (freqs, (double) h * f0);
            float strongest = 0.0f;
            for (int i = band.from; i < band.to; ++i)
            {
                if (amps[(size_t) i] > strongest)
                {
                    strongest = amps[(size_t) i];
                    found[(size_t) h] = i;
                }
            }
            // The average comes from the first ten harmonics at most, while up to 40 are weakened.
            if (h <= scoredHarmonics && strongest > 0.0f)
            {
                harmonicSum += strongest;
                ++harmonicsFound;
            }
        }
        const float average = harmonicsFound > 0 ? harmonicSum / (float) harmonicsFound : 0.0f;

        for (int h = 1; h <= lastHarmonic; ++h)
        {
            const int i = found[(size_t) h];
            if (i < 0)
                continue;
            auto& a = amps[(size_t) i];
            if (h == 1)
            {
                a *= 0.03f;
                continue;
            }
            const float factor = (h == 2 || h == 4) ? 1.5f : 2.5f;
            // A peak far above the average may be shared with another pitch, so it loses just the
            // average. With an average of 0.4, a second harmonic of 0.7 exceeds 0.6 and keeps 0.3,
            // but a third harmonic of 0.7 is below 1.0 and drops to 0.021.
            a = a > factor * average ? a - average : a * 0.03f;
        }
    }
}

} // namespace mg
