// Dispatch of one operation to its operator.

#include "engine/OpsInternal.h"

namespace mgnn
{

// Chooses by op.type alone; the attributes are left to the operator that is called.
TensorPtr executeOp (const Op& op, const std::vector<TensorPtr>& inputs)
{
    // Treats an index past the end like a null entry, so Conv gets a null bias whether the list is
    // short or holds a null there.
    auto input = [&] (size_t i) -> TensorPtr { return i < inputs.size() ? inputs[i] : nullptr; };

    // Every operator reads input 0; without it the result is an empty float tensor.
    if (input (0) == nullptr)
        return makeTensor ({ 0 }, Float32);

    // Input 0 is non-null from here on, which Transpose, Pad and others that dereference in[0]
    // depend on.
    switch (op.type)
    {
        case Reshape: return detail::reshapeOp (inputs);
        case Unsqueeze: return detail::unsqueezeOp (op, inputs);
        case Transpose: return detail::transposeOp (op, inputs);
        case Conv: return conv (op, input (0), input (1), input (2));
        case Pad: return detail::padOp (op, inputs);
        case Concat: return detail::concatOp (op, inputs);
        case Slice: return detail::sliceOp (inputs);
        case Neg:
        case Relu:
        case Sigmoid:
        case Sqrt:
        case Log: return detail::unaryOp (op.type, inputs);
        case Mul:
        case Add:
        case Sub:
        case Div:
        case Equal:
            // broadcastBinary dereferences b unchecked, so a lone operand must be returned here.
            if (input (1) == nullptr)
                return detail::copyOf (input (0));
            return broadcastBinary (input (0), input (1), nullptr, op.type);
        case Where:
            // Only X is required. A missing Y goes on as null and reads as 0.0.
            if (input (1) == nullptr)
                return detail::copyOf (input (0));
            return broadcastBinary (input (0), input (1), input (2), op.type);
        case Cast: return detail::castOp (op, inputs);
        case ReduceSum:
        case ReduceMin:
        case ReduceMax: return detail::reduceOp (op, inputs);
        case Shape: return detail::shapeOp (inputs);
        default: return detail::copyOf (input (0));
    }
}

} // namespace mgnn
