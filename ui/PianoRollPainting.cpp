#include "ui/Content.h"

#include "processor/MelograProcessor.h"
#include "ui/PaintGeometry.h"
#include "ui/PitchAxis.h"
#include "ui/TimeAxis.h"

#include <cmath>

namespace mgui
{

namespace
{
bool isBlackKey (int pitchClass)
{
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// The theme-gradient position of a pitch: low rows take the theme's first colour.
float rowColourPosition (int pitch, int pitchLow, int pitchHigh)
{
    const int rows = pitchHigh - pitchLow;
    return rows > 0 ? (float) (pitch - pitchLow) / (float) rows : 0.0f;
}

// JUCE 7's software renderer sizes the edge table of a filled path to the whole clip, so a
// small shape under a large clip costs as much as a large one. Shapes are therefore filled
// under a clip of their own bounds (one unit wider, so that no edge pixel is lost).
class ShapeClip
{
public:
    ShapeClip (juce::Graphics& graphics, juce::Rectangle<float> bounds) : g (graphics)
    {
        g.saveState();
        g.reduceClipRegion (bounds.getSmallestIntegerContainer().expanded (1));
    }
    ~ShapeClip() { g.restoreState(); }

private:
    juce::Graphics& g;
    JUCE_DECLARE_NON_COPYABLE (ShapeClip)
};

constexpr float velocityBase = 778.0f;
constexpr float velocityRange = 38.0f;
} // namespace

//==============================================================================
void Content::paintPianoRoll (juce::Graphics& g)
{
    const int low = pitchLow;
    const int high = pitchHigh;
    const float h = rowHeight (low, high);

    // 1, 2. Keyboard and rows.
    g.setColour (juce::Colour (0xffd9dbe1));
    g.fillRect (60.0f, rollTop, 36.0f, rollHeight);

    const bool labelled = h >= 7.0f;
    const auto labelFont = assets->monoFont (7.5f, 0.0f);
    for (int p = low; p < high; ++p)
    {
        const float y = rowTop (p, low, h);
        const int c = ((p % 12) + 12) % 12;
        juce::Colour row;
        if (isBlackKey (c))
        {
            g.setColour (juce::Colour (0xff0b0b0d));
            g.fillRect (60.0f, y + 0.5f, 22.0f, h - 1.0f);
            row = juce::Colour (0x03ffffff);
        }
        else
        {
            if (c == 4 || c == 11)
            {
                g.setColour (juce::Colour (0x59000000));
                g.fillRect (60.0f, y, 36.0f, 1.0f);
            }
            row = juce::Colour (0x07ffffff);
        }
        g.setColour (row);
        g.fillRect (timeAxisLeft, y, timeAxisWidth, h);

        if (c == 0)
        {
            g.setColour (juce::Colour (0x73000000));
            g.fillRect (60.0f, y + h - 1.0f, 36.0f, 1.0f);
            if (labelled)
                drawText (g, "C" + juce::String (p / 12 - 1), 94.0f, y + h - 2.0f, labelFont, juce::Colour (0xff55585f), 2);
            g.setColour (juce::Colour (0x12ffffff));
            g.fillRect (timeAxisLeft, y + h, timeAxisWidth, 1.0f);
        }
    }

    // 3. The beat grid, while a sample is loaded.
    if (processor.audioNumSamples.load() > 0 && viewLength > 0.0)
    {
        const double bpm = processor.getEffectiveBpm();
        const double s = 60.0 / bpm * 0.25;
        if (s > 0.0 && std::isfinite (s))
        {
            const int m = gridStep (sixteenthWidth (bpm, viewLength));
            // Only the multiples of m are drawn, so the walk starts at the first of them.
            auto j = (juce::int64) std::floor (viewStart / s);
            j += (m - j % m) % m;
            for (; viewLength + viewStart >= (double) j * s; j += m)
            {
                const float x = timeToX ((double) j * s, viewStart, viewLength);
                if (x < timeAxisLeft)
                    continue;
                g.setColour (juce::Colour (j % 16 == 0 ? 0x24ffffffu : j % 4 == 0 ? 0x0fffffffu : 0x06ffffffu));
                g.fillRect (x, rollTop, 1.0f, rollHeight);
            }
        }
    }

    // 4. Nothing to show before a result.
    if (revealClock < 0.0)
        return;

    // 5, 6. The notes, clipped to the roll and the velocity band under it.
    const auto& shown = revealDone ? (notesMoved ? dragNotes : notes) : revealNotes;
    const bool playing = processor.playing.load();
    const double position = processor.playPosition.load();
    const float noteH = h - 1.5f;
    const float bodyCorner = juce::jmin (0.4f * noteH, 3.0f);

    g.saveState();
    g.reduceClipRegion (juce::Rectangle<int> (100, 352, 1140, 438));
    for (int j = 0; j < (int) shown.size(); ++j)
    {
        const auto& note = shown[(size_t) j];

        float appear = 1.0f;
        bool selected = false;
        if (revealDone)
        {
            selected = selection.count (j) > 0;
        }
        else
        {
            const float r = j < (int) revealTimes.size() ? revealTimes[(size_t) j] : -1.0f;
            if (r < 0.0f)
                continue;
            appear = noteAppearance (revealClock, r);
        }

        if (note.pitch < low || note.pitch >= high)
            continue;
        const float xs = timeToX (note.start, viewStart, viewLength);
        const float xe = timeToX (note.end, viewStart, viewLength);
        if (xe < timeAxisLeft || xs > timeAxisLeft + timeAxisWidth)
            continue;

        const float width = grownNoteWidth (appear, xs, xe);
        const float top = rowTop (note.pitch, low, h);
        const float bx = xs + 1.0f;
        const float by = top + 0.7f;
        const float t = rowColourPosition (note.pitch, low, high);
        const bool sounding = playing && position >= note.start && position < note.end;

        // Glow: wider and stronger while sounding, brighter while the note grows.
        const float glowAlpha = sounding ? 0.45f : (appear < 1.0f ? 0.4f : 0.16f);
        const float margin = sounding ? 4.0f : 2.5f;
        const juce::Rectangle<float> glow (bx - margin, by - margin, juce::jmax (width + 2.0f * margin, 0.0f),
                                           juce::jmax (noteH + 2.0f * margin, 0.0f));
        {
            // Everything but the velocity bar lies inside the glow.
            const ShapeClip shapeClip (g, glow);

            g.setColour (themeColour (t, glowAlpha));
            g.fillRoundedRectangle (glow, 4.0f);

            if (width > 0.0f)
            {
                // Body: louder notes are more opaque, and every note fades towards its end.
                if (sounding)
                    g.setColour (juce::Colours::white);
                else
                    g.setGradientFill (juce::ColourGradient (themeColour (t, 0.55f + 0.45f * note.velocity), bx, 0.0f,
                                                             themeColour (t, 0.35f + 0.35f * note.velocity), bx + width, 0.0f, false));
                g.fillRoundedRectangle (bx, by, width, noteH, bodyCorner);
            }

            g.setColour (juce::Colour (0x8cffffff));
            g.fillRect (xs + 2.0f, top + 1.2f, juce::jmax (width - 3.0f, 0.0f), 1.0f);

            if (appear < 1.0f && width > 0.0f)
            {
                g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 1.0f - appear));
                g.fillRoundedRectangle (bx, by, width, noteH, 3.0f);
            }

            if (selected)
            {
                g.setColour (juce::Colours::white);
                g.drawRoundedRectangle (bx - 1.5f, by - 1.5f, juce::jmax (width + 3.0f, 0.0f), juce::jmax (noteH + 3.0f, 0.0f), 4.0f, 1.6f);
            }
        }

        const float bar = velocityRange * note.velocity;
        g.setColour (themeColour (t, 0.75f * appear));
        g.fillRect (bx, velocityBase - bar, 3.0f, bar);
    }
    g.restoreState();

    // 8. The rubber band, unclipped.
    if (lassoActive)
    {
        const auto band = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (lassoStart.x, lassoEnd.x), juce::jmin (lassoStart.y, lassoEnd.y),
                                                                     juce::jmax (lassoStart.x, lassoEnd.x), juce::jmax (lassoStart.y, lassoEnd.y));
        g.setColour (themeColour (0.5f, 0.12f));
        g.fillRect (band);
        g.setColour (themeColour (0.5f, 0.8f));
        g.drawRect (band, 1.0f);
    }
}

float Content::sweepX() const
{
    return sweepPosition (revealClock, revealDone, revealProgress);
}

//==============================================================================
void Content::paintSweep (juce::Graphics& g)
{
    if (revealClock < 0.0 || revealDone || ! (revealProgress > 0.0f && revealProgress < 1.0f))
        return;

    const float sx = sweepX();
    g.setGradientFill (juce::ColourGradient (themeColour (0.0f, 0.0f), sx - 60.0f, 0.0f, themeColour (0.0f, 0.22f), sx + 4.0f, 0.0f, false));
    g.fillRect (sx - 60.0f, 140.0f, 64.0f, 660.0f);
    g.setColour (themeColour (0.0f, 0.35f));
    g.fillRect (sx - 4.0f, 140.0f, 10.0f, 660.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (sx - 1.0f, 140.0f, 2.4f, 660.0f);
}

void Content::paintParticles (juce::Graphics& g)
{
    const float h = rowHeight (pitchLow, pitchHigh);
    for (const auto& particle : particles)
    {
        if (particle.noteIndex < 0 || particle.noteIndex >= (int) revealNotes.size())
            continue;
        const auto& note = revealNotes[(size_t) particle.noteIndex];

        const float tx = timeToX (note.start, viewStart, viewLength) + 2.0f;
        const float ty = rowTop (note.pitch, pitchLow, h) + h / 2.0f;
        const auto at = particlePosition (particle.age, particle.x, particle.y, tx, ty);
        const float fade = particleFade (particle.age);
        const float a = juce::jmin (particle.age, 1.0f);
        const float t = rowColourPosition (note.pitch, pitchLow, pitchHigh);

        // The halo bounds the core and the tail too.
        const ShapeClip shapeClip (g, juce::Rectangle<float> (at.x - 6.0f, at.y - 14.0f * (1.0f - a) - 1.0f, 12.0f, 12.0f + 14.0f * (1.0f - a) + 1.0f));
        g.setColour (themeColour (t, 0.35f * fade));
        g.fillEllipse (at.x - 6.0f, at.y - 6.0f, 12.0f, 12.0f);
        g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, fade));
        g.fillEllipse (at.x - 2.4f, at.y - 2.4f, 4.8f, 4.8f);
        g.setColour (themeColour (t, 0.5f * fade));
        g.drawLine (at.x, at.y, at.x, at.y - 14.0f * (1.0f - a), 1.0f);
    }
}

void Content::paintPlayhead (juce::Graphics& g)
{
    if (processor.audioNumSamples.load() <= 0)
        return;
    const bool playing = processor.playing.load();
    const double position = processor.playPosition.load();
    if (! playing && ! (position > 0.0))
        return;

    const float x = timeToX (position, viewStart, viewLength);
    if (! (x >= timeAxisLeft && x <= timeAxisLeft + timeAxisWidth))
        return;

    g.setColour (juce::Colour (0x40ffffff));
    g.fillRect (x - 2.0f, 140.0f, 5.6f, 660.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (x, 140.0f, 1.6f, 660.0f);

    juce::Path head;
    head.addTriangle (x - 6.0f, 140.0f, x + 7.6f, 140.0f, x + 0.8f, 150.0f);
    const ShapeClip shapeClip (g, head.getBounds());
    g.fillPath (head);
}

} // namespace mgui
