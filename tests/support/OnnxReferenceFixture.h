#pragma once

#include "TestPaths.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mgtest
{

// One reference window of tools/make_reference_outputs.mjs: the input window, then ONNX
// Runtime's note, onset and contour outputs, float32 little-endian, in
// tests/engine/fixtures/ort-<name>.f32.
struct OnnxReference
{
    static constexpr size_t windowLength = 43844;
    static constexpr size_t noteLength = 172 * 88;
    static constexpr size_t contourLength = 172 * 264;

    std::vector<float> input, note, onset, contour;
};

// False when the fixture is missing or not exactly one window long.
inline bool readOnnxReference (const std::string& name, OnnxReference& r)
{
    std::ifstream in (sourcePath ("tests/engine/fixtures/ort-" + name + ".f32"), std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    using R = OnnxReference;
    if (bytes.size() != (R::windowLength + 2 * R::noteLength + R::contourLength) * sizeof (float))
        return false;
    const char* p = bytes.data();
    auto take = [&p] (std::vector<float>& v, size_t n) {
        v.resize (n);
        std::memcpy (v.data(), p, n * sizeof (float)); // the fixtures are little-endian, like x86-64
        p += n * sizeof (float);
    };
    take (r.input, R::windowLength);
    take (r.note, R::noteLength);
    take (r.onset, R::noteLength);
    take (r.contour, R::contourLength);
    return true;
}

} // namespace mgtest
