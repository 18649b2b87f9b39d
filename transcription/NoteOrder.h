#pragma once

#include "transcription/Result.h"

#include <algorithm>
#include <vector>

namespace mg
{

// The order of every note list: by start, equal starts by pitch.
inline bool noteLess (const Note& a, const Note& b) noexcept
{
    return a.start < b.start || (a.start == b.start && a.pitch < b.pitch);
}

// Sorts a list into that order. Not stable: equal start and pitch may come in either order.
inline void sortNotesByStart (std::vector<Note>& notes)
{
    std::sort (notes.begin(), notes.end(), noteLess);
}

} // namespace mg
