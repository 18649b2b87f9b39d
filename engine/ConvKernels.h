#pragma once

// Convolution inner loops. The same source is compiled for the x86-64 baseline, for AVX2
// and for AVX-512 (never with fused multiply-add), and picked at run time. Both vectorise across output columns
// only: every output element sees exactly the float operations of the reference loop,
// in the same order, so every variant gives the same bits.
//
// Only plain structs and raw pointers cross this interface, so the wider translation
// units instantiate no template that the rest of the program could pick up.

#include <cstdint>

namespace mgnn::kernels
{

enum class Level
{
    reference, // plain loops, the definition the others must match bit for bit
    sse2,
    avx2,
    avx512
};

// Whether this processor (and its operating system) runs a level, and the best one.
bool levelSupported (Level level) noexcept;
Level bestLevel() noexcept;

// Output channels handled together by the blocked loops.
constexpr int channelBlock = 4;

struct ConvShape
{
    int64_t items, inChannels, outChannels;
    int64_t kernelHeight, kernelWidth;
    int64_t paddedHeight, paddedWidth;
    int64_t outHeight, outWidth;
    int64_t strideH, strideW, dilationH, dilationW;
};

// One non-zero tap of a block of output channels for the unit-stride loops: its offset
// in an item's padded input and the weights of the block's channels (0 where a channel's
// weight is zero, which its bit in mask then skips).
struct Tap
{
    int64_t offset;
    float weights[channelBlock];
    uint32_t mask;
};

// Unit width stride and dilation. taps holds, per block of output channels, the taps in
// input-channel, kernel-row, kernel-column order; tapStart[b] .. tapStart[b + 1] is
// block b. blockWidth is channelBlock or 1 (single channels, then tap weights[0] only).
struct UnitStrideArgs
{
    ConvShape shape;
    const float* padded; // items x inChannels x paddedHeight x paddedWidth
    const Tap* taps;
    const int64_t* tapStart;
    int blockWidth;
    const float* bias; // outChannels values, or null
    float* out;        // items x outChannels x outHeight x outWidth
};

// Any other width stride or dilation. The padded rows come split into their
// strideW phases (phased[row * phaseStride + p * phaseLength + j] = padded row[j *
// strideW + p], zero past the row's end), so the input of consecutive output columns
// is contiguous for every kernel column. columnOffset[kw] locates kernel column kw.
// weights: per block of blockWidth channels, per input channel, kernel row and kernel
// column, blockWidth values (0 for channels past outChannels).
struct StridedArgs
{
    ConvShape shape;
    const float* phased;
    int64_t phaseStride;
    const int64_t* columnOffset;
    const float* weights;
    int blockWidth;
    const float* bias;
    float* out;
};

namespace sse2
{
void unitStride (const UnitStrideArgs& args);
void strided (const StridedArgs& args);
void saxpy (float* y, const float* x, float a, int64_t n);
} // namespace sse2

namespace avx2
{
void unitStride (const UnitStrideArgs& args);
void strided (const StridedArgs& args);
void saxpy (float* y, const float* x, float a, int64_t n);
} // namespace avx2

namespace avx512
{
void unitStride (const UnitStrideArgs& args);
void strided (const StridedArgs& args);
void saxpy (float* y, const float* x, float a, int64_t n);
} // namespace avx512

void saxpyReference (float* y, const float* x, float a, int64_t n);

} // namespace mgnn::kernels
