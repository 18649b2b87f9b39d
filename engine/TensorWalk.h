#pragma once

// Internal helpers shared by the operator files: element reads as doubles, safe
// truncation to int64 and a counter-per-dimension walk with running offsets.

#include "engine/Tensor.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace mgnn::detail
{

inline double elementAsDouble (const Tensor& t, int64_t i) noexcept
{
    return t.dataType == Float32 ? (double) t.floatData[(size_t) i] : (double) t.intData[(size_t) i];
}

// Truncation toward zero. NaN gives 0 and values beyond the int64 range saturate, so a
// malformed value never reaches an undefined conversion.
inline int64_t truncToInt64 (double v) noexcept
{
    if (std::isnan (v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return (int64_t) v;
}

inline int64_t productOf (const std::vector<int64_t>& shape, size_t from, size_t to) noexcept
{
    int64_t n = 1;
    for (size_t i = from; i < to; ++i)
        n *= shape[i];
    return n;
}

inline bool hasNegativeDim (const std::vector<int64_t>& shape) noexcept
{
    for (auto d : shape)
        if (d < 0)
            return true;
    return false;
}

// Calls fn (offset0, offset1, ...) for every index of `shape` in row-major order, where
// offset k moves by strides[k][dim] along each dimension. No division per element: one
// counter per dimension carries into the next when it wraps.
template <size_t NumOperands, typename Fn>
void walk (const std::vector<int64_t>& fullShape,
           const std::vector<int64_t> (&fullStrides)[NumOperands],
           const int64_t (&base)[NumOperands],
           Fn&& fn)
{
    for (auto d : fullShape)
        if (d <= 0)
            return;

    // Drop dimensions of size 1 and merge neighbours that every operand walks as one
    // (stride[d] == stride[d + 1] * size[d + 1]), so the inner loop is as long as it can be.
    std::vector<int64_t> shape;
    std::vector<int64_t> strides[NumOperands];
    for (size_t d = 0; d < fullShape.size(); ++d)
    {
        if (fullShape[d] == 1)
            continue;
        bool merge = ! shape.empty();
        for (size_t k = 0; k < NumOperands && merge; ++k)
            merge = strides[k].back() == fullStrides[k][d] * fullShape[d];
        if (merge)
        {
            shape.back() *= fullShape[d];
            for (size_t k = 0; k < NumOperands; ++k)
                strides[k].back() = fullStrides[k][d];
        }
        else
        {
            shape.push_back (fullShape[d]);
            for (size_t k = 0; k < NumOperands; ++k)
                strides[k].push_back (fullStrides[k][d]);
        }
    }

    int64_t offsets[NumOperands];
    for (size_t k = 0; k < NumOperands; ++k)
        offsets[k] = base[k];

    const size_t rank = shape.size();
    if (rank == 0)
    {
        fn (offsets);
        return;
    }

    const size_t last = rank - 1;
    const int64_t inner = shape[last];
    int64_t innerStride[NumOperands];
    for (size_t k = 0; k < NumOperands; ++k)
        innerStride[k] = strides[k][last];

    std::vector<int64_t> counter (rank, 0);

    for (;;)
    {
        int64_t o[NumOperands];
        for (size_t k = 0; k < NumOperands; ++k)
            o[k] = offsets[k];

        for (int64_t i = 0; i < inner; ++i)
        {
            fn (o);
            for (size_t k = 0; k < NumOperands; ++k)
                o[k] += innerStride[k];
        }

        // Advance the outer counters, from the second-last dimension outwards.
        size_t d = last;
        for (;;)
        {
            if (d == 0)
                return;
            --d;
            ++counter[d];
            for (size_t k = 0; k < NumOperands; ++k)
                offsets[k] += strides[k][d];
            if (counter[d] < shape[d])
                break;
            for (size_t k = 0; k < NumOperands; ++k)
                offsets[k] -= strides[k][d] * shape[d];
            counter[d] = 0;
        }
    }
}

} // namespace mgnn::detail
