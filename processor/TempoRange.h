#pragma once

namespace mg
{

// The tempi the program works with. A manual tempo read back from a saved state, or a host
// tempo, outside this range counts as "automatic" (none).
constexpr double minimumBpm = 40.0;
constexpr double maximumBpm = 240.0;

inline bool isUsableBpm (double bpm) noexcept { return bpm >= minimumBpm && bpm <= maximumBpm; }

} // namespace mg
