/*
 * Paints the decode button and the MIDI card, each as a keyed picture handed to sprites plus, when
 * something moves, a part drawn straight onto the window on top of it. The key has to name
 * whatever the picture's look depends on, or a changed state would go on showing the old picture;
 * what moves stays out of both key and picture. Wording, phase and fill come from the plain
 * functions in ControlTexts, fed with the processor's atomics and the reveal state held by
 * Content.
 */
#include "processor/MelograProcessor.h"
#include "ui/ControlExtents.h"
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
    // The outline is the card's rectangle inset by half a pixel, so a 1 px line stays within its
    // edge. These numbers are absolute and must follow the card's position in paintMidiCard.
    static const juce::Path dashes = [] {
        juce::Path outline;
        outline.addRoundedRectangle (1290.5f, 710.5f, 261.0f, 93.0f, 8.0f);
        const float pattern[] = { 5.0f, 5.0f };
        juce::Path dashed;
        // createDashedStroke writes the shapes of the dashes themselves, 5 px on and 5 px off,
        // which is why the result is filled later and not stroked.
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
    // A press shifts the button down by 2 px. Body, ring and texts are all placed from top or cy,
    // so they move together.
    const float top = pressed ? y + 2.0f : y;
    const float cy = top + h / 2.0f;
    const juce::Point<float> rc (x + 44.0f, cy);

    // The atomics are read once into this copy, so label, percentage and ring within one paint
    // rest on the same values.
    DecodeState state;
    state.analysing = processor.analysing.load();
    state.progress = processor.progress.load();
    state.revealClock = revealClock;
    state.revealDone = revealDone;
    const bool busy = isBusy (state);
    const float fill = decodeFill (state);

    const bool glowLit = busy || hovered;
    // Full while busy, 0.65 with a sample loaded, 0.25 without one. The key below tells these
    // three levels apart, so a further level needs its own letter.
    const float borderOpacity = busy ? 1.0f : (processor.audioNumSamples.load() > 0 ? 0.65f : 0.25f);
    const auto label = decodeLabel (state);
    const auto subLine = decodeSubLine (state);

    const auto paintBody = [&] (juce::Graphics& sg) {
        sg.setColour (glowLit ? themeColour (0.0f, 0.07f) : juce::Colour (0x2a000000));
        // Largest layer first, so the overlaps build up towards the button. At i = 4 the layer
        // reaches 10 px to each side and, unpressed, 7.2 + 10 = 17.2 px below, inside the 11 and
        // 22 px that decodeExtent allows; a wider glow needs a larger extent.
        for (int i = 4; i >= 1; --i)
        {
            const float n = (float) i;
            const float d = pressed ? 1.0f : 1.8f * n;
            sg.fillRoundedRectangle (x - 2.5f * n, top + d - 2.5f * n, juce::jmax (w + 5.0f * n, 0.0f), juce::jmax (h + 5.0f * n, 0.0f),
                                     2.0f * n + 10.0f);
        }

        sg.setGradientFill (juce::ColourGradient (juce::Colour (0xff202127), 0.0f, top, juce::Colour (0xff0e0e11), 0.0f, top + h, false));
        sg.fillRoundedRectangle (x, top, w, h, 10.0f);

        sg.setGradientFill (themeGradient (x, x + w));
        // The opacity acts on the current fill, so it has to follow setGradientFill, which would
        // replace it.
        sg.setOpacity (borderOpacity);
        sg.drawRoundedRectangle (x + 1.0f, top + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 10.0f, 1.4f);
        sg.setOpacity (1.0f);
    };

    // Draws into the picture while idle and onto the window while busy, hence the graphics context
    // as a parameter.
    const auto paintRingAndTexts = [&] (juce::Graphics& rg) {
        rg.setColour (juce::Colour (0x14ffffff));
        rg.drawEllipse (rc.x - 20.0f, cy - 20.0f, 40.0f, 40.0f, 3.0f);
        // The arc turns while busy and never shrinks below 5 % of the ring.
        const float start = busy ? (float) (3.0 * animTime) : 0.0f;
        juce::Path arc;
        // Angles are radians clockwise from the top. A fill of 0.65 spans 234 degrees, starting at
        // the top when idle and from the turning start angle when busy.
        arc.addCentredArc (rc.x, cy, 20.0f, 20.0f, 0.0f, start, start + twoPi * juce::jmax (fill, 0.05f), true);
        rg.setGradientFill (themeGradient (rc.x - 20.0f, rc.x + 20.0f));
        rg.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        if (revealDone && ! busy)
        {
            drawText (rg, juce::String (juce::CharPointer_UTF8 ("✓")), rc.x, cy + 6.0f, assets->mediumFont (17.0f, 0.0f), themeColour (0.0f, 1.0f), 1);
        }
        else
        {
            juce::Path triangle;
            triangle.addTriangle (rc.x - 6.0f, cy - 8.0f, rc.x + 8.0f, cy, rc.x - 6.0f, cy + 8.0f);
            rg.setColour (juce::Colour (busy ? 0xffffffff : 0xffd8dbe3));
            rg.fillPath (triangle);
        }

        // The text starts at x + 80, which leaves 182 px to the button's right edge; while busy,
        // the clip cuts off whatever goes beyond it.
        const auto labelFont = busy ? assets->mediumFont (14.0f, 2.5f) : assets->mediumFont (16.0f, 3.5f);
        drawText (rg, label, x + 80.0f, cy + 1.0f, labelFont, juce::Colour (0xfff1f2f6), 0);
        drawText (rg, subLine, x + 80.0f, cy + 20.0f, assets->monoFont (9.0f, 1.0f), juce::Colour (0xff7b7e88), 0);
    };

    // The picture changes with the press, the hover, the phase and the theme; while the work
    // runs the ring turns and the percentage moves, so those are drawn on every frame.
    // (The border's opacity is one of three, named by a letter rather than formatted.)
    const char* const borderCode = busy ? "B" : (borderOpacity > 0.5f ? "S" : "E");
    // An idle button with a sample starts with "--S|", then theme, label and sub-line. Busy leaves
    // the texts out, since they are not in the picture then and each new percentage would
    // otherwise make a new key. Hover counts only through glowLit, so it changes nothing during
    // work.
    const auto key = juce::String (pressed ? "p" : "-") + (glowLit ? "g" : "-") + borderCode + "|"
                     + juce::String (getTheme()) + (busy ? juce::String ("|busy") : "|" + label + "|" + subLine + (revealDone ? "|done" : ""));
    sprites.draw (g, ControlId::decode, key, decodeExtent ({ x, y, w, h }), [&] (juce::Graphics& sg) {
        paintBody (sg);
        if (! busy)
            paintRingAndTexts (sg);
    });
    // Must come after sprites.draw, or the body would cover the ring and texts. The clip starts at
    // top, so it follows a pressed button.
    if (busy)
        paintClipped (g, { x, top, w, h }, [&] { paintRingAndTexts (g); });
}

void Content::paintMidiCard (juce::Graphics& g)
{
    const juce::Rectangle<float> card (1290.0f, 710.0f, 262.0f, 94.0f);
    const bool hovered = hoverId == ControlId::midiCard;
    const bool enabled = midiCardEnabled (revealDone, notes.size());
    // Centre of the icon. The squares and the circle below are written as absolute coordinates
    // around this same point, so moving the icon means changing them all.
    const juce::Point<float> ic (1338.0f, 757.0f);

    const auto title = midiCardTitle (enabled);
    const auto subLine = midiCardSubLine (enabled, notes.size());

    // Enabled, the outline pulses with a period of 2 pi / 3 s and brightens under the mouse, so
    // it is drawn on every frame; everything else changes only with the card's texts and the theme.
    const auto paintDashes = [&] (juce::Graphics& dg) {
        // The sine swings the value between 0.28 and 0.62; hovering adds 0.2, for at most 0.82.
        if (enabled)
            dg.setColour (themeColour (0.0f, 0.45f + 0.17f * std::sin ((float) (3.0 * animTime)) + (hovered ? 0.2f : 0.0f)));
        else
            dg.setColour (juce::Colour (0x1fffffff));
        dg.fillPath (midiCardDashes());
    };

    // Hover and animTime are left out because only the enabled outline uses them, and that is not
    // part of the picture.
    const auto key = juce::String (enabled ? "on" : "off") + juce::String (getTheme()) + "|" + title + "|" + subLine;
    sprites.draw (g, ControlId::midiCard, key, midiCardExtent (card), [&] (juce::Graphics& sg) {
        drawPanel (sg, card, 8.0f);
        // Disabled, the outline has one fixed colour and can be part of the picture.
        if (! enabled)
            paintDashes (sg);

        if (enabled)
        {
            // This 64 px square lies under the 56 px one, so 4 px of it remain visible as a rim.
            sg.setColour (themeColour (0.0f, 0.25f));
            sg.fillRoundedRectangle (1306.0f, 725.0f, 64.0f, 64.0f, 13.0f);
        }
        sg.setColour (juce::Colour (enabled ? 0xff1b1c21 : 0xff131418));
        sg.fillRoundedRectangle (1310.0f, 729.0f, 56.0f, 56.0f, 10.0f);

        sg.setColour (enabled ? themeColour (0.0f, 1.0f) : juce::Colour (0xff4a4d55));
        sg.drawEllipse (1323.0f, 742.0f, 30.0f, 30.0f, 1.6f);
        static const juce::Point<float> dots[5] = { { 0.0f, -9.0f }, { -8.0f, -4.0f }, { 8.0f, -4.0f }, { -6.0f, 6.0f }, { 6.0f, 6.0f } };
        // Subtracting 1.9, half the dot's size, centres each dot on its offset. The farthest
        // offset is 9 px, so the dots stay within the circle's 15 px radius.
        for (const auto& d : dots)
            sg.fillEllipse (ic.x + d.x - 1.9f, ic.y + d.y - 1.9f, 3.8f, 3.8f);

        drawText (sg, title, 1382.0f, 751.0f, assets->mediumFont (13.0f, 2.0f), juce::Colour (enabled ? 0xfff1f2f6 : 0xff6c6f79), 0);
        drawText (sg, subLine, 1382.0f, 771.0f, assets->monoFont (9.0f, 0.5f), juce::Colour (0xff7b7e88), 0);
    });

    // Drawn after the picture, so the pulsing outline lies on top of the panel.
    if (enabled)
        paintClipped (g, card.expanded (1.0f), [&] { paintDashes (g); });
}

} // namespace mgui
