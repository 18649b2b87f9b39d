#pragma once

#include "transcription/Result.h"

namespace mgtest
{

// A note for test fixtures.
inline mg::Note note (int pitch, double start, double end, float velocity = 0.8f, float confidence = 0.9f)
{
    mg::Note n;
    n.pitch = pitch;
    n.start = start;
    n.end = end;
    n.velocity = velocity;
    n.confidence = confidence;
    return n;
}

} // namespace mgtest
