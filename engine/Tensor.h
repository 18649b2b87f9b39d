#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace mgnn
{

// Element type codes. Any code other than Float32 keeps its elements in intData.
enum DataType : int32_t
{
    Float32 = 0,
    Int64 = 1,
    Bool = 2
};

struct Tensor
{
    int32_t dataType = Float32;
    std::vector<int64_t> shape;
    std::vector<float> floatData;
    std::vector<int64_t> intData;

    int64_t elementCount() const noexcept
    {
        int64_t n = 1;
        for (auto d : shape)
            n *= d;
        return n;
    }

    bool isFloat() const noexcept { return dataType == Float32; }
};

using TensorPtr = std::shared_ptr<Tensor>;

// A new tensor of the given shape and type whose storage holds element-count zeros.
TensorPtr makeTensor (const std::vector<int64_t>& shape, int32_t dataType);

} // namespace mgnn
