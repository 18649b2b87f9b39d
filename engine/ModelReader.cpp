#include "engine/Model.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace mgnn
{

namespace
{

constexpr uint8_t emptySlotType = 0xFF;

// Smallest possible records: every count read from the file is checked against these
// before anything is sized by it, so a hostile count can't make the reader allocate
// more entries than the bytes that are left could describe.
constexpr size_t minTensorRecordBytes = 1;         // an empty slot
constexpr size_t minOpRecordBytes = 1 + 1 + 4 + 1; // type, inputCount, output, attrCount

// Little-endian reads over a bounded byte range. Every read checks the end first.
class ByteReader
{
public:
    ByteReader (const uint8_t* begin, size_t size) noexcept : pos (begin), end (begin + size) {}

    size_t remaining() const noexcept { return static_cast<size_t> (end - pos); }

    bool canHold (uint64_t count, size_t bytesEach) const noexcept
    {
        return count <= remaining() / bytesEach;
    }

    bool readU8 (uint8_t& v) noexcept
    {
        if (remaining() < 1)
            return false;

        v = *pos++;
        return true;
    }

    bool readU32 (uint32_t& v) noexcept
    {
        if (remaining() < 4)
            return false;

        v = static_cast<uint32_t> (pos[0])
            | (static_cast<uint32_t> (pos[1]) << 8)
            | (static_cast<uint32_t> (pos[2]) << 16)
            | (static_cast<uint32_t> (pos[3]) << 24);
        pos += 4;
        return true;
    }

    bool readI32 (int32_t& v) noexcept
    {
        uint32_t u = 0;
        if (! readU32 (u))
            return false;

        std::memcpy (&v, &u, sizeof (v));
        return true;
    }

    bool readI64 (int64_t& v) noexcept
    {
        if (remaining() < 8)
            return false;

        uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | pos[i];

        pos += 8;
        std::memcpy (&v, &u, sizeof (v));
        return true;
    }

    bool readF32 (float& v) noexcept
    {
        uint32_t u = 0;
        if (! readU32 (u))
            return false;

        std::memcpy (&v, &u, sizeof (v)); // bit pattern kept, NaN payloads included
        return true;
    }

private:
    const uint8_t* pos;
    const uint8_t* end;
};

// True when the dimensions are non-negative and their product equals elementCount.
// Overflow-free: the non-zero dimensions must multiply to at most the largest element
// count the format can carry, which also keeps every partial product of the shape (as the
// operators form them, in any order) far inside int64.
bool shapeMatchesCount (const std::vector<int64_t>& dims, uint32_t elementCount) noexcept
{
    constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
    uint64_t nonZeroProduct = 1;
    bool hasZero = false;

    for (auto d : dims)
    {
        if (d < 0)
            return false;

        if (d == 0)
        {
            hasZero = true;
            continue;
        }

        const auto ud = static_cast<uint64_t> (d);
        if (ud > limit || nonZeroProduct > limit / ud)
            return false;

        nonZeroProduct *= ud;
    }

    return (hasZero ? 0 : nonZeroProduct) == elementCount;
}

// The parts of a model that one image fills; built aside and moved in only when complete.
struct Staging
{
    std::vector<TensorPtr> tensors;
    std::vector<Op> ops;
    int32_t outputs[3] = { 0, 0, 0 };
    int32_t input = 0;
};

bool readTensor (ByteReader& in, TensorPtr& slot)
{
    uint8_t type = 0;
    if (! in.readU8 (type))
        return false;

    if (type == emptySlotType)
        return true;

    uint32_t rank = 0;
    if (! in.readU32 (rank) || ! in.canHold (rank, 8))
        return false;

    std::vector<int64_t> dims (rank);
    for (auto& d : dims)
        if (! in.readI64 (d))
            return false;

    uint32_t elementCount = 0;
    if (! in.readU32 (elementCount) || ! shapeMatchesCount (dims, elementCount))
        return false;

    const bool isFloat = type == Float32;
    if (! in.canHold (elementCount, isFloat ? 4 : 8))
        return false;

    auto t = std::make_shared<Tensor>();
    t->dataType = type;
    t->shape = std::move (dims);

    if (isFloat)
    {
        t->floatData.resize (elementCount);
        for (auto& v : t->floatData)
            if (! in.readF32 (v))
                return false;
    }
    else
    {
        t->intData.resize (elementCount);
        for (auto& v : t->intData)
            if (! in.readI64 (v))
                return false;
    }

    slot = std::move (t);
    return true;
}

bool isSlot (int64_t index, size_t tensorCount) noexcept
{
    return index >= 0 && static_cast<uint64_t> (index) < tensorCount;
}

bool readOp (ByteReader& in, Op& op, size_t tensorCount)
{
    uint8_t type = 0, inputCount = 0;
    if (! in.readU8 (type) || ! in.readU8 (inputCount) || ! in.canHold (inputCount, 4))
        return false;

    op.type = type;
    op.inputs.resize (inputCount);

    for (auto& index : op.inputs)
        if (! in.readI32 (index) || (index != -1 && ! isSlot (index, tensorCount)))
            return false;

    uint8_t attrCount = 0;
    if (! in.readI32 (op.output) || ! isSlot (op.output, tensorCount) || ! in.readU8 (attrCount))
        return false;

    for (int a = 0; a < attrCount; ++a)
    {
        uint8_t key = 0, valueCount = 0;
        if (! in.readU8 (key) || key >= numAttrKeys
            || ! in.readU8 (valueCount) || ! in.canHold (valueCount, 8))
            return false;

        // A key given twice keeps its later values.
        auto& values = op.attrs[key];
        values.resize (valueCount);
        for (auto& v : values)
            if (! in.readI64 (v))
                return false;

        op.hasAttr[key] = true;
    }

    return true;
}

bool readImage (ByteReader& in, Staging& s)
{
    static constexpr char magic[5] = { 'M', 'G', 'N', 'N', '1' };

    for (auto expected : magic)
    {
        uint8_t c = 0;
        if (! in.readU8 (c) || c != static_cast<uint8_t> (expected))
            return false;
    }

    uint32_t tensorCount = 0;
    if (! in.readU32 (tensorCount) || ! in.canHold (tensorCount, minTensorRecordBytes))
        return false;

    s.tensors.resize (tensorCount);
    for (auto& slot : s.tensors)
        if (! readTensor (in, slot))
            return false;

    uint32_t opCount = 0;
    if (! in.readU32 (opCount) || ! in.canHold (opCount, minOpRecordBytes))
        return false;

    // Each operation owns 13 small vectors, far more memory than its smallest record, so
    // operations are built one record at a time rather than all up front.
    s.ops.reserve (opCount);
    for (uint32_t i = 0; i < opCount; ++i)
        if (! readOp (in, s.ops.emplace_back(), tensorCount))
            return false;

    for (auto& index : s.outputs)
        if (! in.readI32 (index) || ! isSlot (index, tensorCount))
            return false;

    // Bytes after the input index are ignored.
    return in.readI32 (s.input) && isSlot (s.input, tensorCount);
}

} // namespace

bool Model::load (const void* data, size_t size)
{
    Staging staging;
    bool ok = false;

    if (data != nullptr)
    {
        try
        {
            ByteReader in (static_cast<const uint8_t*> (data), size);
            ok = readImage (in, staging);
        }
        catch (...) // bad_alloc and the like: the image can't be loaded
        {
            ok = false;
        }
    }

    if (ok)
    {
        tensors = std::move (staging.tensors);
        ops = std::move (staging.ops);
        std::copy (std::begin (staging.outputs), std::end (staging.outputs), outputs);
        input = staging.input;
        loaded.store (true);
        return true;
    }

    // A loaded model stays as it was (it is read by other threads and is never
    // cleared); an unloaded one is left empty, so the next attempt starts clean.
    if (! loaded.load())
    {
        tensors.clear();
        ops.clear();
        outputs[0] = outputs[1] = outputs[2] = 0;
        input = 0;
    }

    return false;
}

} // namespace mgnn
