/*
 * Follows one semitone at a time through the salience matrix and starts a note when the salience
 * passes the start level. A note ends through emitFallbackNote in one of three ways: a repeated
 * onset, a run of low frames, or the end of the matrix. Frames use the network hop and the
 * envelope a hop half as long, so positions are converted through seconds between the two.
 */
#include "transcription/FallbackDetector.h"

#include "transcription/AnalysisConstants.h"

#include "transcription/NoteOrder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace mg
{

namespace
{
constexpr float startLevel = 0.012f; // salience that starts a note
constexpr float retriggerLevel = 0.03f;
constexpr float retriggerJump = 1.9f; // times the floor
constexpr int retriggerMinFrames = 6;
constexpr float onsetConfirmLevel = 0.12f;
constexpr int onsetConfirmRadius = 5; // envelope values either side
constexpr int releaseFrames = 3;      // more consecutive low frames than this end a note
constexpr double minimumSeconds = 0.045;
constexpr double shortestNote = 0.04;
constexpr int searchBefore = 18; // envelope values: 0.11 s before the start
constexpr int searchAfter = 10;  // and 0.06 s after it
} // namespace

void emitFallbackNote (FallbackTrack& track, int semitone, int endFrame, const std::vector<float>& envelope, std::vector<Note>& notes)
{
    // Idle tracks are accepted, which lets trackFallbackNotes call this for every semitone at the
    // end.
    if (track.start < 0)
        return;

    double s = (double) track.start * networkFrameHop;
    const double t = (double) endFrame * networkFrameHop;

    // Four frames (46.4 ms) are long enough, three (34.8 ms) are not.
    if (t - s >= minimumSeconds && track.peak > startLevel)
    {
        // Move the start onto the strongest nearby onset, favouring the closest one.
        const int size = (int) envelope.size();
        if (size > 0)
        {
            // Frame 100 is 1.161 s, or envelope index 200, which gives a search from 182 to 210.
            const int h = (int) std::lround (s / envelopeHop);
            const int from = std::max (h - searchBefore, 0);
            const int to = std::min (h + searchAfter, size - 1);
            const int width = to - from + 1;
            float best = 0.08f;
            int foundAt = -1;
            for (int i = from; i <= to; ++i)
            {
                const float u = envelope[(size_t) i];
                if (u > best && (i == 0 || u >= envelope[(size_t) i - 1])
                    && (i == size - 1 || u >= envelope[(size_t) i + 1]))
                {
                    // Distance lowers the score: with a width of 29, an onset of 0.5 that is 18
                    // values away scores 0.376 and loses to one of 0.4 at h itself.
                    const float score = (1.0f - (float) std::abs (i - h) * 0.4f / (float) width) * u;
                    if (score > best)
                    {
                        best = score;
                        foundAt = i;
                    }
                }
            }
            if (foundAt >= 0)
                s = (double) foundAt * envelopeHop - 0.006;
        }

        Note n;
        n.start = std::max (s, 0.0);
        // Moving the start can bring it close to the end or past it, so a length of 40 ms is
        // enforced.
        n.end = std::max (t, n.start + shortestNote);
        n.pitch = fallbackLowestNote + semitone;
        // A peak of 0.25 gives 1.05 * 0.536 = 0.56.
        n.velocity = juce::jlimit (0.12f, 1.0f, 1.05f * std::pow (track.peak, 0.45f));
        n.confidence = track.peak;
        notes.push_back (n);
    }

    track.start = -1;
    track.peak = 0.0f;
    track.low = 0;
}

std::vector<Note> trackFallbackNotes (const SalienceMatrix& salience, const std::vector<float>& envelope)
{
    std::vector<Note> notes;
    const int envelopeSize = (int) envelope.size();

    for (int k = 0; k < fallbackSemitones; ++k)
    {
        FallbackTrack track;

        for (int j = 0; j < salience.frames; ++j)
        {
            const float v = salience.at (j, k);

            if (track.start < 0)
            {
                if (v > startLevel)
                {
                    track.start = j;
                    track.peak = v;
                    track.floor = v;
                    track.low = 0;
                }
                continue;
            }

            // A repeated note: the salience jumps well above its floor at a confirmed onset.
            if (v > retriggerLevel && v > retriggerJump * track.floor && j - track.start > retriggerMinFrames)
            {
                // Frame 100 looks at envelope values 188 to 198, centred 40 ms before the frame.
                // With an empty envelope the range is empty and nothing is re-triggered.
                const auto c = (int) std::lround (((double) j * networkFrameHop - 0.04) / envelopeHop);
                const int from = std::max (c - onsetConfirmRadius, 0);
                const int to = std::min (c + onsetConfirmRadius, envelopeSize - 1);
                bool onset = false;
                for (int i = from; i <= to && ! onset; ++i)
                    onset = envelope[(size_t) i] > onsetConfirmLevel;

                if (onset)
                {
                    // Emitting sets the track to idle, so the new note's state has to be written
                    // afterwards.
                    emitFallbackNote (track, k, j - 1, envelope, notes);
                    track.start = j;
                    track.peak = v;
                    track.floor = v;
                    continue;
                }
            }

            track.peak = std::max (v, track.peak);
            track.floor = std::min (v, track.floor);
            // The floor follows a rise by at most 15 % a frame: at 0.1 with v = 0.2 it becomes
            // 0.115. A sudden jump therefore still stands out in the re-trigger test.
            if (v > 1.3f * track.floor)
                track.floor = std::min (v, 1.15f * track.floor);

            if (v < std::max (0.12f * track.peak, 0.006f))
            {
                ++track.low;
                // The fourth low frame in a row ends the note, and subtracting the count puts the
                // end on the last frame before the fall.
                if (track.low > releaseFrames)
                    emitFallbackNote (track, k, j - track.low, envelope, notes);
            }
            else
            {
                track.low = 0;
            }
        }

        emitFallbackNote (track, k, salience.frames - 1, envelope, notes);
    }

    // Notes were appended semitone by semitone, so they are not yet in time order.
    sortNotesByStart (notes);
    return notes;
}

bool detectFallbackNotes (const std::vector<float>& signal, const std::vector<float>& envelope, std::vector<Note>& notes, std::atomic<float>* progress, const std::atomic<bool>* stopRequested)
{
    SalienceMatrix salience;
    if (! computeSalienceMatrix (signal, salience, progress, stopRequested))
        return false;
    if (stopRequested != nullptr && stopRequested->load())
        return false;

    notes = trackFallbackNotes (salience, envelope);
    return true;
}

} // namespace mg
