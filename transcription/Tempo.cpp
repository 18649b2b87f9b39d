/*
 * Finds a tempo in a file name or in the periodicity of an onset envelope. The name search returns
 * 0 for no match, and the estimate ignores a hint of 0, so one can feed the other. A positive hint
 * is returned unchanged; otherwise tempos from 70 to 170 BPM are scored by autocorrelation.
 */
#include "transcription/Tempo.h"

#include <algorithm>
#include <cmath>

namespace mg
{

namespace
{
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

constexpr int lowestNamedBpm = 50;
constexpr int highestNamedBpm = 220;
} // namespace

double bpmFromFileName (const juce::String& fileName)
{
    const auto name = fileName.toLowerCase();
    const juce::Array<juce::juce_wchar> chars (name.toUTF32().getAddress(), name.length());
    const int length = chars.size();

    for (int i = 0; i < length; ++i)
    {
        // Starts only at the first digit of a run, so 1120 is never read as 120.
        if (! isDigit (chars[i]) || (i > 0 && isDigit (chars[i - 1])))
            continue;

        // The value of the digit run, saturated so that a long run cannot overflow; any value
        // that large is out of range anyway.
        int end = i;
        long long value = 0;
        while (end < length && isDigit (chars[end]))
        {
            value = std::min (value * 10 + (chars[end] - '0'), 1000000000LL);
            ++end;
        }

        if (value < lowestNamedBpm || value > highestNamedBpm)
            continue;

        // Only whitespace may separate number and word: "120 bpm" matches, "120_bpm" does not.
        if (name.substring (end).trimStart().startsWith ("bpm"))
            return (double) value;
        if (i >= 3 && name.substring (0, i).trimEnd().endsWith ("bpm"))
            return (double) value;
    }

    return 0.0;
}

double estimateBpm (const std::vector<float>& envelope, double hopSeconds, double hint)
{
    if (hint > 0.0)
        return hint;

    const auto size = (long long) envelope.size();
    double bestBpm = 100.0;
    double bestScore = 0.0;

    for (int c = 0; c <= 200; ++c)
    {
        const double bpm = 70.0 + 0.5 * (double) c;
        const double period = 60.0 / bpm / hopSeconds; // beat period in envelope frames

        double sum = 0.0;
        long long terms = 0;
        for (int multiple = 1; multiple <= 4; ++multiple)
        {
            const double lag = (double) multiple * period;
            // Interpolation reads index r + 1, which equals firstBeyond + j, so the loop bound
            // keeps it inside the envelope. A lag of 86.13 gives 87: j = 0 blends values 86 and
            // 87.
            const auto firstBeyond = (long long) std::floor (lag + 1.0);
            for (long long j = 0; firstBeyond + j < size; ++j)
            {
                const double position = lag + (double) j;
                const auto r = (long long) std::floor (position);
                const double f = position - (double) r;
                sum += ((double) envelope[(size_t) r + 1] * f + (1.0 - f) * (double) envelope[(size_t) r])
                       * (double) envelope[(size_t) j];
                ++terms;
            }
        }

        // Distance from 100 BPM in octaves, over 0.9; at 70 BPM the score is multiplied by about
        // 0.85.
        const double preference = std::log2 (bpm / 100.0) / 0.9;
        const double score = (terms > 0 ? sum / (double) terms : sum) * std::exp (-0.5 * (preference * preference));
        // Strict, so a silent or empty envelope keeps 100 BPM and ties keep the slower tempo.
        if (score > bestScore)
        {
            bestScore = score;
            bestBpm = bpm;
        }
    }

    return std::round (bestBpm);
}

} // namespace mg
