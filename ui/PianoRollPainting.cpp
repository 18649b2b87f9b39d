#include "ui/Content.h"

#include "processor/MelograProcessor.h"
#include "ui/PaintGeometry.h"
#include "ui/PitchAxis.h"
#include "ui/RollPainting.h"
#include "ui/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// A row's theme colour, themeColour (t, 1), at another opacity: what themeColour (t, alpha)
// gives, without looking the theme up again for every note.
juce::Colour withThemeAlpha (juce::Colour rowColour, float alpha)
{
    return rowColour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) rowColour.getAlpha() * alpha)));
}

// What one frame draws of one note, gathered before the drawing.
struct NoteDraw
{
    int index = 0; // in the shown list
    int pitch = 0;
    float xs = 0.0f; // x of the start
    float width = 0.0f;
    float appear = 1.0f;
    float velocity = 0.0f;
    bool sounding = false;
    bool selected = false;
};

// Buffers the roll's painter reuses from frame to frame, one set per painting thread.
struct NoteScratch
{
    std::vector<NoteDraw> draws;
    std::vector<NoteDraw> row;
    std::vector<juce::Colour> rowColours;
    juce::Path path;
    juce::Image strip;
};

NoteScratch& noteScratch()
{
    static thread_local NoteScratch scratch;
    return scratch;
}

// The bodies of a row filled as one shape whose colour comes from a one-pixel strip at the
// physical resolution: each note's span of the strip holds its own gradient (louder notes
// more opaque, every note fading towards its end), as a gradient fill per note would give it.
void fillBodiesThroughStrip (juce::Graphics& g, NoteScratch& scratch, const NoteDraw* row, size_t count, float by, float noteH,
                             float corner, juce::Colour rowColour, float scale)
{
    auto& path = scratch.path;
    path.clear();
    for (size_t k = 0; k < count; ++k)
        if (! row[k].sounding && row[k].width > 0.0f)
            path.addRoundedRectangle (row[k].xs + 1.0f, by, row[k].width, noteH, corner);
    if (path.isEmpty())
        return;

    const int stripWidth = (int) std::ceil ((timeAxisLeft + timeAxisWidth + 8.0f) * scale) + 2;
    if (scratch.strip.getWidth() < stripWidth)
        scratch.strip = juce::Image (juce::Image::ARGB, stripWidth, 1, true, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (scratch.strip, juce::Image::BitmapData::writeOnly);
        for (size_t k = 0; k < count; ++k)
        {
            const auto& d = row[k];
            if (d.sounding || d.width <= 0.0f)
                continue;
            const float bx = d.xs + 1.0f;
            const auto from = withThemeAlpha (rowColour, 0.55f + 0.45f * d.velocity);
            const auto to = withThemeAlpha (rowColour, 0.35f + 0.35f * d.velocity);
            const int first = juce::jmax (0, (int) std::floor (bx * scale));
            const int end = juce::jmin (stripWidth, (int) std::ceil ((bx + d.width) * scale) + 1);
            for (int i = first; i < end; ++i)
            {
                const float u = juce::jlimit (0.0f, 1.0f, (((float) i + 0.5f) / scale - bx) / d.width);
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (i, 0))->set (from.interpolatedWith (to, u).getPixelARGB());
            }
        }
    }
    g.setFillType (juce::FillType (scratch.strip, juce::AffineTransform::scale (1.0f / scale)));
    g.fillPath (path);
}

// One row's notes, in list order: glows, bodies, top highlights, reveal flashes and the
// selection outline. The notes of a row share their colours, so the resting glows, the
// bodies and the outlines of a row are each filled as one shape: a few large fills cost far
// less than many small ones.
void paintRow (juce::Graphics& g, const Content& c, NoteScratch& scratch, const NoteDraw* row, size_t count, float h,
               bool throughStrip, float scale)
{
    const int pitch = row[0].pitch;
    const float top = rowTop (pitch, c.pitchLow, h);
    const float by = top + 0.7f;
    const float noteH = h - 1.5f;
    const float corner = juce::jmin (0.4f * noteH, 3.0f);
    const auto rowColour = c.themeColour (rowColourPosition (pitch, c.pitchLow, c.pitchHigh), 1.0f);

    float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    for (size_t k = 0; k < count; ++k)
    {
        left = juce::jmin (left, row[k].xs + 1.0f - 4.0f);
        right = juce::jmax (right, row[k].xs + 1.0f + row[k].width + 4.0f);
    }
    const ShapeClip rowClip (g, { left, by - 4.0f, right - left, noteH + 8.0f });
    auto& path = scratch.path;

    // Glows: the resting ones as one shape; a sounding note's is wider and stronger, a
    // growing note's brighter.
    path.clear();
    for (size_t k = 0; k < count; ++k)
        if (! row[k].sounding && row[k].appear >= 1.0f)
            path.addRoundedRectangle (row[k].xs + 1.0f - 2.5f, by - 2.5f, juce::jmax (row[k].width + 5.0f, 0.0f), noteH + 5.0f, 4.0f);
    if (! path.isEmpty())
    {
        g.setColour (withThemeAlpha (rowColour, 0.16f));
        g.fillPath (path);
    }
    for (size_t k = 0; k < count; ++k)
    {
        const auto& d = row[k];
        if (! d.sounding && d.appear >= 1.0f)
            continue;
        const float margin = d.sounding ? 4.0f : 2.5f;
        g.setColour (withThemeAlpha (rowColour, d.sounding ? 0.45f : 0.4f));
        g.fillRoundedRectangle (d.xs + 1.0f - margin, by - margin, juce::jmax (d.width + 2.0f * margin, 0.0f), noteH + 2.0f * margin, 4.0f);
    }

    // Bodies.
    if (throughStrip)
    {
        fillBodiesThroughStrip (g, scratch, row, count, by, noteH, corner, rowColour, scale);
    }
    else
    {
        for (size_t k = 0; k < count; ++k)
        {
            const auto& d = row[k];
            if (d.sounding || d.width <= 0.0f)
                continue;
            const float bx = d.xs + 1.0f;
            g.setGradientFill (juce::ColourGradient (withThemeAlpha (rowColour, 0.55f + 0.45f * d.velocity), bx, 0.0f,
                                                     withThemeAlpha (rowColour, 0.35f + 0.35f * d.velocity), bx + d.width, 0.0f, false));
            g.fillRoundedRectangle (bx, by, d.width, noteH, corner);
        }
    }
    g.setColour (juce::Colours::white);
    for (size_t k = 0; k < count; ++k)
        if (row[k].sounding && row[k].width > 0.0f)
            g.fillRoundedRectangle (row[k].xs + 1.0f, by, row[k].width, noteH, corner);

    g.setColour (juce::Colour (0x8cffffff));
    for (size_t k = 0; k < count; ++k)
        g.fillRect (row[k].xs + 2.0f, top + 1.2f, juce::jmax (row[k].width - 3.0f, 0.0f), 1.0f);

    // A note just reached by the reveal flashes white, fading as it grows.
    for (size_t k = 0; k < count; ++k)
    {
        const auto& d = row[k];
        if (d.appear < 1.0f && d.width > 0.0f)
        {
            g.setColour (juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 1.0f - d.appear));
            g.fillRoundedRectangle (d.xs + 1.0f, by, d.width, noteH, 3.0f);
        }
    }

    path.clear();
    for (size_t k = 0; k < count; ++k)
        if (row[k].selected)
            path.addRoundedRectangle (row[k].xs + 1.0f - 1.5f, by - 1.5f, juce::jmax (row[k].width + 3.0f, 0.0f), noteH + 3.0f, 4.0f);
    if (! path.isEmpty())
    {
        g.setColour (juce::Colours::white);
        g.strokePath (path, juce::PathStrokeType (1.6f));
    }
}

// The shown notes row by row, lowest pitch first; within a row in list order.
void paintNoteRows (juce::Graphics& g, const Content& c, NoteScratch& scratch, float h)
{
    auto& sorted = scratch.row;
    sorted = scratch.draws;
    std::sort (sorted.begin(), sorted.end(),
               [] (const NoteDraw& a, const NoteDraw& b) { return a.pitch != b.pitch ? a.pitch < b.pitch : a.index < b.index; });

    // The strip needs the software renderer's exact pixel grid; other renderers fill each
    // body with its own gradient.
    const bool software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool throughStrip = software && scale > 0.0f && scale < 16.0f;

    for (size_t first = 0; first < sorted.size();)
    {
        size_t last = first + 1;
        while (last < sorted.size() && sorted[last].pitch == sorted[first].pitch)
            ++last;
        paintRow (g, c, scratch, sorted.data() + first, last - first, h, throughStrip, scale);
        first = last;
    }
}
} // namespace

//==============================================================================
void paintRollBase (juce::Graphics& g, const Content& c, double bpm)
{
    const int low = c.pitchLow;
    const int high = c.pitchHigh;
    const float h = rowHeight (low, high);

    // 1, 2. Keyboard and rows.
    g.setColour (juce::Colour (0xffd9dbe1));
    g.fillRect (60.0f, rollTop, 36.0f, rollHeight);

    const bool labelled = h >= 7.0f;
    const auto labelFont = c.assets->monoFont (7.5f, 0.0f);
    for (int p = low; p < high; ++p)
    {
        const float y = rowTop (p, low, h);
        const int pc = ((p % 12) + 12) % 12;
        juce::Colour row;
        if (isBlackKey (pc))
        {
            g.setColour (juce::Colour (0xff0b0b0d));
            g.fillRect (60.0f, y + 0.5f, 22.0f, h - 1.0f);
            row = juce::Colour (0x03ffffff);
        }
        else
        {
            if (pc == 4 || pc == 11)
            {
                g.setColour (juce::Colour (0x59000000));
                g.fillRect (60.0f, y, 36.0f, 1.0f);
            }
            row = juce::Colour (0x07ffffff);
        }
        g.setColour (row);
        g.fillRect (timeAxisLeft, y, timeAxisWidth, h);

        if (pc == 0)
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
    const double viewStart = c.viewStart, viewLength = c.viewLength;
    if (c.processor.audioNumSamples.load() > 0 && viewLength > 0.0)
    {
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
                g.setColour (juce::Colour (j % 16 == 0 ? 0x24ffffffu : j % 4 == 0 ? 0x0fffffffu
                                                                                  : 0x06ffffffu));
                g.fillRect (x, rollTop, 1.0f, rollHeight);
            }
        }
    }
}

//==============================================================================
void Content::paintPianoRoll (juce::Graphics& g)
{
    const int low = pitchLow;
    const int high = pitchHigh;
    const float h = rowHeight (low, high);

    // 1 to 3, unless this frame took them from the cached base.
    if (! rollBaseDrawn)
        paintRollBase (g, *this, processor.getEffectiveBpm());

    // 4. Nothing to show before a result.
    if (revealClock < 0.0)
        return;

    // 5, 6. The notes, clipped to the roll and the velocity band under it.
    const auto& shown = revealDone ? (notesMoved ? dragNotes : notes) : revealNotes;
    const bool playing = processor.playing.load();
    const double position = processor.playPosition.load();

    auto& scratch = noteScratch();
    auto& draws = scratch.draws;
    draws.clear();
    for (int j = 0; j < (int) shown.size(); ++j)
    {
        const auto& note = shown[(size_t) j];

        NoteDraw d;
        d.index = j;
        if (revealDone)
        {
            d.selected = selection.count (j) > 0;
        }
        else
        {
            const float r = j < (int) revealTimes.size() ? revealTimes[(size_t) j] : -1.0f;
            if (r < 0.0f)
                continue; // not reached by the reveal yet
            d.appear = noteAppearance (revealClock, r);
        }

        if (note.pitch < low || note.pitch >= high)
            continue;
        d.xs = timeToX (note.start, viewStart, viewLength);
        const float xe = timeToX (note.end, viewStart, viewLength);
        if (xe < timeAxisLeft || d.xs > timeAxisLeft + timeAxisWidth)
            continue;

        d.pitch = note.pitch;
        d.velocity = note.velocity;
        d.width = grownNoteWidth (d.appear, d.xs, xe);
        d.sounding = playing && position >= note.start && position < note.end;
        draws.push_back (d);
    }

    g.saveState();
    g.reduceClipRegion (juce::Rectangle<int> (100, 352, 1140, 438));
    paintNoteRows (g, *this, scratch, h);

    // Velocity bars stand in one band below all rows, so they keep the list's order.
    auto& rowColours = scratch.rowColours;
    rowColours.clear();
    for (int p = low; p < high; ++p)
        rowColours.push_back (themeColour (rowColourPosition (p, low, high), 1.0f));
    for (const auto& d : draws)
    {
        const float bar = velocityRange * d.velocity;
        g.setColour (withThemeAlpha (rowColours[(size_t) (d.pitch - low)], 0.75f * d.appear));
        g.fillRect (d.xs + 1.0f, velocityBase - bar, 3.0f, bar);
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

        // The halo and the tail above it bound everything the particle draws.
        const float tailTop = at.y - 14.0f * (1.0f - a);
        const ShapeClip shapeClip (g, juce::Rectangle<float>::leftTopRightBottom (at.x - 6.0f, juce::jmin (at.y - 6.0f, tailTop - 1.0f),
                                                                                  at.x + 6.0f, at.y + 6.0f));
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
