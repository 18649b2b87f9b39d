#include "processor/WellFormedUtf8.h"

namespace mg
{

namespace
{
// The well-formed multi-byte sequences by their lead byte: how many bytes follow, and the
// range of the first of them, which rules out the over-long forms, the surrogates and the
// values above U+10FFFF. The bytes after it are all 0x80 to 0xbf.
struct LeadBytes
{
    unsigned first, last;
    int extra;
    unsigned low, high;
};

constexpr LeadBytes leadBytes[] = {
    { 0xc2, 0xdf, 1, 0x80, 0xbf },
    { 0xe0, 0xe0, 2, 0xa0, 0xbf },
    { 0xe1, 0xec, 2, 0x80, 0xbf },
    { 0xed, 0xed, 2, 0x80, 0x9f },
    { 0xee, 0xef, 2, 0x80, 0xbf },
    { 0xf0, 0xf0, 3, 0x90, 0xbf },
    { 0xf1, 0xf3, 3, 0x80, 0xbf },
    { 0xf4, 0xf4, 3, 0x80, 0x8f },
};

const LeadBytes* sequenceStartingWith (unsigned lead) noexcept
{
    for (const auto& l : leadBytes)
        if (lead >= l.first && lead <= l.last)
            return &l;
    return nullptr;
}
} // namespace

bool isWellFormedUtf8 (const char* text, int length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < length && bytes[i] != 0;)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }

        const auto* sequence = sequenceStartingWith (bytes[i]);
        if (sequence == nullptr || length - i <= sequence->extra)
            return false;
        if (bytes[i + 1] < sequence->low || bytes[i + 1] > sequence->high)
            return false;
        for (int k = 2; k <= sequence->extra; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += sequence->extra + 1;
    }
    return true;
}

} // namespace mg
