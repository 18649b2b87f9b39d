#pragma once

#include "transcription/Result.h"

namespace mg
{

// Sets the result's key (keyRoot, keyMinor) from its notes: a duration- and velocity-weighted
// pitch-class histogram, with extra weight on the lowest of the first notes, matched against
// the Krumhansl-Kessler major and minor profiles in all twelve rotations.
void detectKey (Result& result);

// Pearson correlation of two 12-value arrays; 0 when either is constant.
float correlate12 (const float* a, const float* b);

} // namespace mg
