#include "processor/MelograProcessor.h"
#include "ui/ControlTexts.h"
#include "ui/Content.h"

namespace mgui
{

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The card's dashed outline never changes: it is built once.
const juce::Path& midiCardDashes()
{
    static const juce::Path dashes = []
    {
        juce::Path outline;
        outline.addRoundedRectangle (1290.5f, 710.5f, 261.0f, 93.0f, 8.0f);
        const float pattern[] = { 5.0f, 5.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, outline, pattern, 2);
        return dashed;
    }();
    return dashes;
}
} // namespace

void Content::paintDecodeButton (juce::Graphics& g)
{
    const float x = 1290.0f, y = 612.0f, w = 262.0f, h = 80.0f;
    const bool pressed = pressedId == ControlId::decode;
    const bool hovered = hoverId == ControlId::decode;
    const float top = pressed ? y + 2.0f : y;
    const float cy = top + h / 2.0f;
    const juce::Point<float> rc (x + 44.0f, cy);

    DecodeState state;
    state.analysing = processor.analysing.load();
    state.progress = processor.progress.load();
    state.revealClock = revealClock;
    state.revealDone = revealDone;
    const bool busy = isBusy (state);
    const float fill = decodeFill (state);

    g.setColour (busy || hovered ? themeColour (0.0f, 0.07f) : juce::Colour (0x2a000000));
    for (int i = 4; i >= 1; --i)
    {
        const float n = (float) i;
        const float d = pressed ? 1.0f : 1.8f * n;
        g.fillRoundedRectangle (x - 2.5f * n, top + d - 2.5f * n, juce::jmax (w + 5.0f * n, 0.0f), juce::jmax (h + 5.0f * n, 0.0f),
                                2.0f * n + 10.0f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff202127), 0.0f, top, juce::Colour (0xff0e0e11), 0.0f, top + h, false));
    g.fillRoundedRectangle (x, top, w, h, 10.0f);

    g.setGradientFill (themeGradient (x, x + w));
    g.setOpacity (busy ? 1.0f : (processor.audioNumSamples.load() > 0 ? 0.65f : 0.25f));
    g.drawRoundedRectangle (x + 1.0f, top + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 10.0f, 1.4f);
    g.setOpacity (1.0f);

    g.setColour (juce::Colour (0x14ffffff));
    g.drawEllipse (rc.x - 20.0f, cy - 20.0f, 40.0f, 40.0f, 3.0f);
    // The arc turns while busy and never shrinks below 5 % of the ring.
    const float start = busy ? (float) (3.0 * animTime) : 0.0f;
    juce::Path arc;
    arc.addCentredArc (rc.x, cy, 20.0f, 20.0f, 0.0f, start, start + twoPi * juce::jmax (fill, 0.05f), true);
    g.setGradientFill (themeGradient (rc.x - 20.0f, rc.x + 20.0f));
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (revealDone && ! busy)
    {
        drawText (g, juce::String (juce::CharPointer_UTF8 ("✓")), rc.x, cy + 6.0f, assets->mediumFont (17.0f, 0.0f), themeColour (0.0f, 1.0f), 1);
    }
    else
    {
        juce::Path triangle;
        triangle.addTriangle (rc.x - 6.0f, cy - 8.0f, rc.x + 8.0f, cy, rc.x - 6.0f, cy + 8.0f);
        g.setColour (juce::Colour (busy ? 0xffffffff : 0xffd8dbe3));
        g.fillPath (triangle);
    }

    const auto labelFont = busy ? assets->mediumFont (14.0f, 2.5f) : assets->mediumFont (16.0f, 3.5f);
    drawText (g, decodeLabel (state), x + 80.0f, cy + 1.0f, labelFont, juce::Colour (0xfff1f2f6), 0);
    drawText (g, decodeSubLine (state), x + 80.0f, cy + 20.0f, assets->monoFont (9.0f, 1.0f), juce::Colour (0xff7b7e88), 0);
}

void Content::paintMidiCard (juce::Graphics& g)
{
    const juce::Rectangle<float> card (1290.0f, 710.0f, 262.0f, 94.0f);
    const bool hovered = hoverId == ControlId::midiCard;
    const bool enabled = midiCardEnabled (revealDone, notes.size());
    const juce::Point<float> ic (1338.0f, 757.0f);

    drawPanel (g, card, 8.0f);

    // Enabled, the outline pulses with a period of 2 pi / 3 s and brightens under the mouse.
    if (enabled)
        g.setColour (themeColour (0.0f, 0.45f + 0.17f * std::sin ((float) (3.0 * animTime)) + (hovered ? 0.2f : 0.0f)));
    else
        g.setColour (juce::Colour (0x1fffffff));
    g.fillPath (midiCardDashes());

    if (enabled)
    {
        g.setColour (themeColour (0.0f, 0.25f));
        g.fillRoundedRectangle (1306.0f, 725.0f, 64.0f, 64.0f, 13.0f);
    }
    g.setColour (juce::Colour (enabled ? 0xff1b1c21 : 0xff131418));
    g.fillRoundedRectangle (1310.0f, 729.0f, 56.0f, 56.0f, 10.0f);

    g.setColour (enabled ? themeColour (0.0f, 1.0f) : juce::Colour (0xff4a4d55));
    g.drawEllipse (1323.0f, 742.0f, 30.0f, 30.0f, 1.6f);
    static const juce::Point<float> dots[5] = { { 0.0f, -9.0f }, { -8.0f, -4.0f }, { 8.0f, -4.0f }, { -6.0f, 6.0f }, { 6.0f, 6.0f } };
    for (const auto& d : dots)
        g.fillEllipse (ic.x + d.x - 1.9f, ic.y + d.y - 1.9f, 3.8f, 3.8f);

    drawText (g, midiCardTitle (enabled), 1382.0f, 751.0f, assets->mediumFont (13.0f, 2.0f),
              juce::Colour (enabled ? 0xfff1f2f6 : 0xff6c6f79), 0);
    drawText (g, midiCardSubLine (enabled, notes.size()), 1382.0f, 771.0f, assets->monoFont (9.0f, 0.5f), juce::Colour (0xff7b7e88), 0);
}

} // namespace mgui
