#pragma once

// The vertical mapping of the piano roll, shared by its painter and its hit tests: the rows
// pitchLow (bottom) to pitchHigh - 1 (top) split the roll's 378 units from y 352 to 730.
namespace mgui
{

constexpr float rollTop = 352.0f;
constexpr float rollHeight = 378.0f;
constexpr float rollBottom = rollTop + rollHeight;

// The height of one row; a window without rows still gives a finite height.
inline float rowHeight (int pitchLow, int pitchHigh)
{
    const int rows = pitchHigh - pitchLow;
    return rollHeight / (float) (rows > 0 ? rows : 1);
}

// The top of the row of pitch p.
inline float rowTop (int pitch, int pitchLow, float rowH)
{
    return rollBottom - rowH * (float) (pitch - pitchLow + 1);
}

} // namespace mgui
