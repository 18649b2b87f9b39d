#pragma once

#include "engine/Model.h"
#include "EngineTestFiles.h"

#include <gtest/gtest.h>

namespace mgtest
{

// Loads the compiled-in model file into the process-wide model (once per process) and
// says whether it is that model.
inline bool loadRealModel()
{
    static const bool ok = [] {
        const auto bytes = readBinaryFile (modelFilePath());
        return ! bytes.empty() && mgnn::loadModelOnce (bytes.data(), bytes.size())
               && mgnn::getModel().tensors.size() == 351 && mgnn::getModel().ops.size() == 248;
    }();
    return ok;
}

} // namespace mgtest
