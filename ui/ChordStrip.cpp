#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::paintChordStrip (juce::Graphics&) {}
juce::String detectChord (const std::vector<mg::Note>&, double, double) { return {}; }

} // namespace mgui
