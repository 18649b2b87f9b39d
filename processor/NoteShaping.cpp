/*
 * Turns an analysis result into the final note list through a chain of steps, each taking the list
 * the previous one produced. shapeNotes runs the chain: candidates, optional clean-up, mode
 * filter, grid, overlap merge. No state is shared, so the same result and settings give the same
 * notes. Clean-up and the chord filter both compare notes by closeness of start, through
 * forEachNearbyPair. Times are in seconds throughout, velocities are fractions around 0..1, and
 * pitches are MIDI note numbers.
 */
#include "processor/NoteShaping.h"

#include "transcription/NoteOrder.h"
#include "transcription/NoteDecoder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mg
{

namespace
{
constexpr double cellSeconds = 0.01;

// In C++ the remainder of a negative number is negative, so 12 is added before the second modulo:
// -1 gives -1, then 11. The result can therefore index a 12-entry table for a negative pitch too.
int pitchClass (int pitch) noexcept { return ((pitch % 12) + 12) % 12; }

// Indices of the notes sorted by start. The pairwise tests below only ever compare notes
// whose starts lie less than a fixed distance apart; since |start_j - start_i| grows with
// the distance in this order, the partners of a note form one contiguous run of it, which
// a sliding window finds without looking at every pair.
std::vector<size_t> byStart (const std::vector<Note>& notes)
{
    std::vector<size_t> order (notes.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return notes[a].start < notes[b].start; });
    return order;
}

// Calls visit (i, j) for every ordered pair of distinct notes with |start_j - start_i| < window;
// visit returns false to stop looking at the partners of i.
template <typename Visit>
void forEachNearbyPair (const std::vector<Note>& notes, double window, Visit&& visit)
{
    const auto order = byStart (notes);
    const size_t n = order.size();
    size_t lo = 0, hi = 0;

    for (size_t k = 0; k < n; ++k)
    {
        const auto i = order[k];
        const double start = notes[i].start;

        // Starts ascend with k, so a note that has fallen out of the window stays out for later k.
        // Neither lo nor hi moves back, which keeps finding the runs linear after the sort.
        while (lo < k && ! (std::abs (notes[order[lo]].start - start) < window))
            ++lo;
        if (hi < k)
            hi = k;
        while (hi < n && std::abs (notes[order[hi]].start - start) < window)
            ++hi;

        for (size_t m = lo; m < hi; ++m)
        {
            const auto j = order[m];
            if (j != i && std::abs (notes[j].start - start) < window && ! visit (i, j))
                break;
        }
    }
}

// Semitone distances of the second, third and fourth harmonics: 12, 19 and 24. The lower note must
// also be clearly louder (an upper velocity of 0.4 needs at least 0.6 below it) and must last
// until at most 50 ms before the upper one ends.
bool isHarmonicOf (const Note& upper, const Note& lower) noexcept
{
    const int interval = upper.pitch - lower.pitch;
    return (interval == 12 || interval == 19 || interval == 24)
           && lower.velocity >= 1.5f * upper.velocity
           && lower.end >= upper.end - 0.05;
}
} // namespace

std::vector<Note> candidateNotes (const Result& result, const NoteSettings& settings)
{
    const float s = settings.sensitivity;
    std::vector<Note> out;

    if (result.hasFrames)
    {
        // decodeNotes already takes the sensitivity into account, so only the pitch limit is
        // applied here.
        for (const auto& n : decodeNotes (result, s))
            if (n.pitch >= settings.minNote)
                out.push_back (n);
        return out;
    }

    // Higher sensitivity lowers both thresholds. At 0 a note needs confidence 0.42 and 0.12 s; at
    // 1 it needs 0.03 and 0.045 s; at the default 0.55 about 0.21 and 0.079 s.
    const float minConfidence = 0.42f - 0.39f * s;
    const double minLength = 0.12 - 0.075 * (double) s;
    for (const auto& n : result.notes)
        if (n.confidence >= minConfidence && (n.end - n.start) >= minLength && n.pitch >= settings.minNote)
            out.push_back (n);
    return out;
}

std::vector<Note> cleanUpNotes (const std::vector<Note>& notes, int keyRoot, bool keyMinor)
{
    static constexpr int majorDegrees[] = { 0, 2, 4, 5, 7, 9, 11 };
    static constexpr int minorDegrees[] = { 0, 2, 3, 5, 7, 8, 10 };

    bool inScale[12] = {};
    for (int degree : keyMinor ? minorDegrees : majorDegrees)
        inScale[pitchClass (keyRoot + degree)] = true;
    // Minor keys also accept the raised seventh, as in harmonic minor. For A minor (root 9), 9 +
    // 11 = 20 gives pitch class 8, G#, beside the natural G.
    if (keyMinor)
        inScale[pitchClass (keyRoot + 11)] = true;

    // A ghost needs its fundamental among all candidates, dropped ones included.
    std::vector<char> ghost (notes.size(), 0);
    // One fundamental is enough, so the search for note i ends at the first match. Ghosts are only
    // marked here, because erasing them would shift the indices the visitor uses.
    forEachNearbyPair (notes, 0.06, [&] (size_t i, size_t j) {
        if (isHarmonicOf (notes[i], notes[j]))
        {
            ghost[i] = 1;
            return false;
        }
        return true;
    });

    std::vector<Note> out;
    out.reserve (notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const double length = n.end - n.start;
        const bool shortAndSoft = length < 0.07 && n.velocity < 0.5f;
        // Notes outside the key face stricter limits than those in it: 0.15 s at velocity 0.5 is
        // dropped outside the scale but kept inside. Long or loud chromatic notes survive.
        const bool outsideScale = ! inScale[pitchClass (n.pitch)] && length < 0.2 && n.velocity < 0.55f;
        if (! ghost[i] && ! shortAndSoft && ! outsideScale)
            out.push_back (n);
    }

    std::sort (out.begin(), out.end(), noteLess);
    return out;
}

std::vector<Note> filterByMode (const std::vector<Note>& notes, int mode)
{
    if (mode == 0 || mode == 3)
    {
        const bool highest = mode == 0;
        double maxEnd = 0.0;
        for (const auto& n : notes)
            maxEnd = std::max (maxEnd, n.end);

        // The two spare cells keep the list non-empty even without notes. A last end of 1.0 s
        // gives 102 cells.
        const int count = 2 + (int) (maxEnd / cellSeconds);
        std::vector<int> owner ((size_t) count, -1);

        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            const int first = std::max (0, (int) (n.start / cellSeconds));
            const int last = std::min (count, (int) (n.end / cellSeconds));
            for (int c = first; c < last; ++c)
            {
                auto& o = owner[(size_t) c];
                // The comparison is strict, so of two notes with equal pitch the one earlier in
                // the list keeps the cell.
                if (o < 0 || (highest ? n.pitch > notes[(size_t) o].pitch : n.pitch < notes[(size_t) o].pitch))
                    o = (int) i;
            }
        }

        std::vector<int> owned (notes.size(), 0);
        for (int o : owner)
            if (o >= 0)
                ++owned[(size_t) o];

        std::vector<Note> out;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& n = notes[i];
            // A note survives when it owns at least half of its own length in cells: one of 40
            // cells needs 20. The minimum of 1 means a note too short to cover a cell boundary
            // owns nothing and is dropped.
            const int cells = std::max (1, (int) ((n.end - n.start) / cellSeconds));
            if ((double) owned[i] >= 0.5 * (double) cells)
                out.push_back (n);
        }
        return out;
    }

    if (mode == 2)
    {
        std::vector<int> partners (notes.size(), 0);
        // Closeness is measured from each note itself, not along a chain. With different pitches
        // starting at 0.00, 0.05 and 0.10 s, only the middle note has two partners and stays.
        // Counting stops at two, as more would not change the outcome.
        forEachNearbyPair (notes, 0.07, [&] (size_t i, size_t j) {
            if (notes[j].pitch != notes[i].pitch)
                ++partners[i];
            return partners[i] < 2;
        });

        std::vector<Note> out;
        for (size_t i = 0; i < notes.size(); ++i)
            if (partners[i] >= 2)
                out.push_back (notes[i]);
        return out;
    }

    return notes;
}

void quantiseNotes (std::vector<Note>& notes, int quantise, double bpm, float humanise)
{
    // Written as a negated comparison so that a NaN tempo also leaves the notes untouched,
    // velocities included.
    if (quantise < 1 || ! (bpm > 0.0))
        return;

    const double factor = quantise == 1 ? 0.5 : quantise == 2 ? 0.25
                                                              : 0.125;
    // Length of a grid step in seconds: at 120 bpm a beat is 0.5 s, so "1/16" (a quarter of a
    // beat) gives 0.125 s.
    const double step = 60.0 / bpm * factor;
    const double h = humanise;
    const double velocityKeep = 0.35 + 0.65 * h;

    for (auto& n : notes)
    {
        const double s = std::round (n.start / step) * step;
        // The grid end lies at least one step after the grid start, so a short note cannot
        // collapse to nothing. With a 0.125 s step and humanise 0.3, a note from 0.27 to 0.29 s
        // has grid times 0.25 and 0.375, and ends up at 0.256 to 0.3495 s.
        const double e = std::max (std::round (n.end / step) * step, s + step);
        n.start = s + (n.start - s) * h;
        n.end = e + (n.end - e) * h;
        // Velocities are drawn towards 0.8, but keep 35 % of their distance even at humanise 0. At
        // 0.3 the share is 0.545, so 0.5 becomes about 0.64.
        n.velocity = (float) (0.8 + ((double) n.velocity - 0.8) * velocityKeep);
    }
}

std::vector<Note> mergeOverlaps (std::vector<Note> notes)
{
    // With equal pitches adjacent and in start order, a note can only overlap the last one kept,
    // since earlier ones were already cut or ended before it.
    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) {
        return a.pitch < b.pitch || (a.pitch == b.pitch && a.start < b.start);
    });

    std::vector<Note> out;
    out.reserve (notes.size());
    for (const auto& n : notes)
    {
        if (! out.empty())
        {
            auto& last = out.back();
            if (last.pitch == n.pitch && n.start < last.end - 1e-6)
            {
                // Starts under 30 ms apart count as one note: 0.00-0.40 and 0.02-0.50 become
                // 0.00-0.50 at the louder velocity. Otherwise the earlier note is cut and keeps at
                // least 30 ms; whatever it had beyond the later note's end is lost.
                if (n.start - last.start < 0.03)
                {
                    last.end = std::max (last.end, n.end);
                    last.velocity = std::max (last.velocity, n.velocity);
                    continue;
                }
                last.end = n.start;
            }
        }
        out.push_back (n);
    }

    std::sort (out.begin(), out.end(), noteLess);
    return out;
}

// The order matters. Clean-up precedes the mode filter because a ghost an octave up would
// otherwise win the cells of its fundamental in "Mono". The merge comes last because quantising
// can move notes of one pitch onto the same grid line.
std::vector<Note> shapeNotes (const Result& result, const NoteSettings& settings)
{
    auto notes = candidateNotes (result, settings);
    if (settings.clean)
        notes = cleanUpNotes (notes, result.keyRoot, result.keyMinor);
    notes = filterByMode (notes, settings.mode);
    quantiseNotes (notes, settings.quantise, settings.bpm, settings.humanise);
    return mergeOverlaps (std::move (notes));
}

} // namespace mg
