// Direct convolution over a zero-padded copy of the input, and saxpy.

#include "engine/ConvInternal.h"
#include "engine/OpsInternal.h"

#include <algorithm>

namespace mgnn
{
namespace kernels
{

// Computes grouped-free 1-D and 2-D convolutions and the update y += a * x, choosing the loops for
// the processor at run time. A convolution first turns the operator's attributes and tensor shapes
// into one geometry, with 1-D input treated as a map of height 1. It then copies the input into a
// zero-padded buffer and takes one of three routes: the plain reference loops, a list of non-zero
// taps for unit width stride and dilation, or phase-split rows for the rest. The last two only
// prepare data and hand it to the kernels of the chosen level. The padded and phase-split copies
// live in buffers kept per thread.
bool levelSupported (Level level) noexcept
{
    // The compiler's processor check also asks the operating system whether it saves
    // the wider registers.
    static const bool avx2 = __builtin_cpu_supports ("avx2");
    static const bool avx512 = __builtin_cpu_supports ("avx512f");
    switch (level)
    {
        case Level::reference:
        case Level::sse2: return true;
        case Level::avx2: return avx2;
        case Level::avx512: return avx512;
    }
    // Reached only by a value outside the enumerators, which counts as unsupported.
    return false;
}

Level bestLevel() noexcept
{
    // The widest level is tested first, and the static is initialised once, so later calls only
    // read it. The reference level is never the result.
    static const Level best = levelSupported (Level::avx512) ? Level::avx512
                              : levelSupported (Level::avx2) ? Level::avx2
                                                             : Level::sse2;
    return best;
}

// One multiply and one add per element, in index order; convReference builds its unit-stride rows
// from this.
void saxpyReference (float* y, const float* x, float a, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        y[i] = y[i] + a * x[i];
}

} // namespace kernels

void saxpy (float* y, const float* x, float a, int64_t n)
{
    switch (kernels::bestLevel())
    {
        case kernels::Level::avx512: kernels::avx512::saxpy (y, x, a, n); break;
        case kernels::Level::avx2: kernels::avx2::saxpy (y, x, a, n); break;
        case kernels::Level::sse2:
        case kernels::Level::reference: kernels::sse2::saxpy (y, x, a, n); break;
    }
}

namespace
{
// What makeGeometry derives from the operator and the two shapes. valid stays false until every
// check has passed, so an early return is already a refusal.
struct Geometry
{
    kernels::ConvShape shape {};
    int64_t padTop = 0, padLeft = 0;
    int64_t height = 0, width = 0; // unpadded input map
    bool rank3 = false;
    bool valid = false;
};

// Takes the last entry because a 1-D convolution's width is the last axis, whether the attribute
// holds one value or two.
int64_t lastOr (const std::vector<int64_t>& v, int64_t fallback)
{
    return v.empty() ? fallback : v.back();
}

Geometry makeGeometry (const Op& op, const Tensor& x, const Tensor& w)
{
    Geometry g;
    auto& s = g.shape;
    const size_t rank = x.shape.size();
    if ((rank != 3 && rank != 4) || w.shape.size() != rank || ! x.isFloat() || ! w.isFloat())
        return g;
    g.rank3 = rank == 3;

    std::vector<int64_t> strides = op.hasAttr[Strides] ? op.attrs[Strides] : std::vector<int64_t> { 1, 1 };
    std::vector<int64_t> dilations = op.hasAttr[Dilations] ? op.attrs[Dilations] : std::vector<int64_t> { 1, 1 };
    std::vector<int64_t> pads = op.hasAttr[Pads] ? op.attrs[Pads] : std::vector<int64_t> { 0, 0, 0, 0 };

    // For rank 3 the only spatial axis becomes the width, and the height gets neutral values.
    // Strides { 2 } become { 1, 2 }, and pads { 2, 1 } (begin, end) become { 0, 2, 0, 1 } in the
    // top, left, bottom, right order used below.
    if (g.rank3)
    {
        strides = { 1, lastOr (strides, 1) };
        dilations = { 1, lastOr (dilations, 1) };
        if (pads.size() == 2)
            pads = { 0, pads[0], 0, pads[1] };
    }
    // Gives short attribute lists their neutral values, so the fixed indices below stay in range.
    strides.resize (2, 1);
    dilations.resize (2, 1);
    pads.resize (4, 0);

    s.items = x.shape[0];
    s.inChannels = x.shape[1];
    g.height = g.rank3 ? 1 : x.shape[2];
    g.width = x.shape.back();
    s.outChannels = w.shape[0];
    s.kernelHeight = g.rank3 ? 1 : w.shape[2];
    s.kernelWidth = w.shape.back();
    s.strideH = strides[0];
    s.strideW = strides[1];
    s.dilationH = dilations[0];
    s.dilationW = dilations[1];
    g.padTop = pads[0];
    g.padLeft = pads[1];
    s.paddedHeight = g.height + pads[0] + pads[2];
    s.paddedWidth = g.width + pads[1] + pads[3];

    // Shapes the model never holds (other channel counts, non-positive strides,
    // negative pads, kernels larger than the padded input) give an empty result.
    if (w.shape[1] != s.inChannels || s.strideH < 1 || s.strideW < 1 || s.dilationH < 1 || s.dilationW < 1
        || std::min ({ pads[0], pads[1], pads[2], pads[3] }) < 0 || s.items < 0 || s.outChannels < 0)
        return g;

    // The span is the last position at which the dilated kernel still fits. With a padded width of
    // 12, kernel 3, dilation 2 and stride 2 it is 12 - 4 - 1 = 7, which gives 7 / 2 + 1 = 4
    // columns.
    const int64_t spanH = s.paddedHeight - (s.kernelHeight - 1) * s.dilationH - 1;
    const int64_t spanW = s.paddedWidth - (s.kernelWidth - 1) * s.dilationW - 1;
    // A negative span needs its own case: integer division truncates towards zero, so -1 / 2 + 1
    // would claim one output row.
    s.outHeight = spanH < 0 ? 0 : spanH / s.strideH + 1;
    s.outWidth = spanW < 0 ? 0 : spanW / s.strideW + 1;
    g.valid = true;
    return g;
}

// Scratch memory of the calling thread, kept between convolutions so that the large
// padded copies don't fault in fresh pages on every call. Every element the loops
// read is written before use.
std::vector<float>& scratch (int which, size_t size)
{
    // Slot 0 holds the padded input and slot 1 the phase-split rows. They must be separate because
    // convStrided reads the first while it fills the second.
    thread_local std::vector<float> buffers[2];
    auto& b = buffers[which];
    // Buffers only grow, so one may be longer than asked for and hold old values past or within
    // the requested size. Growing can move the storage, which ends pointers from an earlier call
    // for the same slot.
    if (b.size() < size)
        b.resize (size);
    return b;
}

// Row h of channel c of item n goes to row h + top, starting at column left; the rest
// of the buffer is zero.
const float* padInput (const Geometry& g, const Tensor& x)
{
    const auto& s = g.shape;
    float* padded = scratch (0, (size_t) (s.items * s.inChannels * s.paddedHeight * s.paddedWidth)).data();
    const int64_t right = s.paddedWidth - g.padLeft - g.width;
    for (int64_t map = 0; map < s.items * s.inChannels; ++map)
    {
        // Walks the padded rows, not the input rows, so that the top and bottom padding is
        // overwritten too. With padTop 1, row 0 is cleared and row 1 receives input row 0.
        for (int64_t r = 0; r < s.paddedHeight; ++r)
        {
            float* row = padded + (map * s.paddedHeight + r) * s.paddedWidth;
            const int64_t h = r - g.padTop;
            if (h < 0 || h >= g.height)
            {
                std::fill_n (row, s.paddedWidth, 0.0f);
                continue;
            }
            std::fill_n (row, g.padLeft, 0.0f);
            std::copy_n (x.floatData.data() + (map * g.height + h) * g.width, g.width, row + g.padLeft);
            std::fill_n (row + g.padLeft + g.width, right, 0.0f);
        }
    }
    return padded;
}

// Sets the starting value of each output element, the channel's bias or 0 without one. The bias
// has to come first, since float addition rounds differently in another order.
void fillBias (const kernels::ConvShape& s, const float* bias, float* out)
{
    const int64_t map = s.outHeight * s.outWidth;
    for (int64_t n = 0; n < s.items; ++n)
        for (int64_t m = 0; m < s.outChannels; ++m)
            std::fill_n (out + (n * s.outChannels + m) * map, map, bias != nullptr ? bias[m] : 0.0f);
}

// The definition: whole-row saxpy steps for unit width stride and dilation (zero
// weights skipped), per-column dot products otherwise.
void convReference (const kernels::ConvShape& s, const float* padded, const float* w, const float* bias, float* out)
{
    fillBias (s, bias, out);
    for (int64_t n = 0; n < s.items; ++n)
    {
        for (int64_t m = 0; m < s.outChannels; ++m)
        {
            for (int64_t c = 0; c < s.inChannels; ++c)
            {
                for (int64_t kh = 0; kh < s.kernelHeight; ++kh)
                {
                    const float* kernelRow = w + ((m * s.inChannels + c) * s.kernelHeight + kh) * s.kernelWidth;
                    for (int64_t oh = 0; oh < s.outHeight; ++oh)
                    {
                        const float* row = padded
                                           + ((n * s.inChannels + c) * s.paddedHeight + oh * s.strideH + kh * s.dilationH)
                                                 * s.paddedWidth;
                        float* outRow = out + ((n * s.outChannels + m) * s.outHeight + oh) * s.outWidth;

                        // The two branches round differently: here each product is added straight
                        // to the output, while the other branch sums a kernel row from 0 and adds
                        // that sum. The fast loops keep the same split to give equal bits.
                        if (s.strideW == 1 && s.dilationW == 1)
                        {
                            for (int64_t kw = 0; kw < s.kernelWidth; ++kw)
                                if (kernelRow[kw] != 0.0f)
                                    kernels::saxpyReference (outRow, row + kw, kernelRow[kw], s.outWidth);
                        }
                        else
                        {
                            for (int64_t ow = 0; ow < s.outWidth; ++ow)
                            {
                                float sum = 0.0f;
                                for (int64_t kw = 0; kw < s.kernelWidth; ++kw)
                                    sum = sum + row[ow * s.strideW + kw * s.dilationW] * kernelRow[kw];
                                outRow[ow] = outRow[ow] + sum;
                            }
                        }
                    }
                }
            }
        }
    }
}

// With 6 output channels the width is 4 and the second block is only half used; with 3 channels
// each one is a block of its own.
int blockWidthFor (const kernels::ConvShape& s)
{
    return s.outChannels >= kernels::channelBlock ? kernels::channelBlock : 1;
}

void convUnitStride (const kernels::ConvShape& s, const float* padded, const float* w, const float* bias,
                     float* out, kernels::Level level)
{
    const int bw = blockWidthFor (s);
    const int64_t blocks = (s.outChannels + bw - 1) / bw;

    // Non-zero taps per block, in input-channel, kernel-row, kernel-column order.
    std::vector<kernels::Tap> taps;
    // Starts with 0 and gains one entry per block, so block b ends where b + 1 begins, even if it
    // has no taps.
    std::vector<int64_t> tapStart { 0 };
    for (int64_t b = 0; b < blocks; ++b)
    {
        for (int64_t c = 0; c < s.inChannels; ++c)
            for (int64_t kh = 0; kh < s.kernelHeight; ++kh)
                for (int64_t kw = 0; kw < s.kernelWidth; ++kw)
                {
                    kernels::Tap t {};
                    // Relative to the item's first padded row and column; the kernels add the
                    // item, the output row times strideH, and the output column.
                    t.offset = (c * s.paddedHeight + kh * s.dilationH) * s.paddedWidth + kw;
                    for (int j = 0; j < bw && b * bw + j < s.outChannels; ++j)
                    {
                        const float v = w[(((b * bw + j) * s.inChannels + c) * s.kernelHeight + kh) * s.kernelWidth + kw];
                        // Zero weights must leave no trace, as in the reference loop: multiplying
                        // by one would turn an infinite or NaN input into NaN. The bit records
                        // this per channel, and a tap with no bits set is dropped.
                        if (v != 0.0f)
                        {
                            t.weights[j] = v;
                            t.mask |= 1u << j;
                        }
                    }
                    if (t.mask != 0)
                        taps.push_back (t);
                }
        tapStart.push_back ((int64_t) taps.size());
    }

    // The pointers are taken only after the last push_back, which could otherwise move the arrays.
    kernels::UnitStrideArgs args { s, padded, taps.data(), tapStart.data(), bw, bias, out };
    switch (level)
    {
        case kernels::Level::avx512: kernels::avx512::unitStride (args); break;
        case kernels::Level::avx2: kernels::avx2::unitStride (args); break;
        case kernels::Level::sse2:
        case kernels::Level::reference: kernels::sse2::unitStride (args); break;
    }
}

void convStrided (const kernels::ConvShape& s, const float* padded, const float* w, const float* bias,
                  float* out, kernels::Level level)
{
    // Split each padded row into its strideW phases so that consecutive output columns
    // read consecutive floats for every kernel column.
    const int64_t phaseLength = (s.paddedWidth + s.strideW - 1) / s.strideW;
    // Rounded up to whole phases. A padded width of 7 with strideW 2 gives phases of 4 and a row
    // of 8, stored as columns 0 2 4 6, then 1 3 5 and a zero.
    const int64_t phaseStride = phaseLength * s.strideW;
    const int64_t rows = s.items * s.inChannels * s.paddedHeight;
    float* phased = scratch (1, (size_t) (rows * phaseStride)).data();
    for (int64_t r = 0; r < rows; ++r)
    {
        const float* src = padded + r * s.paddedWidth;
        float* dst = phased + r * phaseStride;
        for (int64_t p = 0; p < s.strideW; ++p)
            for (int64_t j = 0; j < phaseLength; ++j)
                dst[p * phaseLength + j] = j * s.strideW + p < s.paddedWidth ? src[j * s.strideW + p] : 0.0f;
    }

    std::vector<int64_t> columnOffset ((size_t) s.kernelWidth);
    for (int64_t kw = 0; kw < s.kernelWidth; ++kw)
    {
        // With strideW 2, phases of 4 and dilationW 3, kernel column 1 sits at position 3, so its
        // offset is 1 * 4 + 1 = 5. Output column 1 then reads index 6, which is padded column 5 =
        // 1 * 2 + 3.
        const int64_t pos = kw * s.dilationW;
        columnOffset[(size_t) kw] = (pos % s.strideW) * phaseLength + pos / s.strideW;
    }

    const int bw = blockWidthFor (s);
    const int64_t blocks = (s.outChannels + bw - 1) / bw;
    const int64_t perChannel = s.inChannels * s.kernelHeight * s.kernelWidth;
    std::vector<float> weights ((size_t) (blocks * perChannel * bw), 0.0f);
    // Interleaves the weights so that a block's channels lie side by side for each kernel element.
    // With a block width of 4, channel 5 goes to block 1, place 1. Places past the last channel
    // keep the 0 from the initialisation. Zero weights stay in, because the reference sum for
    // these strides includes them as well.
    for (int64_t m = 0; m < s.outChannels; ++m)
        for (int64_t e = 0; e < perChannel; ++e)
            weights[(size_t) (((m / bw) * perChannel + e) * bw + m % bw)] = w[m * perChannel + e];

    kernels::StridedArgs args { s, phased, phaseStride, columnOffset.data(), weights.data(), bw, bias, out };
    switch (level)
    {
        case kernels::Level::avx512: kernels::avx512::strided (args); break;
        case kernels::Level::avx2: kernels::avx2::strided (args); break;
        case kernels::Level::sse2:
        case kernels::Level::reference: kernels::sse2::strided (args); break;
    }
}
} // namespace

namespace detail
{

// Missing inputs and refused geometry give an empty tensor of shape { 0 }, not an error. Otherwise
// the result has the rank of the input, with the height axis left out for rank 3.
TensorPtr convWithLevel (const Op& op, const TensorPtr& x, const TensorPtr& w, const TensorPtr& bias,
                         kernels::Level level)
{
    if (x == nullptr || w == nullptr)
        return makeTensor ({ 0 }, Float32);

    const Geometry g = makeGeometry (op, *x, *w);
    const auto& s = g.shape;
    if (! g.valid)
        return makeTensor ({ 0 }, Float32);

    auto out = g.rank3 ? makeTensor ({ s.items, s.outChannels, s.outWidth }, Float32)
                       : makeTensor ({ s.items, s.outChannels, s.outHeight, s.outWidth }, Float32);
    // Checks the stored data against the sizes the loops will read, since a shape alone doesn't
    // prove that the values are there. This has to precede padInput, which copies without checks.
    if (out->floatData.empty() || s.inChannels <= 0 || (int64_t) w->floatData.size() < w->elementCount()
        || (int64_t) x->floatData.size() < s.items * s.inChannels * g.height * g.width)
        return out;

    // A bias that isn't float or has fewer values than output channels is treated as absent.
    const float* b = (bias != nullptr && bias->isFloat() && (int64_t) bias->floatData.size() >= s.outChannels)
                         ? bias->floatData.data()
                         : nullptr;
    // Geometry checks above keep every size non-negative and inside the input.
    const float* padded = padInput (g, *x);

    // Running wider instructions than the processor has would fault, so such a request drops to
    // the baseline. The reference level counts as supported and is kept.
    if (! kernels::levelSupported (level))
        level = kernels::Level::sse2;

    if (level == kernels::Level::reference)
        convReference (s, padded, w->floatData.data(), b, out->floatData.data());
    else if (s.strideW == 1 && s.dilationW == 1)
        convUnitStride (s, padded, w->floatData.data(), b, out->floatData.data(), level);
    else
        convStrided (s, padded, w->floatData.data(), b, out->floatData.data(), level);
    return out;
}

} // namespace detail

TensorPtr conv (const Op& op, const TensorPtr& x, const TensorPtr& w, const TensorPtr& bias)
{
    return detail::convWithLevel (op, x, w, bias, kernels::bestLevel());
}

} // namespace mgnn
