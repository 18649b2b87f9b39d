#pragma once

// Whether a painter's area reaches the clip of the paint in progress, so that a repaint of a
// few small areas draws only what reaches them.
#include <juce_graphics/juce_graphics.h>

namespace mgui
{

// Whether any pixel of area (design units, rounded outwards) lies inside the clip. The clip's
// bounds alone are not enough: a window system may merge the areas into one paint whose clip
// is their list, and under a scaled transform clipRegionIntersects looks only at the list's
// bounds, while reducing the clip intersects the list itself.
inline bool clipReaches (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto box = area.getSmallestIntegerContainer().expanded (1);
    if (! g.clipRegionIntersects (box))
        return false;
    g.saveState();
    const bool reaches = g.reduceClipRegion (box);
    g.restoreState();
    return reaches;
}

} // namespace mgui
