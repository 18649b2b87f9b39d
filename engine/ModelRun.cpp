// One forward pass of the network on one window.

#include "engine/Model.h"
#include "engine/Ops.h"

#include <algorithm>

namespace mgnn
{

void Model::run (const float* window, std::vector<float>& note, std::vector<float>& onset,
                 std::vector<float>& contour) const
{
    // A copy of the table of pointers: the constants are shared, never copied.
    std::vector<TensorPtr> table = tensors;

    auto slot = [&] (int32_t index) -> TensorPtr* {
        return index >= 0 && (size_t) index < table.size() ? &table[(size_t) index] : nullptr;
    };

    constexpr int64_t windowLength = 43844;
    auto in = makeTensor ({ 1, windowLength, 1 }, Float32);
    std::copy_n (window, windowLength, in->floatData.begin());
    if (auto* s = slot (input))
        *s = std::move (in);

    // Each intermediate tensor is released right after the last operation that reads it,
    // so a run holds only the tensors still needed and freed memory is reused at once.
    // Constants and the three outputs stay.
    std::vector<int> lastUse (table.size(), -1);
    for (size_t k = 0; k < ops.size(); ++k)
        for (auto index : ops[k].inputs)
            if (index >= 0 && (size_t) index < table.size())
                lastUse[(size_t) index] = (int) k;
    for (auto index : outputs)
        if (index >= 0 && (size_t) index < table.size())
            lastUse[(size_t) index] = (int) ops.size();

    std::vector<TensorPtr> args;
    for (size_t k = 0; k < ops.size(); ++k)
    {
        const auto& op = ops[k];
        args.clear();
        for (auto index : op.inputs)
        {
            auto* s = slot (index);
            args.push_back (s != nullptr ? *s : nullptr);
        }
        auto result = executeOp (op, args);
        args.clear();

        for (auto index : op.inputs)
            if (index >= 0 && (size_t) index < table.size() && lastUse[(size_t) index] == (int) k
                && ((size_t) index >= tensors.size() || tensors[(size_t) index] == nullptr))
                table[(size_t) index].reset();

        if (auto* s = slot (op.output))
            *s = std::move (result);
    }

    std::vector<float>* targets[3] = { &note, &onset, &contour };
    for (int k = 0; k < 3; ++k)
    {
        auto* s = slot (outputs[k]);
        if (s != nullptr && *s != nullptr)
            *targets[k] = (*s)->floatData;
        else
            targets[k]->clear();
    }
}

} // namespace mgnn
