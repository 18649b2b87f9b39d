#pragma once

#include "TestPaths.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mgtest
{

// Whole file as bytes; empty when it can't be read.
inline std::vector<uint8_t> readBinaryFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

inline std::string modelFilePath() { return sourcePath ("resources/mgnn.bin"); }

// The ONNX source of the model file, kept in the shared folder beside the checkout.
inline std::string onnxModelPath() { return sourcePath ("../shared/model/nmp.onnx"); }

} // namespace mgtest
