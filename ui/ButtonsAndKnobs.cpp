/*
 * Draws the buttons and knobs of the surface and the small icons that sit on buttons. An icon
 * function only builds a painter; nothing is drawn until drawButton runs it, clipped to the
 * button, on top of the button's picture. Button bodies, knobs and the clean switch go through
 * sprites.draw under a text key that spells out the state their picture depends on, so a new
 * visual state must be added to the key as well. paintControls reads the parameters, skips
 * controls outside the clip and hands the rest to the drawing methods. All coordinates are in
 * design units.
 */
#include "processor/MelograProcessor.h"
#include "ui/ButtonIcons.h"
#include "ui/ClipTest.h"
#include "ui/ControlExtents.h"
#include "ui/ControlTexts.h"
#include "ui/Content.h"

#include <cstring>

namespace mgui
{

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Angle 0 points right and grows clockwise on screen, because y runs downwards. addCentredArc
// counts from the top instead, so the same direction is pi / 2 larger there; keep the two
// conventions apart when changing the knob.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
}

const juce::Colour iconGrey (0xffaeb1ba);
const juce::Colour transportGrey (0xffc3c6cf);
} // namespace

//==============================================================================
IconPainter openIcon (juce::Graphics& g)
{
    // The painter keeps a reference to g, so it must run before that graphics context goes. The
    // unnamed second argument is the button's active state, which this icon ignores.
    return [&g] (juce::Point<float> c, bool) {
        g.setColour (iconGrey);
        g.drawRect (juce::Rectangle<float> (c.x - 10.0f, c.y - 6.0f, 20.0f, 13.0f), 1.6f);
        juce::Path tab;
        tab.startNewSubPath (c.x - 10.0f, c.y - 6.0f);
        tab.lineTo (c.x - 5.0f, c.y - 10.0f);
        tab.lineTo (c.x + 1.0f, c.y - 10.0f);
        // The tab is an open line from the body's top left corner, up the slope and along the top;
        // its right end is left unclosed.
        g.strokePath (tab, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
}

IconPainter samplesIcon (juce::Graphics& g)
{
    return [&g] (juce::Point<float> c, bool) {
        // Static, so the painter can use the tables without capturing them. Each length is centred
        // on c: the middle bar of 15 runs from 7.5 above to 7.5 below.
        static const float offsets[5] = { -10.0f, -5.0f, 0.0f, 5.0f, 10.0f };
        static const float lengths[5] = { 6.0f, 11.0f, 15.0f, 9.0f, 5.0f };
        g.setColour (iconGrey);
        for (int i = 0; i < 5; ++i)
            g.drawLine (c.x + offsets[i], c.y - lengths[i] / 2.0f, c.x + offsets[i], c.y + lengths[i] / 2.0f, 1.6f);
    };
}

IconPainter settingsIcon (juce::Graphics& g)
{
    return [&g] (juce::Point<float> c, bool) {
        g.setColour (iconGrey);
        for (float dx : { -7.0f, 0.0f, 7.0f })
            g.fillEllipse (c.x + dx - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
    };
}

IconPainter playIcon (juce::Graphics& g, const Content& content, bool playing)
{
    // The playing flag is copied when the painter is built, while the theme colour is looked up
    // through content when it runs; content must therefore outlive the painter.
    return [&g, &content, playing] (juce::Point<float> c, bool) {
        g.setColour (playing ? content.themeColour (0.0f, 1.0f) : transportGrey);
        // While playing, two pause bars replace the triangle, placed symmetrically at 2 to 7 units
        // either side of the centre.
        if (playing)
        {
            g.fillRect (c.x - 7.0f, c.y - 8.0f, 5.0f, 16.0f);
            g.fillRect (c.x + 2.0f, c.y - 8.0f, 5.0f, 16.0f);
            return;
        }
        juce::Path triangle;
        triangle.addTriangle (c.x - 6.0f, c.y - 9.0f, c.x + 9.0f, c.y, c.x - 6.0f, c.y + 9.0f);
        g.fillPath (triangle);
    };
}

IconPainter stopIcon (juce::Graphics& g)
{
    return [&g] (juce::Point<float> c, bool) {
        g.setColour (transportGrey);
        g.fillRect (c.x - 7.0f, c.y - 7.0f, 14.0f, 14.0f);
    };
}

IconPainter loopIcon (juce::Graphics& g, const Content& content, bool looping)
{
    return [&g, &content, looping] (juce::Point<float> c, bool) {
        g.setColour (looping ? content.themeColour (0.0f, 1.0f) : transportGrey);
        juce::Path arc;
        // Angles count clockwise from the top, so the arc starts just below the right-hand side
        // and covers 5.2 of the circle's 6.28 radians. The gap of about 1.1 radians is on the
        // right, and the head below sits on the arc's end at the upper right.
        arc.addCentredArc (c.x, c.y, 8.0f, 8.0f, 0.0f, pi / 2.0f + 0.4f, pi / 2.0f + 5.6f, true);
        g.strokePath (arc, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        juce::Path head;
        head.addTriangle (c.x + 9.0f, c.y - 9.0f, c.x + 10.0f, c.y - 1.0f, c.x + 3.0f, c.y - 4.0f);
        g.fillPath (head);
    };
}

IconPainter themeSwatchIcon (juce::Graphics& g, const Theme& theme, bool current)
{
    // The theme is held by reference and its colours are read when the painter runs, so it must
    // outlive the painter.
    return [&g, &theme, current] (juce::Point<float> c, bool) {
        const juce::Colour a (theme.colourA), b (theme.colourB);
        // The current theme gets a larger, faint copy of its gradient behind the swatch; it has to
        // come first so that the swatch covers it.
        if (current)
        {
            g.setGradientFill (juce::ColourGradient (a.withAlpha ((juce::uint8) 0x59), c.x - 12.0f, 0.0f,
                                                     b.withAlpha ((juce::uint8) 0x59), c.x + 12.0f, 0.0f, false));
            g.fillRoundedRectangle (c.x - 16.0f, c.y - 12.0f, 32.0f, 18.0f, 8.0f);
        }
        g.setGradientFill (juce::ColourGradient (a, c.x - 12.0f, 0.0f, b, c.x + 12.0f, 0.0f, false));
        // setOpacity acts on the fill set just before it, so it must follow setGradientFill: a new
        // fill would discard the opacity.
        g.setOpacity (current ? 1.0f : 0.55f);
        g.fillRoundedRectangle (c.x - 12.0f, c.y - 8.0f, 24.0f, 10.0f, 5.0f);
        g.setOpacity (1.0f);
        if (current)
        {
            g.setColour (juce::Colour (0xffe9ebf1));
            g.fillRect (c.x - 8.0f, c.y + 10.0f, 16.0f, 1.6f);
        }
    };
}

//==============================================================================
void Content::drawButton (juce::Graphics& g, int controlId, bool active, const juce::String& caption,
                          const juce::String& label, IconPainter icon)
{
    const auto bounds = controlBounds (controlId);
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const bool pressed = pressedId == controlId;
    const bool hovered = hoverId == controlId;
    // A pressed button moves down by 2 units. Whatever should move with it is placed from top or
    // c, whatever should stay is placed from y.
    const float top = pressed ? y + 2.0f : y;

    // Only the plain buttons (the modes) mark their active state with a bar.
    const bool accent = active && ! icon && label.isEmpty();
    // Taken from top, so the icon, the label and the accent bar all follow the press.
    const juce::Point<float> c (x + w / 2.0f, top + h / 2.0f);
    const auto drawLabel = [&] (juce::Graphics& lg) {
        if (label.isNotEmpty())
            drawText (lg, label, c.x, c.y + 4.0f, assets->monoFont (11.0f, 2.0f), juce::Colour (active ? 0xffffffff : 0xff8b8e98), 1);
    };

    // A label is drawn over the icon, so beside an icon it stays out of the picture; the caption
    // sits below the button, clear of any icon.
    const bool labelInPicture = ! icon;

    // The picture changes only with the press, the hover, the active state and the theme.
    const auto key = juce::String (pressed ? "p" : "-") + (hovered ? "h" : "-") + (active ? "a" : "-") + juce::String (getTheme())
                     + "|" + caption + "|" + (labelInPicture ? label : juce::String());
    // The lambda draws into sg, not g. Anything it reads that can change belongs in the key,
    // otherwise a picture made for another state could be shown.
    sprites.draw (g, controlId, key, buttonExtent (bounds), [&] (juce::Graphics& sg) {
        // The shadow draws in towards the button while it is held.
        const float kx = pressed ? 0.4f : 1.3f;
        const float ky = pressed ? 0.7f : 2.0f;
        sg.setColour (juce::Colour (0x26000000));
        // Three translucent layers, largest first, overlap so that the shadow is densest near the
        // button. Layer n grows by 1.2 n on each side and shifts by kx n and ky n: unpressed, the
        // third is 7.2 units wider than the button and moved 3.9 right and 6 down.
        for (int i = 3; i >= 1; --i)
        {
            const float n = (float) i;
            sg.fillRoundedRectangle (x + kx * n - 1.2f * n, top + ky * n - 1.2f * n, juce::jmax (w + 2.4f * n, 0.0f),
                                     juce::jmax (h + 2.4f * n, 0.0f), n + 8.0f);
        }

        sg.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xff24252b : 0xff1e1f24), 0.0f, top,
                                                  juce::Colour (0xff111216), 0.0f, top + h, false));
        sg.fillRoundedRectangle (x, top, w, h, 7.0f);

        sg.setColour (juce::Colour (0x12ffffff));
        // Inset by half a unit so that the 1 unit stroke stays inside the body; the jmax calls
        // keep a tiny button from giving a negative size.
        sg.drawRoundedRectangle (x + 0.5f, top + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 7.0f, 1.0f);

        // A wide, faint bar acts as the glow under the thin, opaque one, so their order matters.
        if (accent)
        {
            sg.setColour (themeColour (0.2f, 0.35f));
            sg.fillRoundedRectangle (c.x - 19.0f, c.y - 3.0f, 38.0f, 6.0f, 3.0f);
            sg.setColour (themeColour (0.2f, 1.0f));
            sg.fillRect (c.x - 17.0f, c.y - 1.0f, 34.0f, 2.2f);
        }

        if (labelInPicture)
            drawLabel (sg);

        // The caption stays put while the button is pressed.
        if (caption.isNotEmpty())
            drawText (sg, caption, c.x, y + h + 20.0f, assets->monoFont (9.5f, 3.0f), juce::Colour (active ? 0xffc9ccd5 : 0xff6c6f79), 1);
    });

    // The painter captured the frame's graphics, not sg, so it has to run out here. This also lets
    // an icon change its own state, such as play to pause, without that state being in the key.
    if (icon)
        paintClipped (g, { x, top, w, h }, [&] { icon (c, active); });
    if (! labelInPicture)
        drawLabel (g);
}

// Expects value in 0..1, which maps to a sweep of 270 degrees from lower left over the top to
// lower right. Ticks, arc and pointer each compute that sweep on their own, so a change of range
// must be made in all three.
void Content::drawKnob (juce::Graphics& g, int knobIndex, float value, const juce::String& title, const juce::String& valueText)
{
    const auto centre = knobCentre (knobIndex);
    const float cx = centre.x, cy = centre.y;
    const bool hovered = hoverId == ControlId::knobSens + knobIndex;

    // The whole knob changes only with its value, its hover and the theme.
    juce::uint32 valueBits = 0;
    // The exact bits go into the key, so even a change too small to show in valueText gives a new
    // picture; 0.5 becomes 3f000000.
    std::memcpy (&valueBits, &value, sizeof (valueBits));
    const auto key = juce::String::toHexString ((juce::int64) valueBits) + (hovered ? "h" : "-")
                     + juce::String (getTheme()) + title + "|" + valueText;
    sprites.draw (g, ControlId::knobSens + knobIndex, key, knobExtent (centre), [&] (juce::Graphics& kg) {
        // Scale ticks up to the value are lit; the long ones mark the quarters.
        juce::Path litTicks, darkTicks;
        for (int i = 0; i <= 24; ++i)
        {
            const float t = (float) i / 24.0f;
            // Steps of 11.25 degrees: t = 0 gives 0.75 pi, the lower left, and t = 0.5 gives 1.5
            // pi, straight up. At value 0.5 the ticks 0 to 12 are lit, and at 0 the first one
            // still is.
            const float a = 0.75f * pi + 1.5f * pi * t;
            const float outer = i % 6 == 0 ? 52.0f : 49.0f;
            (value >= t ? litTicks : darkTicks).addLineSegment ({ onCircle (centre, 46.0f, a), onCircle (centre, outer, a) }, 1.0f);
        }
        kg.setColour (themeColour (0.0f, 0.55f));
        kg.fillPath (litTicks);
        kg.setColour (juce::Colour (0x1fffffff));
        kg.fillPath (darkTicks);

        juce::Path track;
        track.addCentredArc (cx, cy, 39.0f, 39.0f, 0.0f, -0.75f * pi, 0.75f * pi, true);
        kg.setColour (juce::Colour (0x0fffffff));
        kg.strokePath (track, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        juce::Path arc;
        // The floor of 0.001 keeps the arc from having no length at value 0, so the round caps
        // still mark its start. At 0.5 the end angle is 0, the top, in line with the pointer.
        arc.addCentredArc (cx, cy, 39.0f, 39.0f, 0.0f, -0.75f * pi, 1.5f * pi * juce::jmax (value, 0.001f) - 0.75f * pi, true);
        kg.setGradientFill (themeGradient (cx - 30.0f, cx + 30.0f));
        // Both strokes share the gradient set above; only the opacity changes between the wide
        // glow and the thin line over it.
        kg.setOpacity (0.25f);
        kg.strokePath (arc, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        kg.setOpacity (1.0f);
        kg.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The radial gradient has the same centre and the same radius of 44 as the ellipse below,
        // so the shadow reaches full transparency exactly at the ellipse's edge and shows no rim.
        kg.setGradientFill (juce::ColourGradient (juce::Colour (0xb3000000), cx + 6.0f, cy + 9.0f,
                                                  juce::Colour (0x00000000), cx + 6.0f + 44.0f, cy + 9.0f, true));
        kg.fillEllipse (cx - 38.0f, cy - 35.0f, 88.0f, 88.0f);

        // The gradient's centre lies up and to the left of the knob's, which makes the body look
        // lit from there. It covers the inner part of the shadow, so it must be drawn after it.
        kg.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xff34353b : 0xff2b2c31), cx - 10.0f, cy - 12.0f,
                                                  juce::Colour (0xff0b0b0d), cx - 10.0f + 39.0f, cy - 12.0f, true));
        kg.fillEllipse (cx - 30.0f, cy - 30.0f, 60.0f, 60.0f);

        juce::ColourGradient rim (juce::Colour (0x8cffffff), cx - 30.0f, cy - 30.0f, juce::Colour (0x40ffffff), cx + 30.0f, cy + 30.0f, false);
        // The near-transparent stop just before the middle leaves the rim bright at the upper
        // left, almost gone across the middle and faintly lit again at the lower right.
        rim.addColour (0.45, juce::Colour (0x0dffffff));
        kg.setGradientFill (rim);
        kg.drawEllipse (cx - 29.5f, cy - 29.5f, 59.0f, 59.0f, 1.6f);

        // The pointer points the way of the tick at the value.
        const float p = 1.5f * pi * value - 1.25f * pi;
        kg.setColour (juce::Colour (0xfff1f2f6));
        // p is the tick angle less a full turn: at 0.5 it is -0.5 pi where the tick has 1.5 pi,
        // both straight up.
        kg.drawLine ({ onCircle (centre, 6.0f, p), onCircle (centre, 23.0f, p) }, 2.6f);

        drawText (kg, title, cx, cy + 60.0f, assets->monoFont (9.5f, 3.0f), juce::Colour (0xff8b8e98), 1);
        drawText (kg, valueText, cx, cy + 74.0f, assets->monoFont (10.0f, 1.0f), themeColour (0.0f, 0.95f), 1);
    });
}

void Content::paintControls (juce::Graphics& g)
{
    // A repaint of a few areas (an idle frame repaints only the MIDI card's pulse) draws only
    // the controls that reach them. Each is tested with the area its picture may ink, widened
    // by the pixel its picture keeps around that area at the smallest scales.
    const auto reaches = [&] (juce::Rectangle<float> drawn) { return paintEveryLayer || clipReaches (g, drawn.expanded (4.0f)); };

    const auto* modeValue = processor.parameters.getRawParameterValue ("mode");
    // The fallback of -1 matches no button, so without the parameter no mode is shown as active.
    const int mode = modeValue != nullptr ? (int) modeValue->load() : -1;
    // Relies on the four mode ids being consecutive from modeMono, in the order of the parameter's
    // values. Empty label and icon make drawButton mark the active one with its bar.
    for (int i = 0; i < 4; ++i)
        if (reaches (buttonExtent (controlBounds (ControlId::modeMono + i))))
            drawButton (g, ControlId::modeMono + i, mode == i, modeLabels[i], {}, {});

    for (int i = 0; i < 4; ++i)
    {
        // Tested before readKnob, so a knob outside the clip costs neither the reading nor its
        // texts.
        if (! reaches (knobExtent (knobCentre (i))))
            continue;
        const auto reading = readKnob (processor.parameters, i);
        drawKnob (g, i, reading.value, knobTitle (i), reading.text);
    }

    if (reaches (cleanExtent))
        paintCleanSwitch (g);
    if (reaches (decodeExtent (controlBounds (ControlId::decode))))
        paintDecodeButton (g);
    if (reaches (midiCardExtent (controlBounds (ControlId::midiCard))))
        paintMidiCard (g);
}

void Content::paintCleanSwitch (juce::Graphics& g)
{
    // A missing parameter reads as off. Unlike the buttons, the switch has fixed coordinates, so
    // moving it means changing them together with cleanExtent, which serves both the clip test and
    // the picture's area.
    const auto* cleanValue = processor.parameters.getRawParameterValue ("clean");
    const bool on = cleanValue != nullptr && cleanValue->load() > 0.5f;
    const bool hovered = hoverId == ControlId::clean;
    const auto key = juce::String (on ? "on" : "off") + (hovered ? "h" : "-") + juce::String (getTheme());
    sprites.draw (g, ControlId::clean, key, cleanExtent, [&] (juce::Graphics& sg) {
        sg.setColour (on ? themeColour (0.0f, 0.16f) : juce::Colour (0x0affffff));
        // The corner radius of 15 is half the height, which gives fully round ends; the dot below
        // is centred on the same middle line, y = 289.
        sg.fillRoundedRectangle (1442.0f, 274.0f, 110.0f, 30.0f, 15.0f);
        if (on)
            sg.setColour (themeColour (0.0f, hovered ? 1.0f : 0.8f));
        else
            sg.setColour (juce::Colour (hovered ? 0x66ffffff : 0x33ffffff));
        sg.drawRoundedRectangle (1442.5f, 274.5f, 109.0f, 29.0f, 15.0f, 1.2f);
        sg.setColour (on ? themeColour (0.0f, 1.0f) : juce::Colour (0x55ffffff));
        sg.fillEllipse (1454.0f, 285.0f, 8.0f, 8.0f);
        drawText (sg, "LIMPIAR", 1470.0f, 293.0f, assets->monoFont (10.0f, 2.5f), juce::Colour (on ? 0xffe9ebf1 : 0xff8b8e98), 0);
    });
}

} // namespace mgui
