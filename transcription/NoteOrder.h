#pragma once

#include "transcription/Result.h"

#include <algorithm>
#include <vector>

namespace mg
{

// The order of every note list the analysis returns: by start, equal starts by pitch.
// Not stable: equal start and pitch may come in either order.
inline void sortNotesByStart (std::vector<Note>& notes)
{
    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
               { return a.start < b.start || (a.start == b.start && a.pitch < b.pitch); });
}

} // namespace mg
