#pragma once

#include <cstdint>

namespace mg
{

// The user's settings that turn an analysis result into notes.
struct NoteSettings
{
    int32_t mode = 1;          // 0 "Mono", 1 "Poli", 2 "Acordes", 3 "Bajo"
    float sensitivity = 0.55f; // 0..1
    int32_t quantise = 2;      // 0 "Libre", 1 "1/8", 2 "1/16", 3 "1/32"
    int32_t minNote = 28;      // lowest MIDI note kept
    float humanise = 0.3f;     // 0..1
    double bpm = 120.0;
    bool clean = true;

    bool operator== (const NoteSettings& o) const noexcept
    {
        return mode == o.mode && sensitivity == o.sensitivity && quantise == o.quantise
               && minNote == o.minNote && humanise == o.humanise && bpm == o.bpm && clean == o.clean;
    }
    bool operator!= (const NoteSettings& o) const noexcept { return ! (*this == o); }
};

} // namespace mg
