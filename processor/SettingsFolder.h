#pragma once

#include <juce_core/juce_core.h>

namespace mg
{

// The per-user folder of settings files and exported MIDI files: Documents/QN-STUDIO/MELOGRA.
// Created on every call; nothing is cached.
juce::File getSettingsFolder();

} // namespace mg
