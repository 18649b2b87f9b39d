// Convolution: the definition on small cases, and the vectorised loops held to the
// reference loop bit for bit.

#include "engine/ConvInternal.h"
#include "OpTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

using namespace mgtest;
using mgnn::kernels::Level;

namespace
{
// Compares bytes, not values, so +0 and -0 count as different and two NaNs match only with equal
// bits. The size is checked first, and the empty case never reaches memcmp, since data() of an
// empty vector may be null.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
}

// Collects the vector levels this processor can run. A level it lacks is printed rather than
// failed, so a pass on one machine may cover fewer loops than on another, and the list can be
// empty.
std::vector<Level> fastLevels()
{
    std::vector<Level> levels;
    for (auto level : { Level::sse2, Level::avx2, Level::avx512 })
        if (mgnn::kernels::levelSupported (level))
            levels.push_back (level);
        else
            std::printf ("(level %d not supported here: not compared)\n", (int) level);
    return levels;
}
} // namespace

// A kernel of 3 with one pad at each end gives 10 + 2 - 3 + 1 = 10 outputs. The first is 0.125 - 1
// x 1 + 0.25 x 2 = -0.375, as weight 0 falls on the pad.
TEST (ConvOp, Rank3WithTwoPadsKeepsLength)
{
    const std::vector<float> x { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    const std::vector<float> w { 0.5f, -1.0f, 0.25f };
    auto op = makeOp (mgnn::Conv, { { mgnn::Pads, { 1, 1 } } });
    auto out = mgnn::executeOp (op, { floats ({ 1, 1, 10 }, x), floats ({ 1, 1, 3 }, w), floats ({ 1 }, { 0.125f }) });

    ASSERT_EQ (out->shape, (std::vector<int64_t> { 1, 1, 10 }));
    for (int i = 0; i < 10; ++i)
    {
        float expected = 0.125f;
        for (int k = 0; k < 3; ++k)
        {
            // Tap k of output i reads input i + k, shifted left by the one leading pad. Positions
            // outside 0 to 9 are padding and add nothing to the sum.
            const int j = i + k - 1;
            if (j >= 0 && j < 10)
                expected = expected + w[(size_t) k] * x[(size_t) j];
        }
        // Exact equality holds because these inputs, weights and partial sums are small multiples
        // of 1/8, which float represents without rounding.
        EXPECT_EQ (out->floatData[(size_t) i], expected) << i;
    }
}

TEST (ConvOp, StridedDotProductsStartFromZero)
{
    // Width stride 2: each output adds one dot product over the kernel row.
    auto op = makeOp (mgnn::Conv, { { mgnn::Strides, { 1, 2 } } });
    auto out = mgnn::executeOp (op, { floats ({ 1, 1, 1, 6 }, { 1, 2, 3, 4, 5, 6 }), floats ({ 2, 1, 1, 2 }, { 1, 10, -1, 0 }) });
    ASSERT_EQ (out->shape, (std::vector<int64_t> { 1, 2, 1, 3 }));
    // The windows start at columns 0, 2 and 4. The first kernel gives 1 + 20, 3 + 40 and 5 + 60;
    // the second negates the first column of each window. Outputs are grouped by channel.
    EXPECT_EQ (out->floatData, (std::vector<float> { 21, 43, 65, -1, -3, -5 }));

    // The dot product starts from +0, so products of -0 and -0 sum to +0, and a bias of
    // -0 plus that +0 gives +0 (summing from the first product would keep -0).
    auto zero = mgnn::executeOp (op, { floats ({ 1, 1, 1, 2 }, { -1, -0.0f }), floats ({ 1, 1, 1, 2 }, { 0, 1 }),
                                       floats ({ 1 }, { -0.0f }) });
    ASSERT_EQ (zero->floatData.size(), 1u);
    EXPECT_EQ (zero->floatData[0], 0.0f);
    // The equality above also accepts -0, so only the sign bit tells the two zeros apart.
    EXPECT_FALSE (std::signbit (zero->floatData[0]));
}

TEST (ConvOp, UnitStrideSkipsZeroWeights)
{
    // An infinite input under a zero weight is skipped, not multiplied (0 x inf would be NaN).
    const float inf = std::numeric_limits<float>::infinity();
    auto out = mgnn::executeOp (makeOp (mgnn::Conv), { floats ({ 1, 1, 1, 3 }, { inf, 1, 2 }), floats ({ 1, 1, 1, 2 }, { 0, 3 }) });
    // Output 0 is 1 x 3 with the infinite sample skipped, and output 1 is 2 x 3.
    EXPECT_EQ (out->floatData, (std::vector<float> { 3, 6 }));

    // The strided form does not skip: 0 x inf poisons the sum.
    auto strided = mgnn::executeOp (makeOp (mgnn::Conv, { { mgnn::Dilations, { 1, 2 } } }),
                                    { floats ({ 1, 1, 1, 3 }, { inf, 1, 2 }), floats ({ 1, 1, 1, 2 }, { 0, 3 }) });
    // Here a width dilation of 2, not a stride, selects the form that doesn't skip. The two taps
    // span three columns, so they fit just once, on inf and 2.
    ASSERT_EQ (strided->floatData.size(), 1u);
    // NaN compares unequal even to itself, so this can't be an EXPECT_EQ.
    EXPECT_TRUE (std::isnan (strided->floatData[0]));
}

// One shape combination for the comparison below. Kernel shapes start with output channels, then
// input channels; pads list the leading pads of each axis before the trailing ones.
struct ConvCase
{
    std::vector<int64_t> x, w;
    std::vector<int64_t> strides, dilations, pads;
    bool bias;
    // Share of weights set to zero, from 0 to 1, to exercise the skipping of zero weights.
    double zeroShare;
};

// The reference loop defines the right answer, down to the order in which terms are added: float
// addition isn't associative, so a vector loop that regroups the sum would differ in the last
// bits.
TEST (ConvKernels, FastLoopsMatchReferenceBitForBit)
{
    // Both constant-Q cases end at 172 columns: (44100 - 256) / 256 rounds down to 171, plus 1,
    // and 427 - 256 + 1. The halving case turns 22306 columns into (22306 + 254 - 256) / 2 + 1 =
    // 11153.
    const ConvCase cases[] = {
        // The model's shapes: constant-Q levels, the halving filter, the heads.
        { { 1, 1, 44100 }, { 36, 1, 256 }, { 256 }, { 1 }, { 0, 0 }, false, 0.3 },
        { { 1, 1, 427 }, { 36, 1, 256 }, { 1 }, { 1 }, { 0, 0 }, false, 0.3 },
        { { 1, 1, 22306 }, { 1, 1, 256 }, { 2 }, { 1 }, { 127, 127 }, false, 0.0 },
        { { 1, 8, 172, 264 }, { 32, 8, 5, 5 }, { 1, 3 }, { 1, 1 }, { 2, 2, 2, 2 }, true, 0.0 },
        { { 1, 8, 172, 264 }, { 8, 8, 3, 39 }, { 1, 1 }, { 1, 1 }, { 1, 19, 1, 19 }, true, 0.0 },
        { { 1, 1, 172, 264 }, { 32, 1, 7, 7 }, { 1, 3 }, { 1, 1 }, { 3, 3, 3, 3 }, true, 0.0 },
        { { 1, 33, 172, 88 }, { 1, 33, 3, 3 }, { 1, 1 }, { 1, 1 }, { 1, 1, 1, 1 }, true, 0.0 },
        // Odd sizes: channel counts around the block of 4, widths off the vector length,
        // dilations, height strides, two items, many zero weights.
        { { 2, 3, 9, 37 }, { 5, 3, 3, 4 }, { 2, 1 }, { 1, 1 }, { 1, 2, 0, 1 }, true, 0.5 },
        { { 1, 2, 5, 50 }, { 3, 2, 2, 3 }, { 1, 1 }, { 2, 3 }, { 0, 0, 0, 0 }, true, 0.4 },
        { { 1, 4, 6, 61 }, { 4, 4, 3, 5 }, { 1, 4 }, { 1, 2 }, { 1, 1, 1, 1 }, false, 0.6 },
        { { 1, 1, 1, 7 }, { 9, 1, 1, 3 }, { 1, 1 }, { 1, 1 }, { 0, 0, 0, 0 }, true, 0.9 },
        { { 1, 2, 3, 40 }, { 6, 2, 1, 1 }, { 1, 5 }, { 1, 1 }, { 0, 0, 0, 0 }, true, 0.2 },
        // More taps than one chunk of the unit-stride loops, with a ragged last column.
        { { 1, 8, 4, 45 }, { 5, 8, 3, 13 }, { 1, 1 }, { 1, 1 }, { 1, 0, 1, 0 }, true, 0.3 },
        { { 1, 9, 2, 300 }, { 1, 9, 2, 30 }, { 1, 1 }, { 1, 1 }, { 0, 0, 0, 0 }, false, 0.0 },
    };

    // A fixed seed repeats the same data from run to run. The cases draw from one generator in
    // turn, so adding or reordering a case changes the data of those after it.
    std::mt19937 random (12345);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::uniform_real_distribution<double> share (0.0, 1.0);

    for (const auto& c : cases)
    {
        auto fill = [&] (const std::vector<int64_t>& shape, double zeros) {
            int64_t n = 1;
            for (auto d : shape)
                n *= d;
            std::vector<float> v ((size_t) n);
            // Half of the zeros are negative, so a loop that mishandles the sign of zero shows up
            // in the bit comparison. A share of 0.0 yields no forced zeros, as the draw is never
            // below 0.
            for (auto& e : v)
                e = share (random) < zeros ? (share (random) < 0.5 ? 0.0f : -0.0f) : value (random);
            return floats (shape, v);
        };
        auto x = fill (c.x, 0.05);
        auto w = fill (c.w, c.zeroShare);
        // One bias value per output channel; a null pointer stands for no bias.
        auto b = c.bias ? fill ({ c.w[0] }, 0.1) : nullptr;
        auto op = makeOp (mgnn::Conv, { { mgnn::Strides, c.strides }, { mgnn::Dilations, c.dilations }, { mgnn::Pads, c.pads } });

        auto reference = mgnn::detail::convWithLevel (op, x, w, b, Level::reference);
        // Two empty outputs would count as equal bits, so an empty reference must stop the test
        // here.
        ASSERT_FALSE (reference->floatData.empty());
        for (auto level : fastLevels())
        {
            auto fast = mgnn::detail::convWithLevel (op, x, w, b, level);
            EXPECT_EQ (fast->shape, reference->shape);
            EXPECT_TRUE (sameBits (fast->floatData, reference->floatData))
                << "level " << (int) level << ", x " << c.x[1] << "x" << c.x.back() << ", w " << c.w[0] << "x" << c.w.back();
        }
        // The public entry takes no level, so whichever loop it picks has to give the reference
        // bits. This check runs even when no fast level is supported.
        EXPECT_TRUE (sameBits (mgnn::conv (op, x, w, b)->floatData, reference->floatData));
    }
}

TEST (ConvKernels, SaxpyVariantsMatchReference)
{
    std::mt19937 random (99);
    std::uniform_real_distribution<float> value (-4.0f, 4.0f);
    // The lengths sit below, at and just past 4 and 16 floats, the widths of SSE and AVX-512
    // registers, so both the full vectors and the leftover elements are covered. Length 0 must
    // leave y alone.
    for (int64_t n : { 0, 1, 3, 4, 5, 15, 16, 17, 20, 33, 1000 })
    {
        std::vector<float> x ((size_t) n), y ((size_t) n);
        for (auto& e : x)
            e = value (random);
        for (auto& e : y)
            e = value (random);
        const float a = value (random);

        // The loops update y in place, so each one gets its own copy of the starting values.
        std::vector<float> expected = y;
        // Written as a multiply and then an add, each rounded. A variant using a fused
        // multiply-add would round once and could differ in the last bit.
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = expected[i] + a * x[i];

        std::vector<float> reference = y;
        mgnn::kernels::saxpyReference (reference.data(), x.data(), a, n);
        EXPECT_TRUE (sameBits (reference, expected)) << n;

        // The SSE2 variant runs without a support check, since SSE2 belongs to the x86-64
        // baseline.
        std::vector<float> viaDispatch = y, viaSse2 = y;
        mgnn::saxpy (viaDispatch.data(), x.data(), a, n);
        mgnn::kernels::sse2::saxpy (viaSse2.data(), x.data(), a, n);
        EXPECT_TRUE (sameBits (viaDispatch, expected)) << n;
        EXPECT_TRUE (sameBits (viaSse2, expected)) << n;
        // The wider variants are called only behind this check, because running an instruction the
        // processor lacks ends the process.
        if (mgnn::kernels::levelSupported (Level::avx2))
        {
            std::vector<float> viaAvx2 = y;
            mgnn::kernels::avx2::saxpy (viaAvx2.data(), x.data(), a, n);
            EXPECT_TRUE (sameBits (viaAvx2, expected)) << n;
        }
        if (mgnn::kernels::levelSupported (Level::avx512))
        {
            std::vector<float> viaAvx512 = y;
            mgnn::kernels::avx512::saxpy (viaAvx512.data(), x.data(), a, n);
            EXPECT_TRUE (sameBits (viaAvx512, expected)) << n;
        }
    }
}
