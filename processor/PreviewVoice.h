#pragma once

#include <cstdint>

// One voice of the preview synthesiser. Touched only on the audio thread.
struct PreviewVoice
{
    int32_t note = -1; // MIDI note number; -1 = free
    float velocity = 0.0f;
    float trianglePhase = 0.0f; // 0..1
    float sinePhase = 0.0f;     // 0..1, at twice the note frequency
    float level = 0.0f;         // envelope level 0..1
    float attackDone = 0.0f;    // 0 until the attack passed 0.98, then 1
    bool released = false;
    double endTime = 0.0; // note end in seconds of file time

    void reset() noexcept { *this = PreviewVoice(); }
};
