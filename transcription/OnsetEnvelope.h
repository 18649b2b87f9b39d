#pragma once

#include <vector>

namespace mg
{

// Onset strength of the prepared 22050 Hz signal, one value every 128 samples (value i at
// i * 128 / 22050 s): positive spectral flux above its local mean, scaled to a peak of 1.
std::vector<float> computeOnsetEnvelope (const std::vector<float>& signal);

namespace detail
{
// The same envelope computed on the given number of threads (long signals use several);
// the result does not depend on the count.
std::vector<float> computeOnsetEnvelope (const std::vector<float>& signal, int threadCount);
} // namespace detail

} // namespace mg
