#pragma once

#include "engine/Tensor.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mgnn
{

// Operator codes, named after the ONNX operators they implement.
enum OpType : int32_t
{
    Reshape = 0,
    Unsqueeze = 1,
    Transpose = 2,
    Conv = 3,
    Pad = 4,
    Concat = 5,
    Slice = 6,
    Neg = 7,
    Mul = 8,
    Add = 9,
    Sub = 10,
    Div = 11,
    Cast = 12,
    Relu = 13,
    Sigmoid = 14,
    Sqrt = 15,
    Log = 16,
    ReduceSum = 17,
    ReduceMin = 18,
    ReduceMax = 19,
    Shape = 20,
    Equal = 21,
    Where = 22
};

// Attribute keys, named after the ONNX attributes whose values they carry.
enum AttrKey : int32_t
{
    Perm = 0,
    Strides = 1,
    Dilations = 2,
    KernelShape = 3,
    Pads = 4,
    Group = 5,
    Axes = 6,
    KeepDims = 7,
    To = 8,
    Axis = 9,
    Mode = 10,
    NoopWithEmptyAxes = 11
};

constexpr int numAttrKeys = 12;

struct Op
{
    int32_t type = 0;
    std::vector<int32_t> inputs;
    int32_t output = 0;
    std::vector<std::vector<int64_t>> attrs = std::vector<std::vector<int64_t>> (numAttrKeys);
    std::vector<bool> hasAttr = std::vector<bool> (numAttrKeys, false);
};

struct Model
{
    std::vector<TensorPtr> tensors;
    std::vector<Op> ops;
    int32_t outputs[3] = { 0, 0, 0 };
    int32_t input = 0;

    // Set by a complete, successful read, after the tables are in place: a thread that
    // sees it set also sees the whole model.
    std::atomic<bool> loaded { false };

    // Reads one MGNN1 image; true when the whole structure was read and is well formed.
    // The image is read into a staging copy first: on failure an unloaded model is left
    // empty and an already loaded one is left as it was. Never throws.
    bool load (const void* data, size_t size);

    // Runs the network once on one window of samples.
    void run (const float* window,
              std::vector<float>& note,
              std::vector<float>& onset,
              std::vector<float>& contour) const;
};

// The one process-wide model.
Model& getModel();

// Loads the process-wide model from an MGNN1 image unless it is loaded already; safe when
// several processors are constructed at once. Returns whether the model is loaded.
bool loadModelOnce (const void* data, size_t size);

} // namespace mgnn
