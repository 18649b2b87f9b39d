#pragma once

#include <cstdint>

namespace mgui
{

// The colour themes; the current index lives in the processor's UI tree ("theme") and in
// the settings file "tema.txt".
struct Theme
{
    uint32_t colourA;
    uint32_t colourB;
    const char* name;
};

inline constexpr Theme themes[3] = {
    { 0xffff3b5c, 0xff8a5cff, "PLASMA" },
    { 0xffffd36a, 0xffff7a3d, "ORO" },
    { 0xfff4f6ff, 0xff8f9bc2, "CROMO" },
};

} // namespace mgui
