#pragma once

// Convolution with a chosen loop variant, for the tests that hold the variants to the
// same bits.

#include "engine/ConvKernels.h"
#include "engine/Ops.h"

namespace mgnn::detail
{

TensorPtr convWithLevel (const Op& op, const TensorPtr& x, const TensorPtr& w, const TensorPtr& bias,
                         kernels::Level level);

} // namespace mgnn::detail
