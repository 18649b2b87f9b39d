#include "ui/Assets.h"

#include <BinaryData.h>

namespace mgui
{

namespace
{
juce::Font fontFor (const juce::Typeface::Ptr& typeface, float height, float tracking)
{
    auto font = typeface != nullptr ? juce::Font (typeface).withHeight (height) : juce::Font (height);
    if (tracking > 0.0f && height > 0.0f)
        font.setExtraKerningFactor (tracking / height);
    return font;
}
} // namespace

juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Image loadImage (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 4)
        return {};
    juce::MemoryInputStream stream (data, (size_t) size, false);
    return juce::ImageFileFormat::loadFrom (stream);
}

Assets::Assets()
    : juraLight (loadTypeface ("JuraLight_ttf")),
      juraMedium (loadTypeface ("JuraMedium_ttf")),
      geistMono (loadTypeface ("GeistMonoRegular_ttf")),
      studioLogo (loadImage ("qn_png")),
      makerLogo (loadImage ("ruvol_png"))
{
}

juce::Font Assets::mediumFont (float height, float tracking) const { return fontFor (juraMedium, height, tracking); }
juce::Font Assets::monoFont (float height, float tracking) const { return fontFor (geistMono, height, tracking); }
juce::Font Assets::lightFont (float height, float tracking) const { return fontFor (juraLight, height, tracking); }

std::shared_ptr<Assets> AssetCache::get()
{
    // Created on first use; safe when contents of several processors are built at once.
    static AssetCache cache;

    // Held while loading, so two contents built at the same time never load twice.
    const juce::SpinLock::ScopedLockType hold (cache.lock);
    if (auto live = cache.cached.lock())
        return live;
    // Not make_shared: that would keep the object's memory until the cache's weak pointer goes.
    std::shared_ptr<Assets> made (new Assets());
    cache.cached = made;
    return made;
}

} // namespace mgui
