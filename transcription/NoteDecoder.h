#pragma once

#include "transcription/Result.h"

#include <vector>

namespace mg
{

// Turns the network frames of a result into notes at a sensitivity 0..1 (higher finds more
// and shorter notes). Pure: safe on any thread, also on a result another thread decodes.
// The returned notes are sorted by start, equal starts by pitch.
std::vector<Note> decodeNotes (const Result& result, float sensitivity);

// The decoder's three thresholds. decodeNotes derives them from the sensitivity; the same
// decoding can run at any other thresholds through decodeNotesWithThresholds.
struct DecoderThresholds
{
    float onset = 0.0f;    // smallest onset peak that starts a note
    float frame = 0.0f;    // note activation that keeps a note sounding
    int minimumLength = 0; // a note must span more than this many frames
};

DecoderThresholds decoderThresholdsFor (float sensitivity);

std::vector<Note> decodeNotesWithThresholds (const Result& result, const DecoderThresholds& thresholds);

// Seconds of network frame t: each window of 172 frames overlaps the previous one, so every
// complete 172 frames the clock steps back.
double networkFrameTime (int frame) noexcept;

} // namespace mg
