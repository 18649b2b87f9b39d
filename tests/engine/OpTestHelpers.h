/*
 * Builds tensors and operations by hand and passes them to mgnn::executeOp, so that a test can
 * exercise one operator without loading a model.
 */
#pragma once

#include "engine/Model.h"
#include "engine/Ops.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mgtest
{

inline mgnn::TensorPtr floats (const std::vector<int64_t>& shape, std::vector<float> values)
{
    auto t = mgnn::makeTensor (shape, mgnn::Float32);
    t->floatData = std::move (values);
    return t;
}

inline mgnn::TensorPtr ints (const std::vector<int64_t>& shape, std::vector<int64_t> values, int32_t type = mgnn::Int64)
{
    auto t = mgnn::makeTensor (shape, type);
    t->intData = std::move (values);
    return t;
}

// An operation of the given code with attributes given as key -> values.
inline mgnn::Op makeOp (int32_t type, std::initializer_list<std::pair<int, std::vector<int64_t>>> attrs = {})
{
    mgnn::Op op;
    op.type = type;
    for (auto& [key, values] : attrs)
    {
        // The key indexes both arrays directly, so it must be a valid attribute number. A key with
        // an empty list still counts as present.
        op.attrs[(size_t) key] = values;
        op.hasAttr[(size_t) key] = true;
    }
    return op;
}

inline mgnn::TensorPtr run (const mgnn::Op& op, const std::vector<mgnn::TensorPtr>& inputs)
{
    return mgnn::executeOp (op, inputs);
}

} // namespace mgtest
