#pragma once

#include "engine/Model.h"
#include "engine/Tensor.h"

#include <cstdint>
#include <vector>

namespace mgnn
{

// Evaluates one operation on its inputs (one entry per index of op.inputs, null for -1)
// and returns a new tensor. Codes above the last operator return a copy of input 0.
TensorPtr executeOp (const Op& op, const std::vector<TensorPtr>& inputs);

// Element-wise Mul, Add, Sub, Div, Equal (a, b) or Where (condition a, x = b, y = c)
// with broadcasting; c is null for the two-input operators.
TensorPtr broadcastBinary (const TensorPtr& a, const TensorPtr& b, const TensorPtr& c, int32_t opType);

// Direct 1-D or 2-D convolution over a zero-padded copy of x; bias may be null.
TensorPtr conv (const Op& op, const TensorPtr& x, const TensorPtr& w, const TensorPtr& bias);

// y[i] = y[i] + a * x[i] for i < n: a float multiply then a float add, never fused.
void saxpy (float* y, const float* x, float a, int64_t n);

// Row-major element strides of a shape; empty for rank 0.
std::vector<int64_t> computeStrides (const std::vector<int64_t>& shape);

// The shape left-padded with 1s up to the given rank.
std::vector<int64_t> alignShape (const std::vector<int64_t>& shape, size_t rank);

// Every element read as a double and truncated toward zero; empty for a null tensor.
std::vector<int64_t> toInt64List (const TensorPtr& t);

} // namespace mgnn
