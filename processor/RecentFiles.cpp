#include "processor/RecentFiles.h"

#include <sys/stat.h>

namespace mg
{

namespace
{
constexpr int maxRecentFiles = 12;

bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

void addRecentFile (const juce::File& listFile, const juce::String& path)
{
    // Not a regular file (say a FIFO someone put there): reading it could block.
    const auto text = isRegularFile (listFile) ? listFile.loadFileAsString() : juce::String();

    juce::StringArray lines;
    lines.addLines (text);
    lines.removeString (path, false);
    lines.insert (0, path);
    lines.removeEmptyStrings (true);
    while (lines.size() > maxRecentFiles)
        lines.remove (lines.size() - 1);

    listFile.replaceWithText (lines.joinIntoString ("\n"));
}

} // namespace mg
