#include "ui/Content.h"

#include "processor/MelograProcessor.h"

#include <cmath>

namespace mgui
{

namespace
{
const juce::Rectangle<float> stripBox { 60.0f, 296.0f, 1181.0f, 42.0f };

constexpr float dotLeft = 56.0f;
constexpr int dotPitch = 9;
constexpr int dotSpan = 1189; // column offsets 0, 9, ... 1188
constexpr float dotTop = 308.0f;

constexpr float chipTop = 304.0f;
constexpr float chipWidth = 64.0f;
constexpr float chipHeight = 26.0f;
} // namespace

void fillChordStripBox (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101116), 0.0f, 296.0f,
                                             juce::Colour (0xff0a0a0d), 0.0f, 338.0f, false));
    g.fillRoundedRectangle (stripBox, 6.0f);
}

void Content::paintChordStrip (juce::Graphics& g)
{
    // Box: its fill is still, so a frame takes it from the background image (stripBoxDrawn).
    if (! stripBoxDrawn)
        fillChordStripBox (g);
    g.setColour (revealClock >= 0.0 ? themeColour (0.0f, 0.35f) : juce::Colour (0x14ffffff));
    g.drawRoundedRectangle (stripBox, 6.0f, 1.0f);

    const float sx = sweepX();

    // Dot matrix: dim before any reveal, lit around the sweep during it, a travelling shimmer
    // in the theme gradient after it.
    const auto time = (float) animTime;
    for (int c = 0; c < dotSpan; c += dotPitch)
    {
        const float x = dotLeft + (float) c;
        const float t = (float) c / (float) dotSpan;
        juce::Colour colour;
        if (revealDone)
        {
            colour = themeColour (t, 0.18f + 0.12f * std::sin (2.0f * time + 0.05f * (float) c));
        }
        else if (revealClock < 0.0)
        {
            colour = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.06f);
        }
        else
        {
            const float e = std::max (1.0f - std::abs (x - sx) / 90.0f, 0.0f);
            const float a = 0.06f + 0.9f * e;
            colour = e > 0.0f ? themeColour (t, a) : juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, a);
        }
        g.setColour (colour);
        for (int i = 0; i < 3; ++i)
            g.fillRect (x, dotTop + 9.0f * (float) i, 2.0f, 2.0f);
    }

    drawText (g, juce::String::fromUTF8 ("N\xc3\x9a"
                                         "CLEO"),
              60.0f, 321.0f, assets->monoFont (8.0f, 1.0f),
              revealClock >= 0.0 ? themeColour (0.0f, 0.95f) : juce::Colour (0xff6c6f79), 0);

    // Chips: one per bar or group of bars that holds a clear chord. During the reveal the notes
    // still to come count too, but a chip shows only once the sweep is 20 units into it.
    if (processor.audioNumSamples.load() <= 0 || revealClock < 0.0 || processor.getResult() == nullptr)
        return;

    const auto& shown = revealDone ? notes : revealNotes;
    const auto& chips = chordChipCache.get (shown, viewStart, viewLength, processor.getEffectiveBpm());

    int chipCount = 0;
    for (const auto& chip : chips)
    {
        if (chip.label.isEmpty() || (! revealDone && chip.x + 20.0f > sx))
            continue;

        const float t = (float) (chipCount % 4) / 3.0f;
        ++chipCount;

        const juce::Rectangle<float> box (chip.x, chipTop, chipWidth, chipHeight);
        g.setColour (juce::Colour (0xd908080a));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (themeColour (t, 0.7f));
        g.drawRoundedRectangle (box, 5.0f, 1.0f);
        drawText (g, chip.label, chip.x + 32.0f, 322.0f, assets->mediumFont (15.0f, 0.0f), themeColour (t, 1.0f), 1);
    }
}

} // namespace mgui
