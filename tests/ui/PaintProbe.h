#pragma once

// Paints one layer of the surface (a painter of the content) into a small image of a design
// area at a scale, over black, and reads its pixels back in design coordinates. The layer is
// drawn alone, so what the tests sample is that painter's own ink.
#include "ui/Content.h"

#include <functional>

namespace mgtest
{

class PaintProbe
{
public:
    PaintProbe (juce::Rectangle<float> designArea, float scale, const std::function<void (juce::Graphics&)>& painter)
        : area (designArea), pixelsPerUnit (scale),
          image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (designArea.getWidth() * scale)),
                 juce::jmax (1, juce::roundToInt (designArea.getHeight() * scale)), true)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale));
        painter (g);
    }

    // The pixel under a design point; black outside the area.
    juce::Colour at (float x, float y) const
    {
        const int px = (int) std::floor ((x - area.getX()) * pixelsPerUnit);
        const int py = (int) std::floor ((y - area.getY()) * pixelsPerUnit);
        if (px < 0 || py < 0 || px >= image.getWidth() || py >= image.getHeight())
            return juce::Colours::black;
        return image.getPixelAt (px, py);
    }
    juce::Colour at (juce::Point<float> p) const { return at (p.x, p.y); }

    // How many pixels inside a design rectangle satisfy a test.
    int count (juce::Rectangle<float> r, const std::function<bool (juce::Colour)>& test) const
    {
        int n = 0;
        forEachPixel (r, [&] (int, int, juce::Colour c) { n += test (c) ? 1 : 0; });
        return n;
    }

    // The design x of the rightmost and y of the topmost pixel inside r that satisfies a test;
    // NaN when none does.
    float rightmost (juce::Rectangle<float> r, const std::function<bool (juce::Colour)>& test) const
    {
        int best = -1;
        forEachPixel (r, [&] (int px, int, juce::Colour c) { if (test (c)) best = juce::jmax (best, px); });
        return best < 0 ? std::nanf ("") : area.getX() + ((float) best + 0.5f) / pixelsPerUnit;
    }
    float topmost (juce::Rectangle<float> r, const std::function<bool (juce::Colour)>& test) const
    {
        int best = image.getHeight();
        forEachPixel (r, [&] (int, int py, juce::Colour c) { if (test (c)) best = juce::jmin (best, py); });
        return best == image.getHeight() ? std::nanf ("") : area.getY() + ((float) best + 0.5f) / pixelsPerUnit;
    }

    const juce::Image& pixels() const { return image; }

private:
    void forEachPixel (juce::Rectangle<float> r, const std::function<void (int, int, juce::Colour)>& f) const
    {
        const int x0 = juce::jmax (0, (int) std::floor ((r.getX() - area.getX()) * pixelsPerUnit));
        const int y0 = juce::jmax (0, (int) std::floor ((r.getY() - area.getY()) * pixelsPerUnit));
        const int x1 = juce::jmin (image.getWidth(), (int) std::ceil ((r.getRight() - area.getX()) * pixelsPerUnit));
        const int y1 = juce::jmin (image.getHeight(), (int) std::ceil ((r.getBottom() - area.getY()) * pixelsPerUnit));
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px)
                f (px, py, image.getPixelAt (px, py));
    }

    juce::Rectangle<float> area;
    float pixelsPerUnit;
    juce::Image image;
};

// Colour distance helpers for the pixel tests.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 24) { return colourDistance (a, b) <= tolerance; }

// A colour drawn at some opacity over black.
inline juce::Colour overBlack (juce::Colour c, float opacity = 1.0f)
{
    return juce::Colours::black.interpolatedWith (c.withAlpha (1.0f), opacity * c.getFloatAlpha());
}

inline float brightness (juce::Colour c) { return (float) (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f; }

} // namespace mgtest
