// mg::editsFromString on arbitrary text: never crashes, returns only playable notes, at
// most the bound, and reading its own output back never yields more notes.
#include "FuzzerEntryPoints.h"
#include "processor/EditsString.h"

#include <cmath>
#include <cstdlib>

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The text comes out of an XML attribute, so it is always valid UTF-8.
    if (size > (1u << 22) || ! juce::CharPointer_UTF8::isValidString ((const char*) data, (int) size))
        return 0;
    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);

    const auto notes = mg::editsFromString (text);
    check (notes.size() <= mg::maxRestoredEdits);
    for (const auto& n : notes)
    {
        check (n.pitch >= 0 && n.pitch <= 127);
        check (std::isfinite (n.start) && std::isfinite (n.end) && n.start >= 0.0 && n.start < n.end);
        check (std::isfinite (n.velocity) && n.velocity >= 0.0f && n.velocity <= 1.0f);
        check (n.confidence == 1.0f);
    }

    const auto again = mg::editsFromString (mg::editsToString (notes));
    check (again.size() <= notes.size());
    return 0;
}
