// Shape helpers and the operators that move elements without computing on them:
// Reshape, Unsqueeze, Transpose, Pad, Concat, Slice and Shape.

#include "engine/OpsInternal.h"
#include "engine/TensorWalk.h"

#include <algorithm>

namespace mgnn
{

// Builds the strides from the last dimension outwards: {2, 3, 4} gives {12, 4, 1}.
std::vector<int64_t> computeStrides (const std::vector<int64_t>& shape)
{
    std::vector<int64_t> strides (shape.size());
    int64_t s = 1;
    for (size_t i = shape.size(); i-- > 0;)
    {
        strides[i] = s;
        s *= shape[i];
    }
    return strides;
}

// {4} at rank 3 becomes {1, 1, 4}; a shape already at or above the rank is returned unchanged.
std::vector<int64_t> alignShape (const std::vector<int64_t>& shape, size_t rank)
{
    if (shape.size() >= rank)
        return shape;
    std::vector<int64_t> aligned (rank - shape.size(), 1);
    aligned.insert (aligned.end(), shape.begin(), shape.end());
    return aligned;
}

std::vector<int64_t> toInt64List (const TensorPtr& t)
{
    std::vector<int64_t> values;
    if (t == nullptr)
        return values;
    // Counts the stored elements rather than trusting the shape. The int64 maximum survives the
    // trip through double because truncToInt64 saturates, so it still works as an open end in
    // sliceOp.
    const int64_t n = t->isFloat() ? (int64_t) t->floatData.size() : (int64_t) t->intData.size();
    values.reserve ((size_t) n);
    for (int64_t i = 0; i < n; ++i)
        values.push_back (detail::truncToInt64 (detail::elementAsDouble (*t, i)));
    return values;
}

namespace detail
{

// The copy owns its own vectors, so callers can change its data or shape without touching the
// input.
TensorPtr copyOf (const TensorPtr& t)
{
    if (t == nullptr)
        return makeTensor ({ 0 }, Float32);
    return std::make_shared<Tensor> (*t);
}

namespace
{
// Copies elements of `in` to a new tensor of `outShape`; output element (i0, i1, ...)
// reads input offset base + sum ik * inStrides[k].
TensorPtr gather (const Tensor& in, const std::vector<int64_t>& outShape,
                  const std::vector<int64_t>& inStrides, int64_t base)
{
    // Offsets are not checked in the walk, so callers must pass a shape, strides and base that
    // stay inside the stored data of `in`.
    auto out = makeTensor (outShape, in.dataType);
    const std::vector<int64_t> strides[2] = { computeStrides (outShape), inStrides };
    const int64_t bases[2] = { 0, base };

    if (in.isFloat())
    {
        float* dst = out->floatData.data();
        const float* src = in.floatData.data();
        walk (outShape, strides, bases, [&] (const int64_t (&o)[2]) { dst[o[0]] = src[o[1]]; });
    }
    else
    {
        int64_t* dst = out->intData.data();
        const int64_t* src = in.intData.data();
        walk (outShape, strides, bases, [&] (const int64_t (&o)[2]) { dst[o[0]] = src[o[1]]; });
    }
    return out;
}
} // namespace

// Moves no elements; only the shape of the copy changes. {2, 3, 4} with target {0, -1} becomes {2,
// 12}: the 0 takes over the 2, and 24 / 2 fills in the -1.
TensorPtr reshapeOp (const std::vector<TensorPtr>& in)
{
    auto out = copyOf (in[0]);
    auto target = toInt64List (in.size() > 1 ? in[1] : nullptr);

    int64_t known = 1;
    int inferAt = -1;
    for (size_t j = 0; j < target.size(); ++j)
    {
        // A 0 takes the input's size at the same position, and must be replaced before it is
        // multiplied into `known`.
        if (target[j] == 0 && j < out->shape.size())
            target[j] = out->shape[j];
        if (target[j] != -1)
            known *= target[j];
        else
            inferAt = (int) j;
    }
    // elementCount still sees the input's shape here, so the new shape may be assigned only
    // afterwards. The test on `known` prevents a division by zero.
    if (inferAt >= 0)
        target[(size_t) inferAt] = known != 0 ? out->elementCount() / known : 0;

    out->shape = target;
    return out;
}

TensorPtr unsqueezeOp (const Op& op, const std::vector<TensorPtr>& in)
{
    auto out = copyOf (in[0]);
    // Axes from input 1 win over the attribute.
    auto axes = (in.size() >= 2 && in[1] != nullptr) ? toInt64List (in[1]) : op.attrs[Axes];
    // Positions refer to the finished shape, so smaller ones must go in first. {3, 4} with axes
    // {2, 0} becomes {1, 3, 4} and then {1, 3, 1, 4}; unsorted it would end as {1, 3, 4, 1}.
    std::sort (axes.begin(), axes.end());

    for (auto axis : axes)
    {
        const auto rank = (int64_t) out->shape.size();
        // The extra 1 lets -1 mean the position after the last dimension.
        if (axis < 0)
            axis += rank + 1;
        // Keeps the insert position within the vector for any axis value.
        axis = std::clamp<int64_t> (axis, 0, rank);
        out->shape.insert (out->shape.begin() + axis, 1);
    }
    return out;
}

// Only the strides are permuted; gather then reads the input in the new order.
TensorPtr transposeOp (const Op& op, const std::vector<TensorPtr>& in)
{
    const Tensor& x = *in[0];
    const size_t rank = x.shape.size();
    std::vector<int64_t> perm = op.attrs[Perm];

    // Without a permutation the axes are reversed.
    if (perm.empty())
        for (size_t i = rank; i-- > 0;)
            perm.push_back ((int64_t) i);

    // Anything other than a permutation of the axes leaves the data as it is.
    std::vector<bool> seen (rank, false);
    // The length is tested first, so the loop never reads past the end of perm.
    bool valid = perm.size() == rank;
    for (size_t i = 0; valid && i < rank; ++i)
    {
        valid = perm[i] >= 0 && perm[i] < (int64_t) rank && ! seen[(size_t) perm[i]];
        if (valid)
            seen[(size_t) perm[i]] = true;
    }
    if (! valid)
        return copyOf (in[0]);

    // Output axis i runs along input axis perm[i]. For {2, 3, 4} with perm {2, 0, 1}, the input
    // strides {12, 4, 1} give shape {4, 2, 3} and strides {1, 12, 4}.
    const auto inStrides = computeStrides (x.shape);
    std::vector<int64_t> outShape (rank), strides (rank);
    for (size_t i = 0; i < rank; ++i)
    {
        outShape[i] = x.shape[(size_t) perm[i]];
        strides[i] = inStrides[(size_t) perm[i]];
    }
    return gather (x, outShape, strides, 0);
}

// Fills the output row by row from a zeroed tensor, so only elements that have a source are
// written.
TensorPtr padOp (const Op& op, const std::vector<TensorPtr>& in)
{
    const Tensor& x = *in[0];
    const size_t rank = x.shape.size();
    // Holds the amounts before each axis and then the amounts after each axis; missing entries
    // count as 0.
    auto pads = toInt64List (in.size() > 1 ? in[1] : nullptr);
    pads.resize (2 * rank, 0);

    const bool reflect = op.hasAttr[Mode] && ! op.attrs[Mode].empty() && op.attrs[Mode][0] == 1;

    // Negative amounts crop the axis, and cropping more than there is leaves size 0.
    std::vector<int64_t> outShape (rank);
    for (size_t j = 0; j < rank; ++j)
        outShape[j] = std::max<int64_t> (0, pads[j] + x.shape[j] + pads[rank + j]);

    auto out = makeTensor (outShape, x.dataType);
    // Rank 0 has no axis to pad, and rank - 1 below would wrap around.
    if (rank == 0)
    {
        *out = x;
        return out;
    }
    if (out->elementCount() == 0 || x.elementCount() == 0)
        return out;

    // Source index along axis j of output index i, or -1 when the element stays zero.
    auto source = [&] (size_t j, int64_t i) -> int64_t {
        const int64_t d = x.shape[j];
        // Mirrors around the edge element without repeating it. With d = 4 and two before, outputs
        // 0 and 1 read 2 and 1; after the data, s = 4 reads 2 * 4 - 4 - 2 = 2.
        int64_t s = i - pads[j];
        if (s >= 0 && s < d)
            return s;
        if (! reflect)
            return -1;
        if (s < 0)
            s = -s;
        // Not an else branch, because an index mirrored at the front can land past the end: with d
        // = 3, s = -3 becomes 3 and then 1. Whatever is still outside after this stays zero.
        if (s >= d)
            s = 2 * d - s - 2;
        return (s >= 0 && s < d) ? s : -1;
    };

    // Axes after the last padded one are copied as contiguous blocks of `inner` elements;
    // the last padded axis `last` is walked column by column, the axes before it by rows.
    size_t last = rank - 1;
    // With {2, 3, 4, 5} padded only on axis 1, this stops at 1 and leaves blocks of 20 elements.
    // It stops at axis 0 even if nothing is padded.
    while (last > 0 && pads[last] == 0 && pads[rank + last] == 0)
        --last;
    const int64_t inner = productOf (x.shape, last + 1, rank);

    // Computed once, since the column sources are the same for every row.
    std::vector<int64_t> columns ((size_t) outShape[last]);
    for (int64_t i = 0; i < outShape[last]; ++i)
        columns[(size_t) i] = source (last, i);

    // Columns come in three runs: reflected or zero before the data, the data itself
    // (copied as one block), and reflected or zero after it.
    const int64_t before = std::clamp<int64_t> (pads[last], 0, outShape[last]);
    const int64_t middleSource = std::max<int64_t> (0, -pads[last]);
    const int64_t middle = std::clamp<int64_t> (x.shape[last] - middleSource, 0, outShape[last] - before);
    auto copyRow = [&] (const auto* src, auto* dst) {
        for (int64_t i = 0; i < outShape[last]; ++i)
        {
            if (i == before && middle > 0)
            {
                std::copy_n (src + middleSource * inner, middle * inner, dst + before * inner);
                // The loop's own increment adds the last step past the block.
                i += middle - 1;
                continue;
            }
            if (columns[(size_t) i] >= 0)
                for (int64_t e = 0; e < inner; ++e)
                    dst[i * inner + e] = src[columns[(size_t) i] * inner + e];
        }
    };

    const auto inStrides = computeStrides (x.shape);
    // When `last` is 0 the product is empty, which gives one row and no counters.
    const int64_t rows = productOf (outShape, 0, last);
    const int64_t outRow = outShape[last] * inner;
    std::vector<int64_t> counter (last, 0);

    for (int64_t r = 0; r < rows; ++r)
    {
        int64_t srcBase = 0;
        bool inside = true;
        for (size_t j = 0; j < last && inside; ++j)
        {
            const int64_t s = source (j, counter[j]);
            // An outer index without a source leaves the whole row zero; srcBase is then unusable,
            // and the copy is skipped.
            inside = s >= 0;
            srcBase += s * inStrides[j];
        }

        if (inside)
        {
            if (x.isFloat())
                copyRow (x.floatData.data() + srcBase, out->floatData.data() + r * outRow);
            else
                copyRow (x.intData.data() + srcBase, out->intData.data() + r * outRow);
        }

        // Steps the outer indices with the innermost fastest, which keeps them in line with row
        // number r.
        for (size_t j = last; j-- > 0;)
        {
            if (++counter[j] < outShape[j])
                break;
            counter[j] = 0;
        }
    }
    return out;
}

TensorPtr concatOp (const Op& op, const std::vector<TensorPtr>& in)
{
    std::vector<const Tensor*> parts;
    for (auto& t : in)
        if (t != nullptr)
            parts.push_back (t.get());
    if (parts.empty())
        return makeTensor ({ 0 }, Float32);

    // The first non-null input decides the rank, the element type and the sizes off the axis.
    const Tensor& first = *parts[0];
    const auto rank = (int64_t) first.shape.size();
    int64_t axis = op.attrs[Axis].empty() ? 0 : op.attrs[Axis][0];
    if (axis < 0)
        axis += rank;
    if (axis < 0 || axis >= rank)
        return copyOf (in[0]);

    const auto a = (size_t) axis;
    std::vector<int64_t> outShape = first.shape;
    outShape[a] = 0;
    // Inputs of another rank add nothing here and are skipped in the copy loop; the two tests must
    // agree or the offsets would no longer fit the output.
    for (auto* p : parts)
        outShape[a] += p->shape.size() == first.shape.size() ? p->shape[a] : 0;

    auto out = makeTensor (outShape, first.dataType);
    // Joining {2, 3} and {2, 1} on axis 1 gives two output blocks of 4. Each takes 3 elements from
    // the first input at offset 0 and 1 from the second at offset 3.
    const int64_t outer = productOf (outShape, 0, a);
    const int64_t inner = productOf (outShape, a + 1, outShape.size());
    const int64_t outBlock = inner * outShape[a];

    int64_t offset = 0;
    for (auto* p : parts)
    {
        if (p->shape.size() != first.shape.size())
            continue;
        const int64_t block = inner * p->shape[a];
        const int64_t available = p->isFloat() ? (int64_t) p->floatData.size() : (int64_t) p->intData.size();

        // Blocks past the end of a malformed input are left at zero.
        const int64_t blocks = block > 0 ? std::min (outer, available / block) : 0;
        auto copyBlocks = [&] (const auto* src, auto* dst, auto convert) {
            for (int64_t k = 0; k < blocks; ++k)
            {
                const auto* from = src + k * block;
                auto* to = dst + k * outBlock + offset;
                for (int64_t e = 0; e < block; ++e)
                    to[e] = convert (from[e]);
            }
        };
        auto same = [] (auto v) { return v; };
        // Inputs of mixed types are converted to the output type; floats going to an integer
        // output are truncated.
        if (out->isFloat() && p->isFloat())
            copyBlocks (p->floatData.data(), out->floatData.data(), same);
        else if (! out->isFloat() && ! p->isFloat())
            copyBlocks (p->intData.data(), out->intData.data(), same);
        else if (out->isFloat())
            copyBlocks (p->intData.data(), out->floatData.data(), [] (int64_t v) { return (float) v; });
        else
            copyBlocks (p->floatData.data(), out->intData.data(), [] (float v) { return truncToInt64 (v); });
        // Advances by the full block even if fewer blocks were copied, so later inputs keep their
        // place.
        offset += block;
    }
    return out;
}

// Reduces each axis to a start, a step and a count, then lets gather read with scaled strides.
TensorPtr sliceOp (const std::vector<TensorPtr>& in)
{
    const Tensor& x = *in[0];
    const auto rank = (int64_t) x.shape.size();
    const auto starts = toInt64List (in.size() > 1 ? in[1] : nullptr);
    const auto ends = toInt64List (in.size() > 2 ? in[2] : nullptr);

    std::vector<int64_t> axes, steps;
    // Without an axes input, entry j applies to axis j.
    if (in.size() >= 4 && in[3] != nullptr)
        axes = toInt64List (in[3]);
    else
        for (size_t j = 0; j < starts.size(); ++j)
            axes.push_back ((int64_t) j);
    if (in.size() >= 5 && in[4] != nullptr)
        steps = toInt64List (in[4]);
    // Gives every start a step, so steps[j] below is in range; the default is 1.
    steps.resize (starts.size(), 1);

    std::vector<int64_t> begin ((size_t) rank, 0), step ((size_t) rank, 1), outShape = x.shape;

    for (size_t j = 0; j < starts.size() && j < ends.size() && j < axes.size(); ++j)
    {
        int64_t axis = axes[j];
        if (axis < 0)
            axis += rank;
        if (axis < 0 || axis >= rank)
            continue;

        const int64_t d = x.shape[(size_t) axis];
        auto clampIndex = [d] (int64_t v) {
            // With d = 5, -2 becomes 3, -9 becomes 0 and 100 becomes 5.
            if (v < 0)
                v = v < -d ? 0 : v + d; // adding d cannot overflow once v >= -d
            return std::clamp<int64_t> (v, 0, d);
        };
        // Start 1, end 8 and step 3 give (8 - 1 - 1) / 3 + 1 = 3 elements: 1, 4 and 7. A step
        // below 1 or an empty range gives a count of 0.
        const int64_t start = clampIndex (starts[j]), end = clampIndex (ends[j]), s = steps[j];

        // (end - start + s - 1) / s for s >= 1, written so that a huge step cannot overflow.
        const int64_t count = (s < 1 || end <= start) ? 0 : (end - start - 1) / s + 1;
        begin[(size_t) axis] = start;
        step[(size_t) axis] = count > 1 ? s : 1; // a step that is never taken stays out of the offsets
        outShape[(size_t) axis] = count;
    }

    const auto inStrides = computeStrides (x.shape);
    std::vector<int64_t> strides ((size_t) rank);
    int64_t base = 0;
    for (size_t i = 0; i < (size_t) rank; ++i)
    {
        // For {4, 5} sliced on axis 1 from 1 with step 2, the strides {5, 1} become {5, 2} and the
        // base is 1.
        strides[i] = step[i] * inStrides[i];
        base += begin[i] * inStrides[i];
    }
    return gather (x, outShape, strides, base);
}

TensorPtr shapeOp (const std::vector<TensorPtr>& in)
{
    const auto& shape = in[0]->shape;
    // {2, 3} yields a tensor of shape {2} holding 2 and 3; the length always equals the rank, so
    // replacing intData keeps shape and storage in step.
    auto out = makeTensor ({ (int64_t) shape.size() }, Int64);
    out->intData = shape;
    return out;
}

} // namespace detail
} // namespace mgnn
