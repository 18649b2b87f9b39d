#pragma once

#include "processor/NoteSettings.h"
#include "transcription/Result.h"

#include <vector>

namespace mg
{

// The steps that turn an analysis result into the notes the user sees, in the order note
// building runs them. Pure functions: safe on any thread.

// Notes of the result at the settings' sensitivity, with pitch >= minNote: decoded again
// from the network frames when there are any, otherwise the fallback notes that are
// confident and long enough.
std::vector<Note> candidateNotes (const Result& result, const NoteSettings& settings);

// Drops harmonic ghosts, short soft notes and short soft notes outside the key; returns the
// survivors sorted by start, then pitch.
std::vector<Note> cleanUpNotes (const std::vector<Note>& notes, int keyRoot, bool keyMinor);

// "Mono" (0) and "Bajo" (3) keep one line (highest or lowest pitch) over 10 ms cells;
// "Acordes" (2) keeps notes that start together with two others of other pitches; any other
// mode keeps everything. The order of the list is kept.
std::vector<Note> filterByMode (const std::vector<Note>& notes, int mode);

// Pulls starts, ends and velocities towards the grid of the quantise setting at bpm; the
// humanise amount 0..1 keeps that share of each note's distance from the grid.
void quantiseNotes (std::vector<Note>& notes, int quantise, double bpm, float humanise);

// Joins overlapping notes of one pitch (close starts merge, later ones cut the earlier
// note short); returns the notes sorted by start, then pitch.
std::vector<Note> mergeOverlaps (std::vector<Note> notes);

// All of the above for a valid result: candidates, clean-up when enabled, mode filter,
// quantisation, overlap merge.
std::vector<Note> shapeNotes (const Result& result, const NoteSettings& settings);

} // namespace mg
