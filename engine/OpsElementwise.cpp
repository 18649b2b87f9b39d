// Element-wise operators: the unary maps (in float), the broadcast operators and Cast
// (through doubles), and the reductions (double accumulators).

#include "engine/OpsInternal.h"
#include "engine/TensorWalk.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mgnn
{

// Aligns the shapes to one rank, picks the output shape and type, then walks the output and the
// operands together, each with its own strides. Values are computed as doubles, so integers are
// exact up to 2^53 in magnitude.
TensorPtr broadcastBinary (const TensorPtr& a, const TensorPtr& b, const TensorPtr& c, int32_t opType)
{
    const size_t rank = std::max ({ a->shape.size(), b->shape.size(), c != nullptr ? c->shape.size() : size_t (0) });
    const auto shapeA = alignShape (a->shape, rank);
    const auto shapeB = alignShape (b->shape, rank);
    // A null c stands in as all 1s, which fits any shape and cannot enlarge the output.
    const auto shapeC = c != nullptr ? alignShape (c->shape, rank) : std::vector<int64_t> (rank, 1);

    // Takes the largest size per dimension: {3, 1} and {4} align to {3, 1} and {1, 4} and give {3,
    // 4}.
    std::vector<int64_t> outShape (rank);
    for (size_t i = 0; i < rank; ++i)
        outShape[i] = std::max ({ shapeA[i], shapeB[i], shapeC[i] });

    int32_t outType = Float32;
    // Where takes the type of b alone, and values from c are converted to it. Two integer inputs
    // give Int64 even for Div, so 7 / 2 is computed as 3.5 and stored as 3.
    if (opType == Equal)
        outType = Bool;
    else if (opType == Where)
        outType = b->dataType;
    else if (! a->isFloat() && ! b->isFloat())
        outType = Int64;

    auto out = makeTensor (outShape, outType);

    // Dimensions that are neither 1 nor the common size cannot broadcast: the result
    // stays zero rather than reading past an input.
    for (size_t i = 0; i < rank; ++i)
        for (auto d : { shapeA[i], shapeB[i], shapeC[i] })
            if (d != 1 && d != outShape[i])
                return out;

    // A stride of 0 makes the walk read the same element again along a dimension of size 1: {1, 4}
    // has strides {4, 1}, which become {0, 1}.
    auto broadcastStrides = [] (const std::vector<int64_t>& shape) {
        auto s = computeStrides (shape);
        for (size_t i = 0; i < shape.size(); ++i)
            if (shape[i] == 1)
                s[i] = 0;
        return s;
    };

    // The order fixes the meaning of the offsets below: o[0] is the output, o[1] is a, o[2] is b
    // and o[3] is c.
    const std::vector<int64_t> strides[4] = { computeStrides (outShape), broadcastStrides (shapeA),
                                              broadcastStrides (shapeB), broadcastStrides (shapeC) };
    const int64_t bases[4] = { 0, 0, 0, 0 };

    const Tensor& ta = *a;
    const Tensor& tb = *b;
    const Tensor* tc = c.get();
    Tensor& to = *out;
    const bool floatOut = to.isFloat();

    // One loop per operator and element types, so nothing is decided per element.
    auto run = [&] (auto readA, auto readB, auto compute) {
        // Integer results pass through truncToInt64, so a NaN or an infinity from Div still
        // converts to a defined value.
        if (floatOut)
            detail::walk (outShape, strides, bases, [&] (const int64_t (&o)[4]) {
                to.floatData[(size_t) o[0]] = (float) compute (readA (o[1]), readB (o[2]), o[3]);
            });
        else
            detail::walk (outShape, strides, bases, [&] (const int64_t (&o)[4]) {
                to.intData[(size_t) o[0]] = detail::truncToInt64 (compute (readA (o[1]), readB (o[2]), o[3]));
            });
    };

    // The operator is chosen outside the walk, and each case builds its own loop for the given
    // pair of readers.
    auto withOperator = [&] (auto readA, auto readB) {
        switch (opType)
        {
            case Mul: run (readA, readB, [] (double x, double y, int64_t) { return x * y; }); break;
            case Add: run (readA, readB, [] (double x, double y, int64_t) { return x + y; }); break;
            case Sub: run (readA, readB, [] (double x, double y, int64_t) { return x - y; }); break;
            case Div:
                // Zero divisors are handled explicitly: 5 / 0 gives infinity, -5 / 0 gives minus
                // infinity and 0 / 0 gives NaN. With integer output these are stored as the int64
                // maximum, the int64 minimum and 0.
                run (readA, readB, [] (double x, double y, int64_t) {
                    if (y != 0.0)
                        return x / y;
                    if (x == 0.0)
                        return std::numeric_limits<double>::quiet_NaN();
                    return x > 0.0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
                });
                break;
            // NaN equals nothing, not even itself, so such a pair gives 0.
            case Equal: run (readA, readB, [] (double x, double y, int64_t) { return x == y ? 1.0 : 0.0; }); break;
            case Where:
                run (readA, readB, [tc] (double x, double y, int64_t oc) {
                    if (x != 0.0)
                        return y; // a NaN condition selects X
                    // Reads c by its own element type, which may differ from that of b.
                    return tc != nullptr ? detail::elementAsDouble (*tc, oc) : 0.0;
                });
                break;
            default: break;
        }
    };

    // Both pointers are taken for each operand, but the reader chosen below uses only the one that
    // matches the operand's type.
    const float* fa = ta.floatData.data();
    const float* fb = tb.floatData.data();
    const int64_t* ia = ta.intData.data();
    const int64_t* ib = tb.intData.data();
    auto floatReader = [] (const float* p) { return [p] (int64_t i) { return (double) p[i]; }; };
    auto intReader = [] (const int64_t* p) { return [p] (int64_t i) { return (double) p[i]; }; };

    if (ta.isFloat() && tb.isFloat())
        withOperator (floatReader (fa), floatReader (fb));
    else if (ta.isFloat())
        withOperator (floatReader (fa), intReader (ib));
    else if (tb.isFloat())
        withOperator (intReader (ia), floatReader (fb));
    else
        withOperator (intReader (ia), intReader (ib));
    return out;
}

namespace detail
{

// Changes a copy in place, so the input stays intact and the result keeps its shape and type.
TensorPtr unaryOp (int32_t opType, const std::vector<TensorPtr>& in)
{
    auto out = copyOf (in[0]);

    if (out->isFloat())
    {
        auto map = [&] (auto f) {
            for (auto& x : out->floatData)
                x = f (x);
        };
        switch (opType)
        {
            case Neg: map ([] (float x) { return -x; }); break;
            // NaN fails the comparison and becomes 0.
            case Relu: map ([] (float x) { return x > 0.0f ? x : 0.0f; }); break;
            // For a large negative x the exponential overflows to infinity and the result is 0,
            // not NaN.
            case Sigmoid: map ([] (float x) { return 1.0f / (std::exp (-x) + 1.0f); }); break;
            case Sqrt: map ([] (float x) { return std::sqrt (x); }); break;
            case Log: map ([] (float x) { return std::log (x); }); break;
            default: break;
        }
        return out;
    }

    // Integer inputs: Neg wraps like two's complement; the others go through double
    // and truncate (the model applies them to float tensors only).
    for (auto& v : out->intData)
    {
        switch (opType)
        {
            // Negating as unsigned avoids signed overflow; the int64 minimum maps to itself.
            case Neg: v = (int64_t) (0 - (uint64_t) v); break;
            case Relu: v = v > 0 ? v : 0; break;
            case Sigmoid: v = truncToInt64 (1.0 / (std::exp (-(double) v) + 1.0)); break;
            // The root of 10 is stored as 3; a negative value gives NaN and is stored as 0.
            case Sqrt: v = truncToInt64 (std::sqrt ((double) v)); break;
            // The logarithm of 0 is minus infinity, which saturates to the int64 minimum.
            case Log: v = truncToInt64 (std::log ((double) v)); break;
            default: break;
        }
    }
    return out;
}

TensorPtr castOp (const Op& op, const std::vector<TensorPtr>& in)
{
    const Tensor& x = *in[0];
    const int64_t to = op.attrs[To].empty() ? 0 : op.attrs[To][0];
    // These codes are not the DataType values: 1 selects Float32 and 9 Bool, while any other code,
    // or a missing attribute, selects Int64.
    const int32_t outType = to == 1 ? Float32 : (to == 9 ? Bool : Int64);

    auto out = makeTensor (x.shape, outType);
    const int64_t n = x.isFloat() ? (int64_t) x.floatData.size() : (int64_t) x.intData.size();
    // Bounded by both the stored elements and the shape, so neither vector is overrun; output
    // elements without a source stay 0.
    const int64_t count = std::min<int64_t> (n, out->elementCount());

    for (int64_t i = 0; i < count; ++i)
    {
        const double v = elementAsDouble (x, i);
        if (outType == Float32)
            out->floatData[(size_t) i] = (float) v;
        else if (outType == Bool)
            out->intData[(size_t) i] = v != 0.0 ? 1 : 0; // NaN is not 0
        else
            out->intData[(size_t) i] = truncToInt64 (v);
    }
    return out;
}

// Folds the input into double accumulators laid out with reduced dimensions kept at size 1, then
// copies them to a Float32 output, whatever the input type.
TensorPtr reduceOp (const Op& op, const std::vector<TensorPtr>& in)
{
    const Tensor& x = *in[0];
    const auto rank = (int64_t) x.shape.size();

    std::vector<int64_t> axes;
    // The attribute, when present, wins over the axes in input 1.
    if (op.hasAttr[Axes])
        axes = op.attrs[Axes];
    else if (in.size() >= 2 && in[1] != nullptr)
        axes = toInt64List (in[1]);

    // Dimensions are kept unless the attribute is explicitly 0.
    const bool keepDims = ! (op.hasAttr[KeepDims] && ! op.attrs[KeepDims].empty() && op.attrs[KeepDims][0] == 0);

    if (axes.empty() && op.hasAttr[NoopWithEmptyAxes] && ! op.attrs[NoopWithEmptyAxes].empty()
        && op.attrs[NoopWithEmptyAxes][0] != 0)
        return copyOf (in[0]);

    // An empty axis list reduces every dimension. Otherwise negative axes count from the end, so
    // -1 is axis 2 at rank 3, and axes out of range are ignored.
    std::vector<bool> reduced ((size_t) rank, axes.empty());
    for (auto axis : axes)
    {
        if (axis < 0)
            axis += rank;
        if (axis >= 0 && axis < rank)
            reduced[(size_t) axis] = true;
    }

    // For {2, 3, 4} reduced over axis 1, keptShape is {2, 1, 4} and outShape without kept
    // dimensions is {2, 4}. Both hold 8 elements in the same order, so the accumulators can be
    // copied straight across.
    std::vector<int64_t> keptShape = x.shape, outShape;
    for (size_t i = 0; i < (size_t) rank; ++i)
    {
        if (reduced[i])
            keptShape[i] = 1;
        if (! reduced[i] || keepDims)
            outShape.push_back (keptShape[i]);
    }

    // The start value is also the result when there is nothing to reduce: 0 for a sum, infinity
    // for a minimum and minus infinity for a maximum.
    double start = 0.0;
    if (op.type == ReduceMin)
        start = std::numeric_limits<double>::infinity();
    else if (op.type == ReduceMax)
        start = -std::numeric_limits<double>::infinity();

    std::vector<double> acc ((size_t) productOf (keptShape, 0, keptShape.size()), start);

    // Stride 0 sends all elements along a reduced dimension to one accumulator. In the {2, 1, 4}
    // case the strides {4, 4, 1} become {4, 0, 1}, so input element (1, 2, 3) goes to accumulator
    // 7.
    auto accStrides = computeStrides (keptShape);
    for (size_t i = 0; i < (size_t) rank; ++i)
        if (reduced[i])
            accStrides[i] = 0;

    const std::vector<int64_t> strides[2] = { computeStrides (x.shape), accStrides };
    const int64_t bases[2] = { 0, 0 };
    const int32_t type = op.type;

    walk (x.shape, strides, bases, [&] (const int64_t (&o)[2]) {
        const double v = elementAsDouble (x, o[0]);
        double& a = acc[(size_t) o[1]];
        // A NaN carries through a sum, but it fails both comparisons and so is skipped by minimum
        // and maximum.
        if (type == ReduceSum)
            a += v;
        else if (type == ReduceMin ? v < a : v > a)
            a = v;
    });

    auto out = makeTensor (outShape, Float32);
    for (size_t i = 0; i < acc.size() && i < out->floatData.size(); ++i)
        out->floatData[i] = (float) acc[i];
    return out;
}

} // namespace detail
} // namespace mgnn
