#include "ui/Content.h"

#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"
#include "ui/Theme.h"

namespace mgui
{

const char* const modeLabels[4] = { "MONO", "POLI", "ACORDES", "BAJO" };

namespace
{
// The UI state's theme property. Painters ask for it for every colour, so its name is
// looked up in JUCE's string pool once rather than on every call.
const juce::Identifier& themeProperty()
{
    static const juce::Identifier id ("theme");
    return id;
}
} // namespace

Content::Content (MelograProcessor& p)
    : processor (p), assets (AssetCache::get())
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    addMouseListener (&pointerWatch, false);
    setSize (1600, 1000);

    seenGeneration = processor.generation.load();
    {
        // The undo history the processor holds belongs to the sample loaded now.
        const juce::SpinLock::ScopedLockType lock (processor.dataLock);
        historySample = processor.audioBuffer;
    }
    if (const auto result = processor.getResult())
    {
        generationResult = result;
        revealDone = true;
        revealClock = 10.0;
    }
    resetView();
}

Content::~Content()
{
    // A knob press whose release never came leaves no parameter "touched" in the host.
    endKnobGesture();
}

int Content::controlAt (juce::Point<float> p) const
{
    return controlAtPoint (p);
}

int Content::getTheme() const
{
    return juce::jlimit (0, 2, (int) processor.uiState.getProperty (themeProperty(), 0));
}

juce::Colour Content::themeColour (float t, float alpha) const
{
    const auto& theme = themes[getTheme()];
    const auto c = juce::Colour (theme.colourA).interpolatedWith (juce::Colour (theme.colourB), juce::jlimit (0.0f, 1.0f, t));
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c.getAlpha() * alpha)));
}

juce::ColourGradient Content::themeGradient (float x1, float x2) const
{
    const auto& theme = themes[getTheme()];
    return juce::ColourGradient (juce::Colour (theme.colourA), x1, 0.0f, juce::Colour (theme.colourB), x2, 0.0f, false);
}

void Content::setTheme (int index)
{
    processor.uiState.setProperty (themeProperty(), index, nullptr);
    mg::getSettingsFolder().getChildFile ("tema.txt").replaceWithText (juce::String (index), false, false, "\r\n");
    backgroundCache = {};
}

void Content::showStatus (const juce::String& text)
{
    statusText = text;
    statusUntil = juce::Time::getMillisecondCounter() + 4000u;
}

} // namespace mgui
