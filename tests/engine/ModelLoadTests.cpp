/*
 * Feeds hand-built images to the model loader and checks what it accepts, what it stores and what
 * a failure leaves behind. Small helpers build an otherwise valid image around one record or one
 * set of indices, so a rejection points at the part under test. The failure tests share one rule:
 * a model that wasn't loaded ends up empty, and one that was loaded keeps its content. Valid
 * images next to the limits are tested as well, so that tighter checks can't pass by refusing too
 * much.
 */
#include "engine/Model.h"

#include "MgnnImageBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using mgtest::MgnnImageBuilder;

namespace
{

// Six slots (a float vector, the input, an int64 scalar, a bool vector and two results)
// and two operations, one of them with an operator code the engine doesn't know.
std::vector<uint8_t> smallImage()
{
    // The image takes 201 bytes: 9 for the header, 86 for the six slots, 4 for the operation
    // count, 27 and 59 for the operations, and 16 for the trailer. Tests that cut it short depend
    // on this layout.
    MgnnImageBuilder b;
    b.header (6)
        .floatTensor ({ 2 }, { 1.5f, -2.0f })
        .emptySlot()
        .intTensor (1, {}, { 7 })
        .emptySlot()
        .intTensor (2, { 3 }, { 0, 1, 1 })
        .emptySlot();
    // The first operation gives key 6 with no values, and the second repeats key 4 and has an
    // input of -1. ReadsEveryFieldOfASmallImage checks how each of these comes out.
    b.u32 (2)
        .op (9, { 1, 0 }, 3, { { 10, { 1 } }, { 6, {} } })
        .op (23, { 3, -1 }, 5, { { 4, { 1, 2, 3, 4 } }, { 4, { 9 } } });
    b.trailer (5, 3, 5, 1);
    return b.bytes;
}

// Takes the size apart from the image so that a test can claim fewer bytes than exist. A loader
// reading past that size would find valid data and succeed, which makes the overrun visible as a
// wrong result.
bool load (mgnn::Model& model, const std::vector<uint8_t>& image, size_t size)
{
    return model.load (image.data(), size);
}

bool load (mgnn::Model& model, const std::vector<uint8_t>& image)
{
    return load (model, image, image.size());
}

// Describes the default state, to which a failed load must return a model that wasn't loaded. The
// indices are compared as well, since they come last in an image and could be left half filled.
void expectEmptyAndNotLoaded (const mgnn::Model& model)
{
    EXPECT_FALSE (model.loaded.load());
    EXPECT_TRUE (model.tensors.empty());
    EXPECT_TRUE (model.ops.empty());
    EXPECT_EQ (model.outputs[0], 0);
    EXPECT_EQ (model.outputs[1], 0);
    EXPECT_EQ (model.outputs[2], 0);
    EXPECT_EQ (model.input, 0);
}

} // namespace

TEST (ModelTypesTest, DefaultOpAndModelAreEmpty)
{
    const mgnn::Op op;
    EXPECT_EQ (op.type, 0);
    EXPECT_TRUE (op.inputs.empty());
    EXPECT_EQ (op.output, 0);
    // Both lists have 12 entries from the start, so a key from 0 to 11 can be used as an index
    // before anything is loaded. Fatal, because the loop below does so.
    ASSERT_EQ (op.attrs.size(), 12u);
    ASSERT_EQ (op.hasAttr.size(), 12u);
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_TRUE (op.attrs[(size_t) k].empty());
        EXPECT_FALSE (op.hasAttr[(size_t) k]);
    }

    const mgnn::Model model;
    expectEmptyAndNotLoaded (model);
}

TEST (MakeTensorTest, FillsTheStorageOfItsTypeWithZeros)
{
    struct Case
    {
        std::vector<int64_t> shape;
        int32_t type;
        size_t count;
    };

    // The count is the product of the dimensions: 1 * 172 * 88 = 15136. An empty shape has the
    // empty product 1, while a single zero dimension makes it 0.
    const Case cases[] = {
        { { 2, 3 }, 0, 6 },
        { { 4 }, 1, 4 },
        { { 1, 172, 88 }, 0, 15136 },
        { { 2, 2 }, 2, 4 },
        { { 5 }, 7, 5 }, // any code other than 0 uses integer storage
        { {}, 0, 1 },    // rank 0: one element
        { {}, 1, 1 },
        { { 3, 0 }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type) + ", rank " + std::to_string (c.shape.size()));
        const auto t = mgnn::makeTensor (c.shape, c.type);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (t->dataType, c.type);
        EXPECT_EQ (t->shape, c.shape);

        // Only code 0 selects the float storage. The other list must stay empty, so that a tensor
        // never carries two sets of values.
        const auto& used = c.type == 0 ? t->floatData.size() : t->intData.size();
        const auto& unused = c.type == 0 ? t->intData.size() : t->floatData.size();
        EXPECT_EQ (used, c.count);
        EXPECT_EQ (unused, 0u);

        for (auto v : t->floatData)
            EXPECT_EQ (v, 0.0f);
        for (auto v : t->intData)
            EXPECT_EQ (v, 0);
    }

    // Each call gives a tensor of its own.
    EXPECT_NE (mgnn::makeTensor ({ 1 }, 0), mgnn::makeTensor ({ 1 }, 0));
}

TEST (ModelLoadTest, ReadsEveryFieldOfASmallImage)
{
    mgnn::Model model;
    ASSERT_TRUE (load (model, smallImage()));
    EXPECT_TRUE (model.loaded.load());

    ASSERT_EQ (model.tensors.size(), 6u);
    EXPECT_EQ (model.tensors[1], nullptr);
    EXPECT_EQ (model.tensors[3], nullptr);
    EXPECT_EQ (model.tensors[5], nullptr);

    const auto& f = *model.tensors[0];
    EXPECT_EQ (f.dataType, 0);
    EXPECT_EQ (f.shape, (std::vector<int64_t> { 2 }));
    EXPECT_EQ (f.floatData, (std::vector<float> { 1.5f, -2.0f }));
    EXPECT_TRUE (f.intData.empty());

    const auto& scalar = *model.tensors[2];
    EXPECT_EQ (scalar.dataType, 1);
    EXPECT_TRUE (scalar.shape.empty());
    EXPECT_EQ (scalar.intData, (std::vector<int64_t> { 7 }));
    EXPECT_TRUE (scalar.floatData.empty());

    const auto& flags = *model.tensors[4];
    EXPECT_EQ (flags.dataType, 2);
    EXPECT_EQ (flags.shape, (std::vector<int64_t> { 3 }));
    EXPECT_EQ (flags.intData, (std::vector<int64_t> { 0, 1, 1 }));

    ASSERT_EQ (model.ops.size(), 2u);
    const auto& add = model.ops[0];
    EXPECT_EQ (add.type, mgnn::Add);
    EXPECT_EQ (add.inputs, (std::vector<int32_t> { 1, 0 }));
    EXPECT_EQ (add.output, 3);
    for (int k = 0; k < 12; ++k)
    {
        // Mode is key 10 and Axes is key 6, the two that the first operation was given. The other
        // ten flags must stay false.
        const bool given = k == mgnn::Mode || k == mgnn::Axes;
        EXPECT_EQ (add.hasAttr[(size_t) k], given) << "key " << k;
    }
    EXPECT_EQ (add.attrs[mgnn::Mode], (std::vector<int64_t> { 1 }));
    // An empty list looks the same as an absent attribute, so only hasAttr tells the two apart.
    EXPECT_TRUE (add.attrs[mgnn::Axes].empty()); // given with no values

    const auto& unknown = model.ops[1];
    EXPECT_EQ (unknown.type, 23);
    // The -1 is stored as it stands, not dropped, so later inputs keep their positions.
    EXPECT_EQ (unknown.inputs, (std::vector<int32_t> { 3, -1 }));
    EXPECT_EQ (unknown.output, 5);
    EXPECT_TRUE (unknown.hasAttr[mgnn::Pads]);
    // The second record replaces the four values of the first and doesn't append to them.
    EXPECT_EQ (unknown.attrs[mgnn::Pads], (std::vector<int64_t> { 9 })); // the later record wins
    ASSERT_EQ (unknown.attrs.size(), 12u);

    EXPECT_EQ (model.outputs[0], 5);
    EXPECT_EQ (model.outputs[1], 3);
    EXPECT_EQ (model.outputs[2], 5);
    EXPECT_EQ (model.input, 1);
}

TEST (ModelLoadTest, EveryTruncationFails)
{
    // Covers the end of every field, down to the last byte of the input index.
    const auto image = smallImage();
    // Runs through lengths 0 to 200 of the 201-byte image. No shorter prefix may pass as a
    // complete model.
    for (size_t size = 0; size < image.size(); ++size)
    {
        SCOPED_TRACE ("size " + std::to_string (size));
        mgnn::Model model;
        EXPECT_FALSE (load (model, image, size));
        expectEmptyAndNotLoaded (model);
    }

    // Shows that the same bytes load at full length, so the failures above come from the size
    // alone.
    mgnn::Model model;
    EXPECT_TRUE (load (model, image, image.size()));
}

TEST (ModelLoadTest, BytesAfterTheInputIndexAreIgnored)
{
    for (size_t extra : { 1u, 3u, 100u })
    {
        auto image = smallImage();
        // The filler isn't zero, so a loader that took its indices from the end of the data would
        // read wrong values.
        image.insert (image.end(), extra, 0xAB);
        mgnn::Model model;
        EXPECT_TRUE (load (model, image)) << extra << " trailing bytes";
        EXPECT_EQ (model.input, 1);
        EXPECT_EQ (model.ops.size(), 2u);
    }
}

TEST (ModelLoadTest, WrongMagicOrNoDataFails)
{
    const auto good = smallImage();
    // Each string has exactly five characters, the number copied over the image's start. They
    // differ from the real magic in the version, in case or in one letter.
    const std::string magics[] = { "MGNN2", "mgnn1", "MGNn1", "XGNN1", "MGNN0", "MGNN " };

    for (const auto& magic : magics)
    {
        auto image = good;
        std::memcpy (image.data(), magic.data(), 5);
        mgnn::Model model;
        EXPECT_FALSE (load (model, image)) << magic;
        expectEmptyAndNotLoaded (model);
    }

    // These are shorter than the magic itself, so comparing five bytes without a size check would
    // read past their end.
    for (const std::string shortData : { "", "M", "MGNN" })
    {
        mgnn::Model model;
        EXPECT_FALSE (model.load (shortData.data(), shortData.size())) << '"' << shortData << '"';
        expectEmptyAndNotLoaded (model);
    }

    mgnn::Model model;
    EXPECT_FALSE (model.load (nullptr, 0));
    // A null pointer must fail even when the size claims that there is data.
    EXPECT_FALSE (model.load (nullptr, 100));
    expectEmptyAndNotLoaded (model);
}

TEST (ModelLoadTest, EmptySlotTakesOneByte)
{
    // The byte after each 0xFF is read as the next record: a misread would shift the
    // tensor that follows.
    MgnnImageBuilder b;
    // Two markers in a row, then a tensor, then a marker before the operation count, so a wrong
    // record length would show on either side of the tensor.
    b.header (4).emptySlot().emptySlot().floatTensor ({ 1 }, { 3.25f }).emptySlot();
    b.u32 (0).trailer (2, 2, 2, 0);

    // The tensor takes type 1, rank 4, one dimension 8, count 4 and one value 4, which is 21
    // bytes. With 9 + 3 + 4 + 16 the image has 53.
    EXPECT_EQ (b.bytes.size(), 9u + 3u + (1 + 4 + 8 + 4 + 4) + 4 + 16);

    mgnn::Model model;
    ASSERT_TRUE (load (model, b.bytes));
    ASSERT_EQ (model.tensors.size(), 4u);
    EXPECT_EQ (model.tensors[0], nullptr);
    EXPECT_EQ (model.tensors[1], nullptr);
    EXPECT_EQ (model.tensors[3], nullptr);
    ASSERT_NE (model.tensors[2], nullptr);
    EXPECT_EQ (model.tensors[2]->floatData, (std::vector<float> { 3.25f }));
    EXPECT_TRUE (model.ops.empty());
}

TEST (ModelLoadTest, TensorRecordEdgeCases)
{
    struct Case
    {
        const char* name;
        uint8_t type;
        std::vector<int64_t> dims;
        size_t count;
    };

    // These records are unusual but valid: the count equals the product of the dimensions, which
    // is 1 for rank 0 and 0 as soon as a dimension is 0.
    const Case cases[] = {
        { "rank-0 float", 0, {}, 1 },
        { "rank-0 int64", 1, {}, 1 },
        { "no elements, rank 1", 0, { 0 }, 0 },
        { "no elements, rank 3", 1, { 2, 0, 3 }, 0 },
        { "bool", 2, { 2, 2 }, 4 },
        { "unknown type code: integer storage", 7, { 3 }, 3 },
        { "rank 5", 0, { 1, 2, 1, 2, 1 }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MgnnImageBuilder b;
        b.header (1);
        std::vector<float> fv;
        std::vector<int64_t> iv;
        for (size_t i = 0; i < c.count; ++i)
        {
            // Halves are exact in binary, so the floats can be compared for equality: -1, -0.5, 0,
            // 0.5.
            fv.push_back (0.5f * (float) i - 1.0f);
            // Starts at -3 and reaches 3000000018 at the fourth element, so losing the sign or the
            // upper 32 bits would be noticed. That element occurs in the bool case, whose values
            // must be kept as written and not reduced to 0 or 1.
            iv.push_back ((int64_t) i * 1000000007LL - 3);
        }
        if (c.type == 0)
            b.floatTensor (c.dims, fv);
        else
            b.intTensor (c.type, c.dims, iv);
        b.u32 (0).trailer (0, 0, 0, 0);

        mgnn::Model model;
        ASSERT_TRUE (load (model, b.bytes));
        ASSERT_NE (model.tensors[0], nullptr);
        const auto& t = *model.tensors[0];
        EXPECT_EQ (t.dataType, c.type);
        EXPECT_EQ (t.shape, c.dims);
        if (c.type == 0)
        {
            EXPECT_EQ (t.floatData, fv);
            EXPECT_TRUE (t.intData.empty());
        }
        else
        {
            EXPECT_EQ (t.intData, iv);
            EXPECT_TRUE (t.floatData.empty());
        }
    }
}

TEST (ModelLoadTest, FloatAndIntegerValuesKeepTheirBits)
{
    // Built from its bit pattern because the payload in the low bits is what has to survive
    // loading.
    const float nanWithPayload = [] {
        const uint32_t bits = 0x7fc12345u;
        float v;
        std::memcpy (&v, &bits, sizeof (v));
        return v;
    }();
    const std::vector<float> floats = { -0.0f, std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::denorm_min(), nanWithPayload };
    // Covers both ends of the 64-bit range, and -1, which has all bits set.
    const std::vector<int64_t> ints = { std::numeric_limits<int64_t>::min(), -1, 2147483647,
                                        std::numeric_limits<int64_t>::max() };

    MgnnImageBuilder b;
    b.header (2).floatTensor ({ 4 }, floats).intTensor (1, { 4 }, ints);
    b.u32 (0).trailer (0, 0, 0, 1);

    mgnn::Model model;
    ASSERT_TRUE (load (model, b.bytes));
    ASSERT_EQ (model.tensors[0]->floatData.size(), 4u);
    // Compares bit patterns because float equality wouldn't do: a NaN differs from itself, and -0
    // equals +0.
    std::vector<uint32_t> loadedBits (4), writtenBits (4);
    std::memcpy (loadedBits.data(), model.tensors[0]->floatData.data(), 4 * sizeof (float));
    std::memcpy (writtenBits.data(), floats.data(), 4 * sizeof (float));
    EXPECT_EQ (loadedBits, writtenBits);
    EXPECT_EQ (model.tensors[1]->intData, ints);
}

TEST (ModelLoadTest, OperatorCodesAbove22Load)
{
    // 22 and 23 lie on either side of the boundary, and 255 is the largest code that fits the
    // byte. It must come back as 255, not -1, and here it doesn't have the meaning it has as a
    // slot's first byte.
    for (uint8_t code : std::initializer_list<uint8_t> { 22, 23, 100, 255 })
    {
        MgnnImageBuilder b;
        b.header (2).floatTensor ({ 1 }, { 1.0f }).emptySlot();
        b.u32 (1).op (code, { 0 }, 1);
        b.trailer (1, 1, 1, 0);

        mgnn::Model model;
        ASSERT_TRUE (load (model, b.bytes)) << (int) code;
        EXPECT_EQ (model.ops[0].type, code);
    }
}

TEST (ModelLoadTest, OperationWithNoInputsOrAttributes)
{
    MgnnImageBuilder b;
    b.header (1).emptySlot();
    // All three operations write slot 0. The loader accepts that, as it also accepts inputs that
    // are all -1 and a key 11 without values.
    b.u32 (3).op (20, {}, 0).op (3, { -1, -1, -1 }, 0).op (5, {}, 0, { { 11, {} }, { 0, { 2, 0, 1 } } });
    b.trailer (0, 0, 0, 0);

    mgnn::Model model;
    ASSERT_TRUE (load (model, b.bytes));
    ASSERT_EQ (model.ops.size(), 3u);
    EXPECT_TRUE (model.ops[0].inputs.empty());
    EXPECT_EQ (model.ops[1].inputs, (std::vector<int32_t> { -1, -1, -1 }));
    EXPECT_TRUE (model.ops[2].hasAttr[mgnn::NoopWithEmptyAxes]);
    EXPECT_EQ (model.ops[2].attrs[mgnn::Perm], (std::vector<int64_t> { 2, 0, 1 }));
}

namespace
{

// Images that break the format's limits or a usable model's rules.
struct HostileCase
{
    const char* name;
    std::function<std::vector<uint8_t>()> build;
};

// Wraps one slot record in a valid header and an empty operation list. The trailer's zeros are
// legal for one slot, so a rejection comes from the record.
std::vector<uint8_t> oneTensorImage (const std::function<void (MgnnImageBuilder&)>& record)
{
    MgnnImageBuilder b;
    b.header (1);
    record (b);
    b.u32 (0).trailer (0, 0, 0, 0);
    return b.bytes;
}

// Slot 0 holds a constant and slot 1 is free for the result. With two slots, inputs may be -1, 0
// or 1 and the output 0 or 1. The operation count is fixed at 1, so the callback must write
// exactly one record.
std::vector<uint8_t> oneOpImage (const std::function<void (MgnnImageBuilder&)>& opRecord)
{
    MgnnImageBuilder b;
    b.header (2).floatTensor ({ 1 }, { 1.0f }).emptySlot().u32 (1);
    opRecord (b);
    b.trailer (1, 1, 1, 0);
    return b.bytes;
}

// With two empty slots, only 0 and 1 are valid for the four indices.
std::vector<uint8_t> trailerImage (int32_t note, int32_t onset, int32_t contour, int32_t input)
{
    MgnnImageBuilder b;
    b.header (2).emptySlot().emptySlot().u32 (0).trailer (note, onset, contour, input);
    return b.bytes;
}

// Writes the float record by hand because floatTensor derives the count from its values. Here the
// declared count and the number of values that follow can be set apart.
std::vector<uint8_t> shapeImage (const std::vector<int64_t>& dims, uint32_t elementCount, size_t valuesGiven)
{
    return oneTensorImage ([&] (MgnnImageBuilder& b) {
        b.u8 (0).u32 ((uint32_t) dims.size());
        for (auto d : dims)
            b.i64 (d);
        b.u32 (elementCount);
        for (size_t i = 0; i < valuesGiven; ++i)
            b.f32 (1.0f);
    });
}

// The sizes are chosen to slip past careless arithmetic. 0x20000000 values of 8 bytes are 2^32
// bytes, which is 0 in 32 bits. 65536 * 65537 is 2^32 + 65536, which wraps to the declared 65536.
// 2^62 * 4 is 2^64, which wraps to the declared 0. The dimensions -2 and -1 multiply to a
// plausible 2, so the sign has to be checked for each dimension. A dimension of 2^40 is refused
// even when another one is 0.
const HostileCase hostileCases[] = {
    // Counts that the bytes left can't hold: rejected before anything is sized by them.
    { "tensor count 2^32-1", [] { MgnnImageBuilder b; b.header (0xFFFFFFFFu).emptySlot().emptySlot(); return b.bytes; } },
    { "tensor count one more than the records", [] {
          // Read as a third slot, the zeros that follow would give type 0, rank 0 and count 0, but
          // a rank-0 tensor needs one element.
          MgnnImageBuilder b; b.header (3).emptySlot().emptySlot(); b.u32 (0).trailer (0, 0, 0, 0); return b.bytes; } },
    { "rank 2^32-1", [] { return oneTensorImage ([] (MgnnImageBuilder& b) { b.u8 (0).u32 (0xFFFFFFFFu).i64 (1); }); } },
    { "element count 2^32-1", [] { return oneTensorImage ([] (MgnnImageBuilder& b) { b.u8 (0).u32 (1).i64 (0xFFFFFFFFLL).u32 (0xFFFFFFFFu).f32 (0.0f); }); } },
    { "int64 element count beyond the data", [] { return oneTensorImage ([] (MgnnImageBuilder& b) { b.u8 (1).u32 (1).i64 (0x20000000LL).u32 (0x20000000u).i64 (0); }); } },
    { "op count 2^32-1", [] {
          // One complete operation follows the count, so the first record gives no reason to fail.
          MgnnImageBuilder b; b.header (1).emptySlot().u32 (0xFFFFFFFFu).op (7, { 0 }, 0).trailer (0, 0, 0, 0); return b.bytes; } },

    // Shapes.
    { "negative dimension", [] { return shapeImage ({ -1 }, 1, 1); } },
    { "negative dimensions whose product is positive", [] { return shapeImage ({ -2, -1 }, 2, 2); } },
    { "element count above the product", [] { return shapeImage ({ 2 }, 3, 3); } },
    { "element count below the product", [] { return shapeImage ({ 2, 2 }, 3, 3); } },
    { "rank 0 with no element", [] { return shapeImage ({}, 0, 0); } },
    { "product wrapping to the count in 32 bits", [] { return shapeImage ({ 65536, 65537 }, 65536, 65536); } },
    { "product wrapping to zero in 64 bits", [] { return shapeImage ({ 1LL << 62, 4 }, 0, 0); } },
    { "dimension above 2^32 times a zero", [] { return shapeImage ({ 0, 1LL << 40, 1LL << 40 }, 0, 0); } },

    // Attribute keys.
    { "attribute key 12", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { 0 }, 1, { { 12, { 1 } } }); }); } },
    { "attribute key 255", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { 0 }, 1, { { 255, {} } }); }); } },
    { "attribute values beyond the data", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.u8 (7).u8 (1).i32 (0).i32 (1).u8 (1).u8 (0).u8 (200).i64 (1); }); } },

    // Indices outside the tensor table.
    { "input index equal to the slot count", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { 2 }, 1); }); } },
    { "input index -2", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (9, { 0, -2 }, 1); }); } },
    { "input index INT32_MIN", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { std::numeric_limits<int32_t>::min() }, 1); }); } },
    { "output index equal to the slot count", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { 0 }, 2); }); } },
    { "output index -1", [] { return oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { 0 }, -1); }); } },
    { "note output outside the table", [] { return trailerImage (2, 0, 0, 0); } },
    { "onset output negative", [] { return trailerImage (0, -1, 0, 0); } },
    { "contour output outside the table", [] { return trailerImage (0, 0, 1000, 0); } },
    { "input index outside the table", [] { return trailerImage (0, 0, 0, 2); } },
    { "input index -1", [] { return trailerImage (0, 0, 0, -1); } },
    { "no slots at all", [] { MgnnImageBuilder b; b.header (0).u32 (0).trailer (0, 0, 0, 0); return b.bytes; } },
};

} // namespace

TEST (ModelLoadTest, HostileImagesAreRejected)
{
    for (const auto& c : hostileCases)
    {
        SCOPED_TRACE (c.name);
        const auto image = c.build();
        mgnn::Model model;
        // Starts as true so that a load that throws also fails the check below. A huge count must
        // lead to a plain false, not to an allocation error.
        bool ok = true;
        EXPECT_NO_THROW (ok = load (model, image));
        EXPECT_FALSE (ok);
        expectEmptyAndNotLoaded (model);
    }
}

TEST (ModelLoadTest, LimitsAcceptTheirLargestValidValues)
{
    // The checks that reject the hostile images must not reject legal neighbours.
    {
        SCOPED_TRACE ("last slot as every index");
        MgnnImageBuilder b;
        b.header (3).emptySlot().emptySlot().emptySlot();
        // Three slots make 2 the highest index, and 11 is the highest key. One more of either is
        // refused in the cases above.
        b.u32 (1).op (5, { 2, -1, 0 }, 2, { { 11, { 1 } } });
        b.trailer (2, 2, 2, 2);
        mgnn::Model model;
        EXPECT_TRUE (load (model, b.bytes));
    }
    {
        SCOPED_TRACE ("255 inputs and 255 attribute values");
        MgnnImageBuilder b;
        b.header (1).emptySlot().u32 (1);
        // 255 is the most that the one-byte counts can express. Naming the same slot 255 times is
        // allowed.
        std::vector<int32_t> inputs (255, 0);
        std::vector<int64_t> values (255, -7);
        b.op (9, inputs, 0, { { 0, values } });
        b.trailer (0, 0, 0, 0);
        mgnn::Model model;
        ASSERT_TRUE (load (model, b.bytes));
        EXPECT_EQ (model.ops[0].inputs.size(), 255u);
        EXPECT_EQ (model.ops[0].attrs[0], values);
    }
    {
        SCOPED_TRACE ("zero dimension with a large neighbour");
        mgnn::Model model;
        // The product is 0, so no values follow, and a neighbour of 2^31 is still accepted. The
        // case with 2^40 next to a zero is refused.
        EXPECT_TRUE (load (model, shapeImage ({ 0, 1LL << 31 }, 0, 0)));
    }
}

TEST (ModelLoadTest, FailedLoadLeavesTheModelEmptySoALaterLoadStartsClean)
{
    const auto good = smallImage();
    mgnn::Model model;

    // Fails near the end, after every table has been read.
    EXPECT_FALSE (load (model, good, good.size() - 1));
    expectEmptyAndNotLoaded (model);

    // Stale content from an earlier failure must not survive into the next attempt.
    model.tensors.resize (40);
    model.ops.resize (9);
    EXPECT_FALSE (load (model, oneOpImage ([] (MgnnImageBuilder& b) { b.op (7, { 0 }, 1, { { 12, { 1 } } }); })));
    expectEmptyAndNotLoaded (model);

    ASSERT_TRUE (load (model, good));
    // The sizes match the image exactly, so the successful load didn't add to earlier entries.
    EXPECT_EQ (model.tensors.size(), 6u);
    EXPECT_EQ (model.ops.size(), 2u);
}

TEST (ModelLoadTest, FailedLoadKeepsALoadedModel)
{
    const auto good = smallImage();
    mgnn::Model model;
    ASSERT_TRUE (load (model, good));
    // Keeps the address to show later that the same tensor object is still there, not an equal
    // copy loaded again.
    const auto* firstTensor = model.tensors[0].get();

    // 20 bytes end inside the first tensor's dimension: the header takes 9, type and rank 5, and
    // the dimension would need bytes 14 to 21.
    EXPECT_FALSE (load (model, good, 20));
    EXPECT_TRUE (model.loaded.load());
    ASSERT_EQ (model.tensors.size(), 6u);
    EXPECT_EQ (model.tensors[0].get(), firstTensor);
    EXPECT_EQ (model.ops.size(), 2u);
    EXPECT_EQ (model.input, 1);
}
