#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace mgui
{

// The typefaces and images of the surface, loaded from the embedded resources. Always held
// by std::shared_ptr; every content component alive at once shares one (AssetCache).
struct Assets
{
    Assets();

    // Jura Medium / Geist Mono at a height in design units; tracking is the extra space
    // between characters in design units. A missing typeface falls back to JUCE's default.
    juce::Font mediumFont (float height, float tracking = 0.0f) const;
    juce::Font monoFont (float height, float tracking = 0.0f) const;
    juce::Font lightFont (float height, float tracking = 0.0f) const;

    juce::Typeface::Ptr juraLight;
    juce::Typeface::Ptr juraMedium;
    juce::Typeface::Ptr geistMono;
    juce::Image studioLogo;
    juce::Image makerLogo;
};

// One process-wide cache: hands out the live Assets while any content uses them, and loads
// them anew after the last one is gone. It keeps only a weak pointer, so the assets live
// exactly as long as some content holds them.
struct AssetCache
{
    static std::shared_ptr<Assets> get();

    juce::SpinLock lock;
    std::weak_ptr<Assets> cached;
};

juce::Typeface::Ptr loadTypeface (const char* resourceName);
juce::Image loadImage (const char* resourceName);

} // namespace mgui
