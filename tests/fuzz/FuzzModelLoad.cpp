// libFuzzer target for the MGNN1 reader. Besides the sanitizers' checks, it asserts what
// a successful load promises: every table well formed and every index inside the table,
// and that a failed load leaves an unloaded model empty and a loaded one untouched.

#include "FuzzerEntryPoints.h"
#include "engine/Model.h"

#include <cstddef>
#include <cstdint>

namespace
{

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

bool isSlot (int64_t index, const mgnn::Model& model)
{
    return index >= 0 && static_cast<uint64_t> (index) < model.tensors.size();
}

void checkWellFormed (const mgnn::Model& model)
{
    for (const auto& t : model.tensors)
    {
        if (t == nullptr)
            continue;

        uint64_t count = 1;
        for (auto d : t->shape)
        {
            check (d >= 0 && d <= 0xFFFFFFFFLL);
            count *= static_cast<uint64_t> (d);
            check (count <= 0xFFFFFFFFull);
        }

        const auto stored = t->isFloat() ? t->floatData.size() : t->intData.size();
        const auto unused = t->isFloat() ? t->intData.size() : t->floatData.size();
        check (stored == count && unused == 0);
    }

    for (const auto& op : model.ops)
    {
        check (op.attrs.size() == 12 && op.hasAttr.size() == 12);
        check (isSlot (op.output, model));
        for (auto in : op.inputs)
            check (in == -1 || isSlot (in, model));
        for (size_t k = 0; k < 12; ++k)
            check (op.hasAttr[k] || op.attrs[k].empty());
    }

    for (auto out : model.outputs)
        check (isSlot (out, model));
    check (isSlot (model.input, model));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    mgnn::Model model;
    const bool ok = model.load (data, size);
    check (ok == model.loaded.load());

    if (! ok)
    {
        check (model.tensors.empty() && model.ops.empty() && model.input == 0);
        return 0;
    }

    checkWellFormed (model);

    // Loading again over a loaded model: the image cut short either loads (trailing bytes
    // are ignored) or fails and leaves the model exactly as it was.
    if (size > 0)
    {
        const auto* table = model.tensors.data();
        const auto slots = model.tensors.size();
        const auto ops = model.ops.size();

        if (model.load (data, size - 1))
            checkWellFormed (model);
        else
            check (model.tensors.data() == table && model.tensors.size() == slots && model.ops.size() == ops);

        check (model.loaded.load());
    }

    return 0;
}
