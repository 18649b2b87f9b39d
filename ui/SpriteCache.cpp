#include "ui/SpriteCache.h"

#include <cmath>

namespace mgui
{

void SpriteCache::draw (juce::Graphics& g, int slot, const juce::String& key, juce::Rectangle<float> area,
                        const std::function<void (juce::Graphics&)>& paint)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (s > 0.0f) || s > 16.0f)
    {
        paint (g);
        return;
    }
    if (std::abs (s - scale) > 0.001f)
    {
        sprites.clear();
        scale = s;
    }

    auto& sprite = sprites[slot];
    if (sprite.image.isNull() || sprite.key != key)
    {
        // Whole pixels around the area, so that the picture lands on the same pixel grid as
        // direct drawing would (the canvas origin sits on a pixel corner).
        const int x0 = (int) std::floor (area.getX() * s) - 1;
        const int y0 = (int) std::floor (area.getY() * s) - 1;
        const int x1 = (int) std::ceil (area.getRight() * s) + 1;
        const int y1 = (int) std::ceil (area.getBottom() * s) + 1;
        sprite.image = juce::Image (juce::Image::ARGB, juce::jmax (1, x1 - x0), juce::jmax (1, y1 - y0), true);
        sprite.x = x0;
        sprite.y = y0;
        sprite.key = key;
        juce::Graphics ig (sprite.image);
        ig.addTransform (juce::AffineTransform::scale (s).translated ((float) -x0, (float) -y0));
        paint (ig);
        ++paints;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (sprite.image, juce::AffineTransform::translation ((float) sprite.x, (float) sprite.y).scaled (1.0f / s));
}

void SpriteCache::clear()
{
    sprites.clear();
    scale = -1.0f;
}

} // namespace mgui
