#include "processor/WellFormedUtf8.h"

namespace mg
{

bool isWellFormedUtf8 (const char* text, int length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < length && bytes[i] != 0;)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The sequence length and the range of the second byte, which rules out the
        // over-long forms, the surrogates and the values above U+10FFFF.
        int extra = 0;
        unsigned low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead == 0xe0)
            extra = 2, low = 0xa0;
        else if (lead == 0xed)
            extra = 2, high = 0x9f;
        else if (lead >= 0xe1 && lead <= 0xef)
            extra = 2;
        else if (lead == 0xf0)
            extra = 3, low = 0x90;
        else if (lead == 0xf4)
            extra = 3, high = 0x8f;
        else if (lead >= 0xf1 && lead <= 0xf3)
            extra = 3;
        else
            return false;

        if (length - i <= extra)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += extra + 1;
    }
    return true;
}

} // namespace mg
