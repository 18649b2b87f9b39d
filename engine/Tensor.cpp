/*
 * Allocates tensors and fills only the vector that the type code selects, so the other one stays
 * empty.
 */
#include "engine/Tensor.h"

namespace mgnn
{

TensorPtr makeTensor (const std::vector<int64_t>& shape, int32_t dataType)
{
    auto t = std::make_shared<Tensor>();
    t->dataType = dataType;
    t->shape = shape;

    const auto count = static_cast<size_t> (t->elementCount());

    if (dataType == Float32)
        t->floatData.assign (count, 0.0f);
    else
        t->intData.assign (count, 0);

    return t;
}

} // namespace mgnn
