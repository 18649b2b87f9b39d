#pragma once

#include "engine/Model.h"

#include "TestPaths.h"

#include <juce_core/juce_core.h>

namespace mgtest
{

// Loads the compiled-in network model from the source tree once per test process; false
// while it cannot be read or loaded.
inline bool loadNetworkModel()
{
    static const bool loaded = [] {
        juce::MemoryBlock image;
        if (! juce::File (sourcePath ("resources/mgnn.bin")).loadFileAsData (image))
            return false;
        return mgnn::loadModelOnce (image.getData(), image.getSize());
    }();
    return loaded;
}

// The fallback path of the analysis runs only while no model is loaded in this process
// (ctest runs every test in a process of its own).
inline bool networkModelLoaded() { return mgnn::getModel().loaded.load(); }

} // namespace mgtest
