/*
 * Turns a note list into chord labels for the bars in view. chordChips lays bar-aligned windows
 * over the view, detectChord weighs a window's notes by pitch class and scores 24 triads against
 * them, and chordName spells the winner. ChordChipCache keeps the last chips beside copies of
 * their inputs, so an unchanged view costs a comparison instead of a new naming. A window without
 * a clear chord stays in the list with an empty label.
 */
#include "ui/ChordNaming.h"

#include "ui/TimeAxis.h"

#include <cmath>

namespace mgui
{

namespace
{
// Sharps for C# and F#, flats for E♭, A♭ and B♭ (U+266D, written as UTF-8 bytes).
const char* const rootNames[12] = { "C", "C#", "D", "E\xe2\x99\xad", "E", "F", "F#", "G", "A\xe2\x99\xad", "A", "B\xe2\x99\xad", "B" };

int pitchClass (int pitch) noexcept
{
    // Restored edits may carry any pitch; keep the index inside the table.
    return ((pitch % 12) + 12) % 12;
}

constexpr float chipWidth = 64.0f;
constexpr float chipOffset = 8.0f;        // from the bar line
constexpr float chipRightLimit = 1244.0f; // the roll's right edge plus 4 units
} // namespace

juce::String chordName (int rootPitchClass, bool minor)
{
    auto name = juce::String::fromUTF8 (rootNames[pitchClass (rootPitchClass)]);
    return minor ? name + "m" : name;
}

juce::String detectChord (const std::vector<mg::Note>& notes, double windowStart, double windowEnd)
{
    float w[12] = {};
    for (const auto& note : notes)
    {
        const double s = std::max (note.start, windowStart);
        const double e = std::min (note.end, windowEnd);
        if (e > s)
        {
            const float bassFactor = note.pitch < 52 ? 1.6f : 1.0f;
            w[pitchClass (note.pitch)] += (float) (e - s) * note.velocity * bassFactor;
        }
    }

    float total = 0.0f;
    for (float x : w)
        total += x;
    // Written negated so that a NaN total, like silence, ends here without a name.
    if (! (total > 1.0e-6f))
        return {};

    float best = -1.0f;
    int root = 0;
    bool minor = false;
    for (int r = 0; r < 12; ++r)
    {
        for (int m = 0; m < 2; ++m)
        {
            const int third = (r + (m == 1 ? 3 : 4)) % 12;
            const int fifth = (r + 7) % 12;
            // For C, E and G weighing 1 each, C major scores 3.0, E minor 1.2 + 1 - 0.45 = 1.75
            // and C minor 1.2 + 0.8 - 0.45 = 1.55. A lone C scores 1.2 as root, so it is named C.
            float score = 1.2f * w[r] + w[third] + 0.8f * w[fifth];
            for (int c = 0; c < 12; ++c)
                if (c != r && c != third && c != fifth)
                    score -= 0.45f * w[c];

            // Strictly better only: on a tie the lower root, and the major triad, stay.
            if (score > best)
            {
                best = score;
                root = r;
                minor = (m == 1);
            }
        }
    }

    // Twelve equal weights of 1 score -1.05 for each triad, so best keeps its initial -1 and
    // nothing is named.
    if (0.3f * total > best)
        return {};
    return chordName (root, minor);
}

std::vector<ChordChip> chordChips (const std::vector<mg::Note>& notes, double viewStart, double viewLength, double bpm)
{
    std::vector<ChordChip> chips;
    if (! (bpm > 0.0) || ! (viewLength > 0.0) || ! std::isfinite (viewStart) || ! std::isfinite (viewLength))
        return chips;

    // Four beats of 60 / bpm seconds: 2 s at 120. An infinite tempo gives 0 here and is turned
    // away by the next test.
    const double bar = 240.0 / bpm;
    if (viewLength / bar > 4096.0 || std::abs (viewStart / bar) > 1.0e6)
        return chips; // no tempo of the program comes near; keeps the bar index an int
    const float barWidth = timeAxisWidth * (float) (bar / viewLength);
    // A 40-unit bar gives pairs, whose chips start 80 units apart and clear the 64-unit chip
    // width.
    const int group = barWidth >= 74.0f ? 1 : (barWidth >= 37.0f ? 2 : 4);

    for (int h = (int) std::floor (viewStart / bar); viewStart + viewLength > h * bar; ++h)
    {
        // Groups start at multiples of their size counted from bar 0, not from the view, so
        // scrolling never regroups the bars.
        if (h % group != 0)
            continue;
        const float x = timeToX (h * bar, viewStart, viewLength) + chipOffset;
        if (x < timeAxisLeft || x + chipWidth > chipRightLimit)
            continue;

        ChordChip chip;
        chip.firstBar = h;
        chip.barCount = group;
        chip.start = h * bar;
        chip.end = (h + group) * bar;
        chip.x = x;
        // The whole group is weighed, even the part outside the view, so its name holds while
        // scrolling.
        chip.label = detectChord (notes, chip.start, chip.end);
        chips.push_back (std::move (chip));
    }
    return chips;
}

//==============================================================================
bool ChordChipCache::matches (const std::vector<mg::Note>& notes, double viewStart, double viewLength, double bpm) const
{
    if (! valid || viewStart != namedViewStart || viewLength != namedViewLength || bpm != namedBpm
        || notes.size() != namedNotes.size())
        return false;

    // Only what the naming reads.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& a = notes[i];
        const auto& b = namedNotes[i];
        if (a.pitch != b.pitch || a.start != b.start || a.end != b.end || a.velocity != b.velocity)
            return false;
    }
    return true;
}

const std::vector<ChordChip>& ChordChipCache::get (const std::vector<mg::Note>& notes, double viewStart, double viewLength, double bpm)
{
    if (! matches (notes, viewStart, viewLength, bpm))
    {
        chips = chordChips (notes, viewStart, viewLength, bpm);
        // A copy, because the caller may change its own list in place before the next call.
        namedNotes = notes;
        namedViewStart = viewStart;
        namedViewLength = viewLength;
        namedBpm = bpm;
        valid = true;
        ++namingCount;
    }
    return chips;
}

} // namespace mgui
