// Operator behaviour, edge cases as tables.

#include "OpTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace mgtest;
using mgnn::TensorPtr;

namespace
{
const float nanF = std::numeric_limits<float>::quiet_NaN();
const float infF = std::numeric_limits<float>::infinity();

// Same float bits, so NaN matches NaN and -0 differs from +0.
bool sameFloat (float a, float b)
{
    // Comparing with == alone would take 0 for -0 and would reject NaN against NaN, so the sign
    // and NaN are tested separately. Infinities pass through the == branch.
    return (a == b && std::signbit (a) == std::signbit (b)) || (std::isnan (a) && std::isnan (b));
}

// Compares exactly, with no tolerance. A failed ASSERT returns from this helper only, so the
// calling test goes on. The size check must come before the loop, which indexes both vectors by
// the expected length.
void expectFloats (const TensorPtr& t, const std::vector<int64_t>& shape, const std::vector<float>& values)
{
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->dataType, mgnn::Float32);
    EXPECT_EQ (t->shape, shape);
    ASSERT_EQ (t->floatData.size(), values.size());
    EXPECT_TRUE (t->intData.empty());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE (sameFloat (t->floatData[i], values[i])) << "element " << i << ": " << t->floatData[i] << " vs " << values[i];
}

// Integer and Bool results both keep their values in intData, so only dataType tells them apart
// and the caller has to name it.
void expectInts (const TensorPtr& t, int32_t type, const std::vector<int64_t>& shape, const std::vector<int64_t>& values)
{
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (t->dataType, type);
    EXPECT_EQ (t->shape, shape);
    EXPECT_EQ (t->intData, values);
    EXPECT_TRUE (t->floatData.empty());
}
} // namespace

TEST (ShapeHelpers, StridesAlignAndIntegerLists)
{
    // Strides are counted in elements with the last axis fastest: 1, then 4, then 3 * 4 = 12. A
    // rank-0 shape has no strides.
    EXPECT_EQ (mgnn::computeStrides ({ 2, 3, 4 }), (std::vector<int64_t> { 12, 4, 1 }));
    EXPECT_EQ (mgnn::computeStrides ({ 5 }), (std::vector<int64_t> { 1 }));
    EXPECT_TRUE (mgnn::computeStrides ({}).empty());

    // Ones are put in front until the rank is reached, so shapes line up at their last axes. A
    // shape already at that rank is unchanged.
    EXPECT_EQ (mgnn::alignShape ({ 3, 4 }, 4), (std::vector<int64_t> { 1, 1, 3, 4 }));
    EXPECT_EQ (mgnn::alignShape ({}, 2), (std::vector<int64_t> { 1, 1 }));
    EXPECT_EQ (mgnn::alignShape ({ 2, 3 }, 2), (std::vector<int64_t> { 2, 3 }));

    // Floats are truncated toward zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ (mgnn::toInt64List (floats ({ 4 }, { 2.7f, -2.7f, 0.0f, 1e9f })), (std::vector<int64_t> { 2, -2, 0, 1000000000 }));
    // Integers must not pass through float, which would turn 2147483647 into 2147483648, nor
    // through 32 bits, which cannot hold -2^53.
    EXPECT_EQ (mgnn::toInt64List (ints ({ 2 }, { 2147483647, -9007199254740992 })),
               (std::vector<int64_t> { 2147483647, -9007199254740992 }));
    // An absent tensor reads as an empty list.
    EXPECT_TRUE (mgnn::toInt64List (nullptr).empty());
}

TEST (ReshapeOp, InfersAndCopiesDimensions)
{
    struct Case
    {
        std::vector<int64_t> dataShape, target, expected;
    };
    // A target of 0 copies the input dimension at the same position, and -1 takes what remains.
    // For {2, 3, 4} with {0, -1}, the 0 becomes 2 and the -1 becomes 24 / 2 = 12.
    const Case cases[] = {
        { { 15136 }, { -1, 172, 88 }, { 1, 172, 88 } },
        { { 2, 3, 4 }, { 0, -1 }, { 2, 12 } },
        { { 2, 3, 4 }, { 0, 0, 4 }, { 2, 3, 4 } },
        { { 6 }, { 3, 2 }, { 3, 2 } },
        { { 1, 43844, 1 }, { 1, 1, -1 }, { 1, 1, 43844 } },
    };
    for (const auto& c : cases)
    {
        int64_t n = 1;
        for (auto d : c.dataShape)
            n *= d;
        // Each element holds its own index, so any change of order would show; a reshape alters
        // the dimensions only.
        std::vector<float> values ((size_t) n);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (float) i;
        auto out = run (makeOp (mgnn::Reshape), { floats (c.dataShape, values), ints ({ (int64_t) c.target.size() }, c.target) });
        EXPECT_EQ (out->shape, c.expected);
        EXPECT_EQ (out->floatData, values);
    }
}

TEST (UnsqueezeOp, AxesFromInputOrAttribute)
{
    struct Case
    {
        std::vector<int64_t> shape, axes, expected;
        bool asInput;
    };
    // A negative axis counts from the rank after insertion: -1 on {1, 172, 264} becomes -1 + 4 =
    // 3, which appends the new dimension. For {2, 0} on {3}, axis 0 gives {1, 3} first, and only
    // then is position 2 valid.
    const Case cases[] = {
        { { 1, 44100, 1 }, { -3 }, { 1, 1, 44100, 1 }, true },
        { { 1, 172, 264 }, { -1 }, { 1, 172, 264, 1 }, true },
        { { 1, 172, 36 }, { 3 }, { 1, 172, 36, 1 }, false },
        { { 3 }, { 2, 0 }, { 1, 3, 1 }, false }, // sorted before inserting
        { { 3 }, { -1, 0 }, { 1, 3, 1 }, true }, // -1 comes first, against rank 1
    };
    for (const auto& c : cases)
    {
        int64_t n = 1;
        for (auto d : c.shape)
            n *= d;
        auto data = floats (c.shape, std::vector<float> ((size_t) n, 1.5f));
        // The axes arrive either as a second input or as an attribute, and both routes have to be
        // understood.
        auto out = c.asInput ? run (makeOp (mgnn::Unsqueeze), { data, ints ({ (int64_t) c.axes.size() }, c.axes) })
                             : run (makeOp (mgnn::Unsqueeze, { { mgnn::Axes, c.axes } }), { data });
        EXPECT_EQ (out->shape, c.expected);
        EXPECT_EQ (out->floatData.size(), (size_t) n);
    }
}

TEST (TransposeOp, PermutesAxesOfFloatsAndIntegers)
{
    auto out = run (makeOp (mgnn::Transpose, { { mgnn::Perm, { 1, 0 } } }), { floats ({ 2, 3 }, { 1, 2, 3, 4, 5, 6 }) });
    // Element (i, j) of the result is element (j, i) of the input, so the first row is 1, 4.
    expectFloats (out, { 3, 2 }, { 1, 4, 2, 5, 3, 6 });

    // [2, 1, 3] -> perm [2, 0, 1] -> [3, 2, 1]
    auto out3 = run (makeOp (mgnn::Transpose, { { mgnn::Perm, { 2, 0, 1 } } }), { ints ({ 2, 1, 3 }, { 1, 2, 3, 4, 5, 6 }) });
    // Result axis k is input axis perm[k]. The input strides {3, 3, 1} are therefore walked as {1,
    // 3, 3}, and result element (0, 1, 0) reads flat index 3, the value 4.
    expectInts (out3, mgnn::Int64, { 3, 2, 1 }, { 1, 4, 2, 5, 3, 6 });
}

TEST (PadOp, ReflectAndConstant)
{
    struct Case
    {
        bool reflectFlag;
        int64_t modeValue;
        std::vector<float> expected;
    };
    // Mode 1 mirrors around the edge element without repeating it, so two elements before 1, 2, 3
    // are 3, 2. Mode 0 pads with zeros, and so does an operation with no mode attribute, which is
    // the last case.
    const Case cases[] = {
        { true, 1, { 3, 2, 1, 2, 3, 2, 1 } },
        { true, 0, { 0, 0, 1, 2, 3, 0, 0 } },
        { false, 0, { 0, 0, 1, 2, 3, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        auto op = c.reflectFlag ? makeOp (mgnn::Pad, { { mgnn::Mode, { c.modeValue } } }) : makeOp (mgnn::Pad);
        // A third input (a constant value) is ignored: the constant is always 0.
        auto out = run (op, { floats ({ 3 }, { 1, 2, 3 }), ints ({ 2 }, { 2, 2 }), floats ({}, { 9.0f }) });
        expectFloats (out, { 7 }, c.expected);
    }

    // Two axes, padded on both: the leading axis reflects whole rows.
    auto out = run (makeOp (mgnn::Pad, { { mgnn::Mode, { 1 } } }), { floats ({ 2, 3 }, { 1, 2, 3, 4, 5, 6 }), ints ({ 4 }, { 1, 0, 0, 1 }) });
    // Pads list all the begins, then all the ends: {1, 0, 0, 1} adds one row before and one column
    // after. The new row mirrors row 1, and each row then ends with its middle element, as in 4,
    // 5, 6, 5.
    expectFloats (out, { 3, 4 }, { 4, 5, 6, 5, 1, 2, 3, 2, 4, 5, 6, 5 });

    // Constant padding of an inner axis with trailing unpadded axes, integers kept.
    auto outInt = run (makeOp (mgnn::Pad), { ints ({ 1, 2, 2 }, { 1, 2, 3, 4 }), ints ({ 6 }, { 0, 1, 0, 0, 0, 0 }) });
    // The single begin pad on axis 1 is one whole row of the last axis, hence two zeros in front.
    expectInts (outInt, mgnn::Int64, { 1, 3, 2 }, { 0, 0, 1, 2, 3, 4 });
}

TEST (ConcatOp, AxesAndMixedTypes)
{
    auto last = run (makeOp (mgnn::Concat, { { mgnn::Axis, { -1 } } }),
                     { floats ({ 2, 1 }, { 1, 2 }), floats ({ 2, 2 }, { 3, 4, 5, 6 }) });
    // Axis -1 means the last axis, here 1, so the inputs are interleaved row by row: 1 with 3, 4,
    // then 2 with 5, 6.
    expectFloats (last, { 2, 3 }, { 1, 3, 4, 2, 5, 6 });

    auto first = run (makeOp (mgnn::Concat, { { mgnn::Axis, { 0 } } }),
                      { floats ({ 1, 2 }, { 1, 2 }), floats ({ 1, 2 }, { 3, 4 }), floats ({ 1, 2 }, { 5, 6 }) });
    expectFloats (first, { 3, 2 }, { 1, 2, 3, 4, 5, 6 });

    auto mixed = run (makeOp (mgnn::Concat, { { mgnn::Axis, { 0 } } }), { floats ({ 1 }, { 0.5f }), ints ({ 2 }, { 7, -3 }) });
    // One float input is enough to make the whole result Float32, with the integers converted.
    // Only when all inputs are integers, as below, does the result stay Int64.
    expectFloats (mixed, { 3 }, { 0.5f, 7.0f, -3.0f });

    auto integers = run (makeOp (mgnn::Concat, { { mgnn::Axis, { 0 } } }), { ints ({ 1 }, { 1 }), ints ({ 2 }, { 2, 3 }) });
    expectInts (integers, mgnn::Int64, { 3 }, { 1, 2, 3 });
}

TEST (SliceOp, ClampsStartsEndsAndSteps)
{
    std::vector<float> values (324);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) i;
    auto data = floats ({ 1, 324 }, values);

    struct Case
    {
        int64_t start, end, step;
        int64_t expectedDim, firstValue;
    };
    // Negative positions count from the end, and then both bounds are clamped to 0..324. So -309
    // becomes 15 and leaves 309 elements, while -1000 becomes -676 and is clamped to 0. A start at
    // or past the end gives a dimension of 0; the -1 in those rows is a filler that is not
    // compared. Start 1, end 10, step 3 picks 1, 4 and 7.
    const Case cases[] = {
        { 0, 2147483647, 1, 324, 0 },
        { -309, 2147483647, 1, 309, 15 },
        { 10, 10, 1, 0, -1 },
        { 20, 5, 1, 0, -1 },
        { 1, 10, 3, 3, 1 },
        { -1000, 2, 1, 2, 0 },
    };
    for (const auto& c : cases)
    {
        auto out = run (makeOp (mgnn::Slice), { data, ints ({ 1 }, { c.start }), ints ({ 1 }, { c.end }), ints ({ 1 }, { 1 }),
                                                ints ({ 1 }, { c.step }) });
        EXPECT_EQ (out->shape, (std::vector<int64_t> { 1, c.expectedDim })) << c.start << ".." << c.end;
        // An empty result has no first or last element to read.
        if (c.expectedDim > 0)
        {
            EXPECT_EQ (out->floatData[0], (float) c.firstValue);
            // Since each value equals its index, the last one follows from the step: 1 + (3 - 1) *
            // 3 = 7 for the stepped case.
            EXPECT_EQ (out->floatData.back(), (float) (c.firstValue + (c.expectedDim - 1) * c.step));
        }
    }

    // Without axes and steps, starts and ends apply to axes 0, 1, ...
    auto both = run (makeOp (mgnn::Slice), { floats ({ 2, 3 }, { 1, 2, 3, 4, 5, 6 }), ints ({ 2 }, { 1, 1 }), ints ({ 2 }, { 2, 3 }) });
    // Row 1 and columns 1 to 2 remain, because ends are exclusive.
    expectFloats (both, { 1, 2 }, { 5, 6 });
}

TEST (UnaryOps, FloatValuesAndSpecialCases)
{
    struct Case
    {
        int32_t type;
        float in, out;
    };
    // The results are compared bit for bit, so the sigmoid expectation is written as the float
    // expression 1 / (exp(-x) + 1) rather than as a decimal. Negating 0 must give -0, and Relu
    // turns NaN into 0 instead of passing it on.
    const Case cases[] = {
        { mgnn::Neg, 0.0f, -0.0f },
        { mgnn::Neg, -2.5f, 2.5f },
        { mgnn::Relu, nanF, 0.0f },
        { mgnn::Relu, -1.0f, 0.0f },
        { mgnn::Relu, 3.0f, 3.0f },
        { mgnn::Sigmoid, 0.0f, 0.5f },
        { mgnn::Sigmoid, 2.0f, 1.0f / (std::exp (-2.0f) + 1.0f) },
        { mgnn::Sqrt, 4.0f, 2.0f },
        { mgnn::Sqrt, -1.0f, nanF },
        { mgnn::Log, 0.0f, -infF },
        { mgnn::Log, -1.0f, nanF },
        { mgnn::Log, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto out = run (makeOp (c.type), { floats ({ 1 }, { c.in }) });
        expectFloats (out, { 1 }, { c.out });
    }

    // Integer input is negated as integers and keeps its type.
    expectInts (run (makeOp (mgnn::Neg), { ints ({ 2 }, { 5, -7 }) }), mgnn::Int64, { 2 }, { -5, 7 });
}

TEST (BroadcastOps, ValuesAndResultTypes)
{
    struct Case
    {
        int32_t type;
        float a, b, expected;
    };
    // A zero divisor does not simply follow IEEE division: NaN / 0 has to give -inf, whereas 0 / 0
    // and NaN / 2 give NaN. The product 1e-60 is too small for a float and becomes 0. The sum 2^24
    // + 1 lies halfway between two floats and rounds to the even one, 2^24.
    const Case cases[] = {
        { mgnn::Div, 1.0f, 0.0f, infF },
        { mgnn::Div, -1.0f, 0.0f, -infF },
        { mgnn::Div, 0.0f, 0.0f, nanF },
        { mgnn::Div, nanF, 0.0f, -infF },
        { mgnn::Div, nanF, 2.0f, nanF },
        { mgnn::Div, 1.0f, 3.0f, (float) (1.0 / 3.0) },
        { mgnn::Mul, 1e-30f, 1e-30f, (float) (1e-30 * 1e-30) },
        { mgnn::Add, 16777216.0f, 1.0f, 16777216.0f },
        { mgnn::Sub, 1.0f, 0.25f, 0.75f },
    };
    // These cases call broadcastBinary directly with the operator code; the later ones go through
    // executeOp.
    for (const auto& c : cases)
        expectFloats (broadcastBinary (floats ({ 1 }, { c.a }), floats ({ 1 }, { c.b }), nullptr, c.type), { 1 }, { c.expected });

    // Products of floats are formed in double and rounded once.
    const float a = 1.0f + 1.0f / 4096.0f, b = 1.0f + 1.0f / 8192.0f;
    // The exact product is 1 + 2^-12 + 2^-13 + 2^-25. A double holds all of it, and the conversion
    // to float drops the last term. Two rank-0 inputs give a rank-0 result.
    expectFloats (run (makeOp (mgnn::Mul), { floats ({}, { a }), floats ({}, { b }) }), {}, { (float) ((double) a * (double) b) });

    expectInts (run (makeOp (mgnn::Mul), { ints ({ 2 }, { 3, -4 }), ints ({ 2 }, { 5, 6 }) }), mgnn::Int64, { 2 }, { 15, -24 });
    // Integer division truncates toward zero, so -7 / 2 is -3 and not -4.
    expectInts (run (makeOp (mgnn::Div), { ints ({ 2 }, { 7, -7 }), ints ({}, { 2 }) }), mgnn::Int64, { 2 }, { 3, -3 });
    // An integer operand paired with a float one gives a Float32 result.
    expectFloats (run (makeOp (mgnn::Mul), { ints ({ 2 }, { 3, 4 }), floats ({ 2 }, { 0.5f, 0.25f }) }), { 2 }, { 1.5f, 1.0f });

    // A scalar broadcasts against any shape; [2, 1] against [3] gives [2, 3].
    expectFloats (run (makeOp (mgnn::Add), { floats ({}, { 10 }), floats ({ 2, 2 }, { 1, 2, 3, 4 }) }), { 2, 2 }, { 11, 12, 13, 14 });
    // The shape {3} is treated as {1, 3}, so row 0 is 10 minus 1, 2, 3 and row 1 is 20 minus the
    // same values.
    expectFloats (run (makeOp (mgnn::Sub), { floats ({ 2, 1 }, { 10, 20 }), floats ({ 3 }, { 1, 2, 3 }) }), { 2, 3 },
                  { 9, 8, 7, 19, 18, 17 });
}

TEST (BroadcastOps, EqualAndWhere)
{
    // Equal goes by value, unlike sameFloat: NaN differs from itself, and 0 equals -0.
    expectInts (run (makeOp (mgnn::Equal), { floats ({ 4 }, { nanF, 1.0f, 0.0f, 2.0f }), floats ({ 4 }, { nanF, 1.0f, -0.0f, 3.0f }) }),
                mgnn::Bool, { 4 }, { 0, 1, 1, 0 });
    expectInts (run (makeOp (mgnn::Equal), { ints ({ 2 }, { 3, 4 }), floats ({}, { 4.0f }) }), mgnn::Bool, { 2 }, { 0, 1 });

    auto where = run (makeOp (mgnn::Where), { floats ({ 4 }, { 0.0f, 1.0f, nanF, -0.0f }), floats ({ 4 }, { 1, 2, 3, 4 }),
                                              floats ({}, { -1.0f }) });
    // Any nonzero condition selects X, and NaN counts as nonzero while -0 does not.
    expectFloats (where, { 4 }, { -1, 2, 3, -1 });

    // The result takes X's type; the condition broadcasts.
    auto whereInt = run (makeOp (mgnn::Where), { ints ({ 2, 1 }, { 1, 0 }, mgnn::Bool), ints ({ 2 }, { 5, 6 }), floats ({}, { 7.9f }) });
    // Row 0 has a true condition and takes 5, 6. Row 1 takes 7.9, truncated to 7 because X is
    // Int64.
    expectInts (whereInt, mgnn::Int64, { 2, 2 }, { 5, 6, 7, 7 });
}

TEST (CastOp, TargetsAndTruncation)
{
    auto values = floats ({ 5 }, { 2.7f, -2.7f, nanF, -0.0f, 0.0f });
    auto asBool = run (makeOp (mgnn::Cast, { { mgnn::To, { 9 } } }), { values });
    // Bool means nonzero rather than truncated, so NaN becomes 1 and both zeros become 0.
    expectInts (asBool, mgnn::Bool, { 5 }, { 1, 1, 1, 0, 0 });

    // Codes 6 and 7 are ONNX's int32 and int64, and both are stored here as Int64. The value 1e10
    // does not fit in 32 bits, so it shows that code 6 does not narrow.
    for (int64_t to : { 6, 7 })
    {
        auto asInt = run (makeOp (mgnn::Cast, { { mgnn::To, { to } } }), { floats ({ 3 }, { 2.7f, -2.7f, 1e10f }) });
        expectInts (asInt, mgnn::Int64, { 3 }, { 2, -2, 10000000000 });
    }

    auto asFloat = run (makeOp (mgnn::Cast, { { mgnn::To, { 1 } } }), { ints ({ 2 }, { 16777217, -3 }) });
    // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to the even neighbour 16777216.
    expectFloats (asFloat, { 2 }, { 16777216.0f, -3.0f });
}

TEST (ReduceOps, AxesKeepDimsAndNaN)
{
    auto minOp = makeOp (mgnn::ReduceMin);
    // Min and max skip NaN. It stands first on purpose: a reduction seeded with the first element
    // and updated by plain comparisons would stay NaN.
    expectFloats (run (minOp, { floats ({ 3 }, { nanF, 3, 1 }) }), { 1 }, { 1 });
    expectFloats (run (makeOp (mgnn::ReduceMax), { floats ({ 3 }, { nanF, 3, 1 }) }), { 1 }, { 3 });
    // A sum does not skip NaN as min and max do. Without a keepdims attribute the reduced axis
    // stays with length 1.
    expectFloats (run (makeOp (mgnn::ReduceSum), { floats ({ 2 }, { nanF, 1 }) }), { 1 }, { nanF });

    // No axes, keepdims 0: every axis reduced to a rank-0 tensor.
    expectFloats (run (makeOp (mgnn::ReduceSum, { { mgnn::KeepDims, { 0 } } }), { floats ({ 2, 2 }, { 1, 2, 3, 4 }) }), {}, { 10 });

    // No axes and the no-op flag: a copy of the input, integers kept.
    auto noop = run (makeOp (mgnn::ReduceSum, { { mgnn::NoopWithEmptyAxes, { 1 } } }), { ints ({ 2 }, { 4, 5 }) });
    expectInts (noop, mgnn::Int64, { 2 }, { 4, 5 });

    // Axes by attribute (negative), by input, with and without keepdims.
    auto data = floats ({ 2, 3 }, { 1, 2, 3, 4, 5, 6 });
    // Axis -1 is the row direction: 1 + 2 + 3 = 6 and 4 + 5 + 6 = 15, with the reduced axis kept
    // as 1.
    expectFloats (run (makeOp (mgnn::ReduceSum, { { mgnn::Axes, { -1 } } }), { data }), { 2, 1 }, { 6, 15 });
    // Axis 0 adds down the columns, 1 + 4 = 5 first, and with keepdims 0 the axis disappears from
    // the shape.
    expectFloats (run (makeOp (mgnn::ReduceSum, { { mgnn::KeepDims, { 0 } } }), { data, ints ({ 1 }, { 0 }) }), { 3 }, { 5, 7, 9 });
    expectFloats (run (makeOp (mgnn::ReduceMax, { { mgnn::Axes, { 0, 1 } }, { mgnn::KeepDims, { 1 } } }), { data }), { 1, 1 }, { 6 });

    // Sums accumulate in double: 2^24 + 1 + 1 survives where float steps would not.
    expectFloats (run (makeOp (mgnn::ReduceSum), { floats ({ 3 }, { 16777216.0f, 1.0f, 1.0f }) }), { 1 }, { 16777218.0f });
}

TEST (ShapeOp, RanksIncludingScalar)
{
    expectInts (run (makeOp (mgnn::Shape), { floats ({ 1, 172, 88 }, std::vector<float> (15136)) }), mgnn::Int64, { 3 },
                { 1, 172, 88 });
    // The result is a list with one entry per axis, so a scalar gives a list of length 0, not a
    // rank-0 tensor.
    expectInts (run (makeOp (mgnn::Shape), { floats ({}, { 1.0f }) }), mgnn::Int64, { 0 }, {});
}

TEST (ExecuteOp, UnknownCodeCopiesFirstInput)
{
    auto input = floats ({ 2 }, { 1.0f, -2.0f });
    // Code 23 is handled as unknown: the first input is copied and the second has no effect.
    auto out = run (makeOp (23), { input, floats ({ 1 }, { 5.0f }) });
    expectFloats (out, { 2 }, { 1.0f, -2.0f });
    // The values must sit in a buffer of their own, so that writing to the result cannot change
    // the input.
    EXPECT_NE (out->floatData.data(), input->floatData.data());
}

TEST (ExecuteOp, ResultsNeverShareInputStorage)
{
    // Operators that start from a copy of input 0 must leave the input untouched.
    auto input = floats ({ 1, 2 }, { 1.0f, -2.0f });
    // The -2 in the input would be changed by each of these operators if it wrote in place: to 2,
    // 0 or NaN.
    for (int32_t type : { mgnn::Neg, mgnn::Relu, mgnn::Sqrt })
    {
        auto out = run (makeOp (type), { input });
        EXPECT_NE (out.get(), input.get());
    }
    // The result has shape {2}, so a reshape done on the input itself would show in the shape
    // check below.
    run (makeOp (mgnn::Reshape), { input, ints ({ 1 }, { -1 }) });
    // One check at the end covers all four operators, since they ran on the same tensor.
    EXPECT_EQ (input->floatData, (std::vector<float> { 1.0f, -2.0f }));
    EXPECT_EQ (input->shape, (std::vector<int64_t> { 1, 2 }));
}
