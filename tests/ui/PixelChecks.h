#pragma once

// Small pixel predicates for the painting tests: the tests sample regions that can only come
// out right when the drawing is right, never whole images.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace mgtest
{

inline int brightness (juce::Colour c) { return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() }); }

// The spread between the strongest and the weakest channel: near 0 for greys.
inline int chroma (juce::Colour c)
{
    const int hi = std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
    const int lo = std::min ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
    return hi - lo;
}

// The largest difference of a channel between two colours.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

// src with its alpha composited over an opaque dst.
inline juce::Colour over (juce::Colour src, juce::Colour dst) { return dst.overlaidWith (src); }

// The pixels of a design-canvas rectangle of an image rendered at scale.
inline juce::Rectangle<int> pixelRect (juce::Rectangle<float> design, float scale)
{
    return (design * scale).getSmallestIntegerContainer();
}

// The pixels lying wholly inside a design-canvas rectangle of an image rendered at scale.
inline juce::Rectangle<int> innerPixelRect (juce::Rectangle<float> design, float scale)
{
    const auto d = design * scale;
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (d.getX()), (int) std::ceil (d.getY()),
                                                     (int) std::floor (d.getRight()), (int) std::floor (d.getBottom()));
}

// Number of the image's pixels within a pixel rectangle that satisfy a predicate.
inline int countPixelsWithin (const juce::Image& image, juce::Rectangle<int> pixels,
                              const std::function<bool (juce::Colour)>& predicate)
{
    const auto r = pixels.getIntersection (image.getBounds());
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++n;
    return n;
}

// Number of pixels in a design rectangle that satisfy a predicate.
inline int countPixels (const juce::Image& image, juce::Rectangle<float> design, float scale,
                        const std::function<bool (juce::Colour)>& predicate)
{
    return countPixelsWithin (image, pixelRect (design, scale), predicate);
}

// Number of pixels lying wholly inside a design rectangle that satisfy a predicate.
inline int countInnerPixels (const juce::Image& image, juce::Rectangle<float> design, float scale,
                             const std::function<bool (juce::Colour)>& predicate)
{
    return countPixelsWithin (image, innerPixelRect (design, scale), predicate);
}

// The horizontal extent, in design units, of the pixels of a design rectangle that satisfy
// a predicate; empty when none does.
inline juce::Range<float> inkColumns (const juce::Image& image, juce::Rectangle<float> design, float scale,
                                      const std::function<bool (juce::Colour)>& predicate)
{
    const auto r = pixelRect (design, scale).getIntersection (image.getBounds());
    int first = -1, last = -1;
    for (int x = r.getX(); x < r.getRight(); ++x)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            if (predicate (image.getPixelAt (x, y)))
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    if (first < 0)
        return {};
    return { (float) first / scale, (float) (last + 1) / scale };
}

} // namespace mgtest
