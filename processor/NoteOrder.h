#pragma once

#include "transcription/Result.h"

namespace mg
{

// The order of every edited note list: by start, equal starts by pitch.
inline bool noteLess (const Note& a, const Note& b) noexcept
{
    return a.start < b.start || (a.start == b.start && a.pitch < b.pitch);
}

} // namespace mg
