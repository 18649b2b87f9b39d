/*
 * Appends typed values to one growing byte vector, so a test can assemble a model image and pass
 * its bytes to the loader. Calls return the builder for chaining, and the record writers are built
 * from the primitive ones. Call order is the layout: header, one record per slot, a u32 operation
 * count that the caller writes itself, the operations, then the trailer. Nothing is validated
 * here, which lets tests write malformed images as easily as good ones.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace mgtest
{

// Writes MGNN1 images field by field, little-endian, for hand-built test models.
class MgnnImageBuilder
{
public:
    std::vector<uint8_t> bytes;

    MgnnImageBuilder& raw (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        return *this;
    }

    // Keeps only the low byte, so a count of 256 passed through here would be written as 0.
    MgnnImageBuilder& u8 (uint32_t v)
    {
        bytes.push_back (static_cast<uint8_t> (v));
        return *this;
    }

    // Shifts rather than copies, so the order doesn't depend on the host: 0x01020304 is written as
    // 04 03 02 01.
    MgnnImageBuilder& u32 (uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<uint8_t> (v >> (8 * i)));
        return *this;
    }

    MgnnImageBuilder& i32 (int32_t v)
    {
        uint32_t u;
        std::memcpy (&u, &v, sizeof (u));
        return u32 (u);
    }

    MgnnImageBuilder& i64 (int64_t v)
    {
        uint64_t u;
        std::memcpy (&u, &v, sizeof (u));
        for (int i = 0; i < 8; ++i)
            bytes.push_back (static_cast<uint8_t> (u >> (8 * i)));
        return *this;
    }

    MgnnImageBuilder& f32 (float v)
    {
        uint32_t u;
        std::memcpy (&u, &v, sizeof (u));
        return u32 (u);
    }

    // Header: magic and tensor count.
    MgnnImageBuilder& header (uint32_t tensorCount) { return raw ("MGNN1").u32 (tensorCount); }

    MgnnImageBuilder& emptySlot() { return u8 (0xFF); }

    // The element count comes from values, not from the product of dims, so the two must agree for
    // the record to load.
    MgnnImageBuilder& floatTensor (const std::vector<int64_t>& dims, const std::vector<float>& values)
    {
        u8 (0).u32 (static_cast<uint32_t> (dims.size()));
        for (auto d : dims)
            i64 (d);
        u32 (static_cast<uint32_t> (values.size()));
        for (auto v : values)
            f32 (v);
        return *this;
    }

    MgnnImageBuilder& intTensor (uint8_t type, const std::vector<int64_t>& dims, const std::vector<int64_t>& values)
    {
        u8 (type).u32 (static_cast<uint32_t> (dims.size()));
        for (auto d : dims)
            i64 (d);
        u32 (static_cast<uint32_t> (values.size()));
        for (auto v : values)
            i64 (v);
        return *this;
    }

    using Attr = std::pair<uint8_t, std::vector<int64_t>>;

    // The input, attribute and value counts take one byte each, so 255 is the limit for each list.
    // Repeated keys are written in the order given.
    MgnnImageBuilder& op (uint8_t type, const std::vector<int32_t>& inputs, int32_t output,
                          const std::vector<Attr>& attrs = {})
    {
        u8 (type).u8 (static_cast<uint32_t> (inputs.size()));
        for (auto i : inputs)
            i32 (i);
        i32 (output).u8 (static_cast<uint32_t> (attrs.size()));
        for (auto& a : attrs)
        {
            u8 (a.first).u8 (static_cast<uint32_t> (a.second.size()));
            for (auto v : a.second)
                i64 (v);
        }
        return *this;
    }

    // Trailer: the three output indices, then the input index.
    MgnnImageBuilder& trailer (int32_t note, int32_t onset, int32_t contour, int32_t input)
    {
        return i32 (note).i32 (onset).i32 (contour).i32 (input);
    }
};

} // namespace mgtest
