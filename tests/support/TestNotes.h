#pragma once

#include "transcription/Result.h"

#include <cstddef>
#include <vector>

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

// Two note lists with exactly the same notes in the same order.
inline bool sameNotes (const std::vector<mg::Note>& a, const std::vector<mg::Note>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pitch != b[i].pitch || a[i].start != b[i].start || a[i].end != b[i].end
            || a[i].velocity != b[i].velocity || a[i].confidence != b[i].confidence)
            return false;
    return true;
}

} // namespace mgtest
