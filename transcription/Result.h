#pragma once

#include <cstdint>
#include <vector>

namespace mg
{

// One note: a plain value type, copied freely.
struct Note
{
    int32_t pitch = 0;       // MIDI note number
    double start = 0.0;      // seconds from the start of the sample
    double end = 0.0;        // seconds; end > start for analysed notes
    float velocity = 0.0f;   // 0..1
    float confidence = 0.0f; // detection strength; 1 for user-made or restored notes
};

// The outcome of one analysis. Immutable once shared.
struct Result
{
    std::vector<Note> notes;
    double bpm = 120.0;
    int32_t keyRoot = 0;
    bool keyMinor = true;
    bool valid = false;
    bool hasFrames = false;
    int32_t frameCount = 0;
    std::vector<float> noteFrames;  // frameCount x 88, frame-major; bin b is MIDI 21 + b
    std::vector<float> onsetFrames; // same layout

    Result() = default;
    Result (Result&&) = default;
    Result& operator= (Result&&) = default;
    Result (const Result&) = default;
    Result& operator= (const Result&) = default;
};

constexpr int numPitchBins = 88;
constexpr int lowestBinNote = 21;

} // namespace mg
