#pragma once

#include <juce_core/juce_core.h>

namespace mg
{

// The recent-files list "recientes.txt": one full path per line, newest first, at most 12,
// no blank lines, CR LF between lines. Puts path at the top (once) and rewrites the file;
// an unreadable list counts as empty, a failed write is ignored.
void addRecentFile (const juce::File& listFile, const juce::String& path);

} // namespace mg
