/*
 * Declares the operators that executeOp selects by type. They return a new tensor and leave their
 * inputs unmodified; where later entries of the input list are optional, the operator itself
 * settles what a short list or a null means.
 */
#pragma once

// Per-operator entry points behind mgnn::executeOp.

#include "engine/Ops.h"

namespace mgnn::detail
{

TensorPtr copyOf (const TensorPtr& t);

TensorPtr reshapeOp (const std::vector<TensorPtr>& in);
TensorPtr unsqueezeOp (const Op& op, const std::vector<TensorPtr>& in);
TensorPtr transposeOp (const Op& op, const std::vector<TensorPtr>& in);
TensorPtr padOp (const Op& op, const std::vector<TensorPtr>& in);
TensorPtr concatOp (const Op& op, const std::vector<TensorPtr>& in);
TensorPtr sliceOp (const std::vector<TensorPtr>& in);
TensorPtr shapeOp (const std::vector<TensorPtr>& in);

TensorPtr unaryOp (int32_t opType, const std::vector<TensorPtr>& in);
TensorPtr castOp (const Op& op, const std::vector<TensorPtr>& in);
TensorPtr reduceOp (const Op& op, const std::vector<TensorPtr>& in);

} // namespace mgnn::detail
