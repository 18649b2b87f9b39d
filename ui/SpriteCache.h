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
    // the slot's key or the pixel scale of g has changed. paint draws in design units.
    void draw (juce::Graphics& g, int slot, const juce::String& key, juce::Rectangle<float> area,
               const std::function<void (juce::Graphics&)>& paint);

    void clear();

    // How many pictures have been painted into the cache (tests).
    int paintsMade() const { return paints; }

private:
    struct Sprite
    {
        juce::String key;
        juce::Image image;
        int x = 0; // pixel position of the image's top left
        int y = 0;
    };
    std::map<int, Sprite> sprites;
    float scale = -1.0f;
    int paints = 0;
};

} // namespace mgui
