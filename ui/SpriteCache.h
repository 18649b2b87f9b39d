#pragma once

// Pictures of the controls kept as images at the screen's pixel scale: a control whose look
// has not changed since the last frame is drawn again with one image copy instead of its
// gradients, shadows and strokes. Each slot holds one picture and the key it was painted for.
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace mgui
{

class SpriteCache
{
public:
    // Draws the picture that paint draws inside area (design units), painting it anew only when
    // the slot's key or the pixel scale of g has changed. paint draws in design units; the
    // picture keeps only the pixels it inked.
    void draw (juce::Graphics& g, int slot, const juce::String& key, juce::Rectangle<float> area,
               const std::function<void (juce::Graphics&)>& paint);

    void clear();

    // While held (an interactive resize), pictures made at another pixel scale are drawn
    // stretched instead of being painted again at every step; those whose key changed are
    // still painted anew.
    void setHeld (bool shouldHold) { held = shouldHold; }

    // How many pictures have been painted into the cache (tests).
    int paintsMade() const { return paints; }

private:
    struct Sprite
    {
        juce::String key;
        juce::Image image;
        int x = 0; // pixel position of the image's top left
        int y = 0;
        float scale = 0.0f; // pixels per design unit it was painted at
    };
    std::map<int, Sprite> sprites;
    bool held = false;
    int paints = 0;
};

// Runs paint with the clip reduced to area (design units, widened to whole pixels and one
// more): JUCE's software renderer sizes a path's edge table to the clip, so a small shape
// filled under the whole canvas's clip costs as much as a large one.
template <typename Paint>
void paintClipped (juce::Graphics& g, juce::Rectangle<float> area, Paint&& paint)
{
    juce::Graphics::ScopedSaveState state (g);
    if (g.reduceClipRegion (area.getSmallestIntegerContainer().expanded (1)))
        paint();
}

} // namespace mgui
