#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::paintPianoRoll (juce::Graphics&) {}
float Content::sweepX() const { return -1e9f; }
void Content::paintSweep (juce::Graphics&) {}
void Content::paintParticles (juce::Graphics&) {}
void Content::paintPlayhead (juce::Graphics&) {}

} // namespace mgui
