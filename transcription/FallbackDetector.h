#pragma once

#include "transcription/Result.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace mg
{

// The signal-processing note detector used when no network model is loaded: spectral peaks
// every 256 samples, a harmonic salience per semitone (MIDI 28..100) and a tracker that turns
// each semitone's salience over time into notes.
constexpr int fallbackLowestNote = 28;
constexpr int fallbackSemitones = 73;

// Fundamental of salience index k (index 41 is A 440 Hz).
double fallbackFundamental (int semitone) noexcept;

// Fills one frame's salience row (fallbackSemitones floats) by iterative pitch extraction
// from its spectral peaks (ascending frequencies in Hz and their amplitudes; the amplitudes are
// a private copy, reduced as each pitch's harmonics are taken out).
void computeSalience (const std::vector<double>& frequencies, std::vector<float> amplitudes, float* row);

// The spectral peaks of the 4096-sample frame centred on sample 256 * frame, and the salience
// matrix built from them: frames x fallbackSemitones, normalised to a largest cell of 1.
// Returns false, with the matrix incomplete, when a stop was requested.
struct SalienceMatrix
{
    int frames = 0;
    std::vector<float> cells; // frame-major

    float at (int frame, int semitone) const { return cells[(std::size_t) frame * fallbackSemitones + (std::size_t) semitone]; }
};

bool computeSalienceMatrix (const std::vector<float>& signal, SalienceMatrix& salience, std::atomic<float>* progress, const std::atomic<bool>* stopRequested);

// Tracker state of one semitone.
struct FallbackTrack
{
    int start = -1;     // start frame, -1 when idle
    float peak = 0.0f;  // largest salience since the start
    float floor = 1e9f; // slowly rising minimum, for re-triggering repeated notes
    int low = 0;        // consecutive frames below the release level
};

// Closes the current note of one semitone at the given end frame: appends it when it is long
// and strong enough, with its start moved onto the nearest strong onset of the envelope, and
// returns the track to idle.
void emitFallbackNote (FallbackTrack& track, int semitone, int endFrame, const std::vector<float>& envelope, std::vector<Note>& notes);

// Turns the salience matrix into notes, sorted by start, then pitch.
std::vector<Note> trackFallbackNotes (const SalienceMatrix& salience, const std::vector<float>& envelope);

// The whole detector. Returns false when a stop was requested (notes left untouched).
bool detectFallbackNotes (const std::vector<float>& signal, const std::vector<float>& envelope, std::vector<Note>& notes, std::atomic<float>* progress, const std::atomic<bool>* stopRequested);

} // namespace mg
