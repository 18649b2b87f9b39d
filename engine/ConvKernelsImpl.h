// The convolution and saxpy loops, included once per instruction set by
// ConvKernelsSse2.cpp and ConvKernelsAvx2.cpp.
// No include guard on purpose. Everything here works on raw pointers; vectors are
// GCC/Clang vector extensions of 4 floats (SSE2), 8 (AVX2) or 16 (AVX-512), whose element-wise
// operations are plain IEEE float multiplies and adds on every instruction set.
//
// Every output element is computed exactly as in the reference loop: for the unit
// stride, the bias and then acc = acc + w * x for each non-zero weight in input-channel,
// kernel-row, kernel-column order; for other strides, the bias and then, per input
// channel and kernel row, a sum that starts from 0 and adds x * w in kernel-column
// order. Blocking over output channels and columns only keeps several such elements in
// registers at once.

#if ! defined(MGNN_KERNEL_NAMESPACE) || ! defined(MGNN_KERNEL_LANES) || ! defined(MGNN_UNIT_COLUMNS) \
    || ! defined(MGNN_STRIDED_COLUMNS)
 #error "define MGNN_KERNEL_NAMESPACE, MGNN_KERNEL_LANES, MGNN_UNIT_COLUMNS and MGNN_STRIDED_COLUMNS first"
#endif

#include "engine/ConvKernels.h"

#include <cstddef>

// Taps per chunk in the unit-stride loops (32 bytes each).
#ifndef MGNN_TAP_CHUNK
 #define MGNN_TAP_CHUNK 256
#endif

namespace mgnn::kernels::MGNN_KERNEL_NAMESPACE
{
namespace
{
// The vector of the instruction set: 16 floats for AVX-512, 8 for AVX2, 4 for SSE2.
constexpr int lanes = MGNN_KERNEL_LANES;
constexpr int64_t tapChunk = MGNN_TAP_CHUNK;
typedef float Vec __attribute__ ((vector_size (4 * MGNN_KERNEL_LANES)));
typedef float Vec4 __attribute__ ((vector_size (16)));

// Unaligned views of float arrays, allowed to alias them.
typedef float VecU __attribute__ ((vector_size (4 * MGNN_KERNEL_LANES), aligned (4), may_alias));
typedef float Vec4U __attribute__ ((vector_size (16), aligned (4), may_alias));

#define MGNN_LOAD(v, p) ((v) = *(const VecU*) (p))
#define MGNN_STORE(p, v) (*(VecU*) (p) = (v))
#define MGNN_LOAD4(v, p) ((v) = *(const Vec4U*) (p))
#define MGNN_STORE4(p, v) (*(Vec4U*) (p) = (v))
#define MGNN_UNROLL _Pragma ("GCC unroll 16")

#if MGNN_KERNEL_LANES == 16
 #define MGNN_SPLAT(v, s) \
  ((v) = Vec { (s), (s), (s), (s), (s), (s), (s), (s), (s), (s), (s), (s), (s), (s), (s), (s) })
#elif MGNN_KERNEL_LANES == 8
 #define MGNN_SPLAT(v, s) ((v) = Vec { (s), (s), (s), (s), (s), (s), (s), (s) })
#else
 #define MGNN_SPLAT(v, s) ((v) = Vec { (s), (s), (s), (s) })
#endif

// The block sizes MB and OB are int, as the loops that count them; array bounds take them
// as size_t, written out so that the conversion is visibly a constant's.

// Output columns [ow, ow + OB * lanes) of one output row for a block of MB
// channels, unit width stride. Masked: some taps lack some of the block's channels.
// resume: continue from the values in out (a later chunk of taps) instead of the bias.
template <int MB, int OB, bool Masked>
inline void unitStrideSpan (const Tap* begin, const Tap* end, const float* x, const float* bias,
                            float* const* out, int count, int64_t ow, bool resume)
{
    Vec acc[(size_t) MB][(size_t) OB];
    MGNN_UNROLL
    for (int j = 0; j < MB; ++j)
        MGNN_UNROLL
    for (int k = 0; k < OB; ++k)
    {
        if (resume && j < count)
            MGNN_LOAD (acc[j][k], out[j] + ow + k * lanes);
        else
            MGNN_SPLAT (acc[j][k], bias[j]);
    }

#pragma GCC unroll 2
    for (const Tap* t = begin; t != end; ++t)
    {
        const float* xp = x + t->offset + ow;
        Vec xv[(size_t) OB];
        MGNN_UNROLL
        for (int k = 0; k < OB; ++k)
            MGNN_LOAD (xv[k], xp + k * lanes);

        MGNN_UNROLL
        for (int j = 0; j < MB; ++j)
        {
            if (Masked && ((t->mask >> j) & 1u) == 0)
                continue;
            const float w = t->weights[j];
            MGNN_UNROLL
            for (int k = 0; k < OB; ++k)
                acc[j][k] = acc[j][k] + w * xv[k];
        }
    }

    MGNN_UNROLL
    for (int j = 0; j < count; ++j)
        MGNN_UNROLL
    for (int k = 0; k < OB; ++k)
        MGNN_STORE (out[j] + ow + k * lanes, acc[j][k]);
}

template <int MB>
inline void unitStrideColumn (const Tap* begin, const Tap* end, const float* x, const float* bias,
                              float* const* out, int count, int64_t ow, bool resume)
{
    float acc[(size_t) MB];
    MGNN_UNROLL
    for (int j = 0; j < MB; ++j)
        acc[j] = (resume && j < count) ? out[j][ow] : bias[j];
    for (const Tap* t = begin; t != end; ++t)
    {
        const float xs = x[t->offset + ow];
        MGNN_UNROLL
        for (int j = 0; j < MB; ++j)
            if ((t->mask >> j) & 1u)
                acc[j] = acc[j] + t->weights[j] * xs;
    }
    MGNN_UNROLL
    for (int j = 0; j < count; ++j)
        out[j][ow] = acc[j];
}

template <int MB, int OB>
void unitStrideBlocks (const UnitStrideArgs& a)
{
    const ConvShape& s = a.shape;
    const int64_t inItem = s.inChannels * s.paddedHeight * s.paddedWidth;
    const int64_t blocks = (s.outChannels + MB - 1) / MB;

    for (int64_t n = 0; n < s.items; ++n)
    {
        for (int64_t b = 0; b < blocks; ++b)
        {
            const Tap* begin = a.taps + a.tapStart[b];
            const Tap* end = a.taps + a.tapStart[b + 1];
            const int64_t m0 = b * MB;
            const int count = (int) (s.outChannels - m0 < MB ? s.outChannels - m0 : MB);
            const uint32_t fullMask = (1u << count) - 1u;
            bool masked = false;
            for (const Tap* t = begin; t != end; ++t)
                masked = masked || t->mask != fullMask;

            float bias[(size_t) MB];
            MGNN_UNROLL
            for (int j = 0; j < MB; ++j)
                bias[j] = (a.bias != nullptr && j < count) ? a.bias[m0 + j] : 0.0f;

            for (int64_t oh = 0; oh < s.outHeight; ++oh)
            {
                const float* x = a.padded + n * inItem + oh * s.strideH * s.paddedWidth;
                float* out[(size_t) MB];
                MGNN_UNROLL
                for (int j = 0; j < MB; ++j)
                    out[j] = a.out + ((n * s.outChannels + m0 + (j < count ? j : 0)) * s.outHeight + oh) * s.outWidth;

                // Long tap lists go in chunks, each swept across the whole row, so
                // that a chunk's taps and input rows stay in the first-level cache.
                // Between chunks the running sums wait in the output row, exactly.
                const int64_t chunks = end - begin > tapChunk ? (end - begin + tapChunk - 1) / tapChunk : 1;
                for (int64_t chunk = 0; chunk < chunks; ++chunk)
                {
                    const Tap* first = begin + chunk * tapChunk;
                    const Tap* last = end - first > tapChunk ? first + tapChunk : end;
                    const bool resume = chunk > 0;

                    int64_t ow = 0;
                    if (masked)
                    {
                        for (; ow + OB * lanes <= s.outWidth; ow += OB * lanes)
                            unitStrideSpan<MB, OB, true> (first, last, x, bias, out, count, ow, resume);
                        for (; ow + lanes <= s.outWidth; ow += lanes)
                            unitStrideSpan<MB, 1, true> (first, last, x, bias, out, count, ow, resume);
                    }
                    else
                    {
                        for (; ow + OB * lanes <= s.outWidth; ow += OB * lanes)
                            unitStrideSpan<MB, OB, false> (first, last, x, bias, out, count, ow, resume);
                        for (; ow + lanes <= s.outWidth; ow += lanes)
                            unitStrideSpan<MB, 1, false> (first, last, x, bias, out, count, ow, resume);
                    }
                    // The last few columns: with a single chunk, one more vector ending at
                    // the last column when the row is that wide (columns computed twice get
                    // the same bits); otherwise one column at a time.
                    if (chunks == 1 && ow < s.outWidth && s.outWidth >= lanes)
                    {
                        if (masked)
                            unitStrideSpan<MB, 1, true> (first, last, x, bias, out, count, s.outWidth - lanes, false);
                        else
                            unitStrideSpan<MB, 1, false> (first, last, x, bias, out, count, s.outWidth - lanes, false);
                        ow = s.outWidth;
                    }
                    for (; ow < s.outWidth; ++ow)
                        unitStrideColumn<MB> (first, last, x, bias, out, count, ow, resume);
                }
            }
        }
    }
}

// Output columns [ow, ow + OB * lanes) for a block of MB channels, any stride.
template <int MB, int OB>
inline void stridedSpan (const StridedArgs& a, const float* rows, const float* weights,
                         const float* bias, float* const* out, int count, int64_t ow)
{
    const ConvShape& s = a.shape;
    Vec acc[(size_t) MB][(size_t) OB];
    MGNN_UNROLL
    for (int j = 0; j < MB; ++j)
        MGNN_UNROLL
    for (int k = 0; k < OB; ++k)
        MGNN_SPLAT (acc[j][k], bias[j]);

    const int64_t rowStep = s.dilationH * a.phaseStride;
    const int64_t channelStep = s.paddedHeight * a.phaseStride;

    for (int64_t c = 0; c < s.inChannels; ++c)
    {
        for (int64_t kh = 0; kh < s.kernelHeight; ++kh)
        {
            const float* row = rows + c * channelStep + kh * rowStep + ow;
            const float* w = weights + ((c * s.kernelHeight + kh) * s.kernelWidth) * MB;

            Vec sum[(size_t) MB][(size_t) OB];
            MGNN_UNROLL
            for (int j = 0; j < MB; ++j)
                MGNN_UNROLL
            for (int k = 0; k < OB; ++k)
                sum[j][k] = Vec {};

            for (int64_t kw = 0; kw < s.kernelWidth; ++kw)
            {
                const float* xp = row + a.columnOffset[kw];
                Vec xv[(size_t) OB];
                MGNN_UNROLL
                for (int k = 0; k < OB; ++k)
                    MGNN_LOAD (xv[k], xp + k * lanes);
                MGNN_UNROLL
                for (int j = 0; j < MB; ++j)
                {
                    const float wv = w[kw * MB + j];
                    MGNN_UNROLL
                    for (int k = 0; k < OB; ++k)
                        sum[j][k] = sum[j][k] + xv[k] * wv;
                }
            }

            MGNN_UNROLL
            for (int j = 0; j < MB; ++j)
                MGNN_UNROLL
            for (int k = 0; k < OB; ++k)
                acc[j][k] = acc[j][k] + sum[j][k];
        }
    }

    MGNN_UNROLL
    for (int j = 0; j < count; ++j)
        MGNN_UNROLL
    for (int k = 0; k < OB; ++k)
        MGNN_STORE (out[j] + ow + k * lanes, acc[j][k]);
}

template <int MB>
inline void stridedColumn (const StridedArgs& a, const float* rows, const float* weights,
                           const float* bias, float* const* out, int count, int64_t ow)
{
    const ConvShape& s = a.shape;
    float acc[(size_t) MB];
    MGNN_UNROLL
    for (int j = 0; j < MB; ++j)
        acc[j] = bias[j];

    for (int64_t c = 0; c < s.inChannels; ++c)
    {
        for (int64_t kh = 0; kh < s.kernelHeight; ++kh)
        {
            const float* row = rows + c * s.paddedHeight * a.phaseStride + kh * s.dilationH * a.phaseStride + ow;
            const float* w = weights + ((c * s.kernelHeight + kh) * s.kernelWidth) * MB;
            float sum[(size_t) MB];
            MGNN_UNROLL
            for (int j = 0; j < MB; ++j)
                sum[j] = 0.0f;
            for (int64_t kw = 0; kw < s.kernelWidth; ++kw)
            {
                const float xs = row[a.columnOffset[kw]];
                MGNN_UNROLL
                for (int j = 0; j < MB; ++j)
                    sum[j] = sum[j] + xs * w[kw * MB + j];
            }
            MGNN_UNROLL
            for (int j = 0; j < MB; ++j)
                acc[j] = acc[j] + sum[j];
        }
    }
    MGNN_UNROLL
    for (int j = 0; j < count; ++j)
        out[j][ow] = acc[j];
}

template <int MB, int OB>
void stridedBlocks (const StridedArgs& a)
{
    const ConvShape& s = a.shape;
    const int64_t blocks = (s.outChannels + MB - 1) / MB;

    for (int64_t n = 0; n < s.items; ++n)
    {
        for (int64_t b = 0; b < blocks; ++b)
        {
            const int64_t m0 = b * MB;
            const int count = (int) (s.outChannels - m0 < MB ? s.outChannels - m0 : MB);
            const float* weights = a.weights + b * s.inChannels * s.kernelHeight * s.kernelWidth * MB;

            float bias[(size_t) MB];
            MGNN_UNROLL
            for (int j = 0; j < MB; ++j)
                bias[j] = (a.bias != nullptr && j < count) ? a.bias[m0 + j] : 0.0f;

            for (int64_t oh = 0; oh < s.outHeight; ++oh)
            {
                const float* rows = a.phased + (n * s.inChannels * s.paddedHeight + oh * s.strideH) * a.phaseStride;
                float* out[(size_t) MB];
                MGNN_UNROLL
                for (int j = 0; j < MB; ++j)
                    out[j] = a.out + ((n * s.outChannels + m0 + (j < count ? j : 0)) * s.outHeight + oh) * s.outWidth;

                int64_t ow = 0;
                for (; ow + OB * lanes <= s.outWidth; ow += OB * lanes)
                    stridedSpan<MB, OB> (a, rows, weights, bias, out, count, ow);
                for (; ow + lanes <= s.outWidth; ow += lanes)
                    stridedSpan<MB, 1> (a, rows, weights, bias, out, count, ow);
                if (ow < s.outWidth && s.outWidth >= lanes)
                {
                    stridedSpan<MB, 1> (a, rows, weights, bias, out, count, s.outWidth - lanes);
                    ow = s.outWidth;
                }
                for (; ow < s.outWidth; ++ow)
                    stridedColumn<MB> (a, rows, weights, bias, out, count, ow);
            }
        }
    }
}
} // namespace

// Register blocking: MB output channels by OB vectors of output columns.
void unitStride (const UnitStrideArgs& args)
{
    if (args.blockWidth == channelBlock)
        unitStrideBlocks<channelBlock, MGNN_UNIT_COLUMNS> (args);
    else
        unitStrideBlocks<1, 4> (args);
}

void strided (const StridedArgs& args)
{
    if (args.blockWidth == channelBlock)
        stridedBlocks<channelBlock, MGNN_STRIDED_COLUMNS> (args);
    else
        stridedBlocks<1, 4> (args);
}

void saxpy (float* y, const float* x, float a, int64_t n)
{
    // 16 floats at a time, then 4, then singly.
    Vec4 a4 = { a, a, a, a };
    int64_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        MGNN_UNROLL
        for (int k = 0; k < 16 / lanes; ++k)
        {
            Vec xv, yv;
            MGNN_LOAD (xv, x + i + k * lanes);
            MGNN_LOAD (yv, y + i + k * lanes);
            yv = yv + a * xv;
            MGNN_STORE (y + i + k * lanes, yv);
        }
    }
    for (; i + 4 <= n; i += 4)
    {
        Vec4 xv, yv;
        MGNN_LOAD4 (xv, x + i);
        MGNN_LOAD4 (yv, y + i);
        yv = yv + a4 * xv;
        MGNN_STORE4 (y + i, yv);
    }
    for (; i < n; ++i)
        y[i] = y[i] + a * x[i];
}

#undef MGNN_LOAD
#undef MGNN_STORE
#undef MGNN_SPLAT
#undef MGNN_LOAD4
#undef MGNN_STORE4
#undef MGNN_UNROLL
} // namespace mgnn::kernels::MGNN_KERNEL_NAMESPACE
