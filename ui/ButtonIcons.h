#pragma once

// The icons that drawButton paints at a button's centre. Each painter draws into the
// graphics it captures; those that show a state capture that state too.
#include "ui/Content.h"
#include "ui/Theme.h"

namespace mgui
{

IconPainter openIcon (juce::Graphics& g);
IconPainter samplesIcon (juce::Graphics& g);
IconPainter settingsIcon (juce::Graphics& g);
IconPainter playIcon (juce::Graphics& g, const Content& content, bool playing);
IconPainter stopIcon (juce::Graphics& g);
IconPainter loopIcon (juce::Graphics& g, const Content& content, bool looping);
IconPainter themeSwatchIcon (juce::Graphics& g, const Theme& theme, bool current);

} // namespace mgui
