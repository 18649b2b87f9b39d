#include "ui/SpriteCache.h"

#include <cmath>

namespace mgui
{

namespace
{
// Keeps only the part of the picture that holds ink, so that drawing it blends no more
// transparent pixels than needed.
void cropToInk (juce::Image& image, int& x, int& y)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int py = 0; py < pixels.height; ++py)
            for (int px = 0; px < pixels.width; ++px)
                if (reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (px, py))->getAlpha() != 0)
                {
                    left = juce::jmin (left, px);
                    right = juce::jmax (right, px);
                    top = juce::jmin (top, py);
                    bottom = juce::jmax (bottom, py);
                }
    }
    if (right < 0)
    {
        image = juce::Image (juce::Image::ARGB, 1, 1, true);
        return;
    }
    const juce::Rectangle<int> ink (left, top, right - left + 1, bottom - top + 1);
    if (ink == image.getBounds())
        return;
    image = image.getClippedImage (ink).createCopy();
    x += left;
    y += top;
}
} // namespace

void SpriteCache::draw (juce::Graphics& g, int slot, const juce::String& key, juce::Rectangle<float> area,
                        const std::function<void (juce::Graphics&)>& paint)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (s > 0.0f) || s > 16.0f)
    {
        paint (g);
        return;
    }

    auto& sprite = sprites[slot];
    const bool sameScale = std::abs (s - sprite.scale) <= 0.001f;
    // While held, a picture of another scale is drawn stretched rather than painted again.
    if (sprite.image.isNull() || sprite.key != key || (! sameScale && ! held))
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
        sprite.scale = s;
        {
            juce::Graphics ig (sprite.image);
            ig.addTransform (juce::AffineTransform::scale (s).translated ((float) -x0, (float) -y0));
            paint (ig);
        }
        ++paints;
        cropToInk (sprite.image, sprite.x, sprite.y);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    if (std::abs (s - sprite.scale) <= 0.001f)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // a plain copy, pixel for pixel
    g.drawImageTransformed (sprite.image, juce::AffineTransform::translation ((float) sprite.x, (float) sprite.y).scaled (1.0f / sprite.scale));
}

void SpriteCache::clear()
{
    sprites.clear();
}

} // namespace mgui
