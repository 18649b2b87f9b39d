#include "ui/Content.h"

#include "processor/MelograProcessor.h"
#include "ui/ClipTest.h"
#include "ui/PaintGeometry.h"
#include "ui/RollPainting.h"
#include "ui/TimeAxis.h"

#include <cmath>

namespace mgui
{

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// The background's small captions, all left-aligned in the mono font.
struct BackgroundLabel
{
    const char* text;
    float height;
    float tracking;
    float x;
    float baseline;
    juce::uint32 colour;
};

constexpr BackgroundLabel backgroundLabels[] = {
    { "FUENTE", 8.5f, 3.0f, 594.0f, 44.0f, 0xff5d606a },
    { "BPM", 8.5f, 3.0f, 862.0f, 44.0f, 0xff5d606a },
    { "TONALIDAD", 8.5f, 2.0f, 935.0f, 44.0f, 0xff5d606a },
    { "SAMPLE  A  MIDI", 9.5f, 4.5f, 140.0f, 104.0f, 0xff5f626c },
    { "MODO DE DETECCI\xc3\x93N", 9.0f, 3.0f, 1290.0f, 158.0f, 0xff6c6f79 },
    { "AJUSTES", 9.0f, 3.0f, 1290.0f, 290.0f, 0xff6c6f79 },
    { "ESCUCHAR", 9.0f, 3.0f, 300.0f, 866.0f, 0xff6c6f79 },
    { "ZOOM", 9.0f, 3.0f, 612.0f, 866.0f, 0xff6c6f79 },
    { "TEMA", 9.0f, 3.0f, 764.0f, 866.0f, 0xff6c6f79 },
    { "ESTADO", 8.5f, 3.0f, 950.0f, 892.0f, 0xff5d606a },
    { "AUDIO", 8.5f, 1.5f, 62.0f, 226.0f, 0xff6c6f79 },
    { "MIDI", 8.5f, 1.5f, 62.0f, 348.0f, 0xff6c6f79 },
    { "VEL", 8.5f, 2.0f, 64.0f, 774.0f, 0xff55585f },
};

const char* const emptyStateText = "ARRASTRA UN SAMPLE DE MELOD\xc3\x8d"
                                   "A AQU\xc3\x8d  \xc2\xb7  O PULSA ABRIR";
const char* const dropText = "SUELTA EL SAMPLE AQU\xc3\x8d";

constexpr float waveformCentreY = 222.0f;

// The areas the layers of a frame can draw into, with room for their glows and texts.
const juce::Rectangle<float> headerLayer { 0.0f, 0.0f, 1600.0f, 126.0f };
const juce::Rectangle<float> barNumberLayer { 95.0f, 134.0f, 1505.0f, 24.0f };
const juce::Rectangle<float> waveformLayer { 56.0f, 156.0f, 1189.0f, 132.0f };
// The chips of the last bars may reach beyond the strip's right end.
const juce::Rectangle<float> chordStripLayer { 0.0f, 290.0f, 1600.0f, 54.0f };
// The roll's keyboard, rows and labels, its notes and the velocity band under them.
const juce::Rectangle<float> pianoRollLayer { 56.0f, 346.0f, 1189.0f, 448.0f };
// The sweep (whose glow starts 60 units left of it), the particles, the playhead, the flash
// and the drop highlight stand over the main panel.
const juce::Rectangle<float> panelLayer { 36.0f, 126.0f, 1220.0f, 692.0f };
const juce::Rectangle<float> controlsLayer { 1270.0f, 150.0f, 300.0f, 670.0f };
const juce::Rectangle<float> transportLayer { 0.0f, 840.0f, 1600.0f, 160.0f };
} // namespace

//==============================================================================
void Content::paint (juce::Graphics& g)
{
    // 1. The static background, rendered once at the physical resolution. During an
    // interactive resize the old image is stretched instead of being rendered at every step.
    auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale > 0.0f) || ! std::isfinite (scale))
        scale = 1.0f;
    const bool stale = backgroundCache.isNull() || std::abs (scale - backgroundScale) > 0.01f;
    if (stale && (backgroundCache.isNull() || ! backgroundHeld))
    {
        backgroundScale = scale;
        backgroundCache = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt (1600.0f * scale)),
                                       juce::jmax (1, juce::roundToInt (1000.0f * scale)), true, juce::NativeImageType());
        juce::Graphics background (backgroundCache);
        background.addTransform (juce::AffineTransform::scale (scale));
        renderBackground (background);
        rollBaseCache = {};
    }

    // With the software renderer the roll's keyboard, rows and grid come with the background
    // from one image, redrawn only when the pitch window, the view or the tempo change: filling
    // the rows is as costly as drawing the whole background. (They share no pixel with the
    // layers drawn before the roll.)
    const bool software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
    const double bpm = processor.getEffectiveBpm();
    if (software)
    {
        const RollBaseKey key { backgroundScale, pitchLow, pitchHigh, viewStart, viewLength, bpm, processor.audioNumSamples.load() > 0 };
        if (rollBaseCache.isNull() || key != rollBaseKey)
        {
            // The image is reused while its size holds: a scroll or a zoom redraws it often.
            if (rollBaseCache.getBounds() != backgroundCache.getBounds())
                rollBaseCache = juce::Image (juce::Image::RGB, backgroundCache.getWidth(), backgroundCache.getHeight(), false,
                                             juce::NativeImageType());
            juce::Graphics base (rollBaseCache);
            base.drawImageAt (backgroundCache, 0, 0);
            base.addTransform (juce::AffineTransform::scale (backgroundScale));
            paintRollBase (base, *this, bpm);
            rollBaseKey = key;
        }
        g.drawImageTransformed (rollBaseCache, juce::AffineTransform::scale (1.0f / backgroundScale));
        rollBaseDrawn = true;
    }
    else
    {
        rollBaseCache = {};
        g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / backgroundScale));
    }

    const auto reaches = [&] (juce::Rectangle<float> area) { return paintEveryLayer || clipReaches (g, area); };

    // 2. (The controls' pictures are stretched like the background during a resize, also in
    // a frame that leaves the header out.)
    sprites.setHeld (backgroundHeld);
    if (reaches (headerLayer))
        paintHeader (g);

    // 3. The peaks stay alive through this paint even if a new sample replaces them; the
    // previous copy is released outside the lock.
    {
        std::shared_ptr<std::vector<float>> peaks;
        {
            const juce::SpinLock::ScopedLockType hold (processor.dataLock);
            peaks = processor.waveform;
        }
        waveformPeaks = std::move (peaks);
    }

    // 4. Bar numbers.
    if (processor.audioNumSamples.load() > 0 && reaches (barNumberLayer))
    {
        const double bar = 240.0 / bpm;
        if (bar > 0.0 && std::isfinite (bar) && viewLength > 0.0)
        {
            const int every = barLabelStep (bar, viewLength);
            const auto font = assets->monoFont (10.0f, 0.0f);
            const juce::Colour colour (0xff7a7d86);
            for (int e = (int) std::floor (viewStart / bar); viewStart + viewLength + 1e-6 >= e * bar; ++e)
            {
                const float x = timeToX (e * bar, viewStart, viewLength);
                if (x >= 99.0f && e % every == 0)
                    drawText (g, juce::String (e + 1), x + 4.0f, 150.0f, font, colour, 0);
            }
        }
    }

    // 5. The waveform, coloured in the theme up to the reveal sweep and grey beyond it.
    if (reaches (waveformLayer))
    {
        if (waveformPeaks != nullptr && ! waveformPeaks->empty())
        {
            const auto& peaks = *waveformPeaks;
            const float sx = sweepX();
            const juce::Colour unswept (0x4da0a5b2);

            g.saveState();
            g.reduceClipRegion (waveformArea.toNearestInt());
            for (int o = 0; o < 1140; o += 2)
            {
                const float x = 100.0f + (float) o;
                const int i0 = peakIndexAt (xToTime (x, viewStart, viewLength));
                const int i1 = peakIndexAt (xToTime (x + 2.0f, viewStart, viewLength));
                const float peak = columnPeak (peaks, i0, i1);
                if (! (peak > 0.0f))
                    continue;
                g.setColour (sx >= x ? themeColour ((float) o / 1140.0f, 0.85f) : unswept);
                const float h = 120.0f * peak * 0.46f;
                g.fillRect (x, waveformCentreY - h, 1.4f, 2.0f * h + 1.0f);
            }
            g.restoreState();
            g.setColour (juce::Colour (0x0dffffff));
            g.fillRect (100.0f, waveformCentreY, 1140.0f, 1.0f);
        }
        else
        {
            drawText (g, utf8 (emptyStateText), 670.0f, 226.0f, assets->monoFont (11.0f, 3.0f), juce::Colour (0xff4d5058), 1);
        }
    }

    // 6, 7. The rubber band is drawn with the roll, unclipped.
    if (reaches (chordStripLayer))
    {
        stripBoxDrawn = true;
        paintChordStrip (g);
        stripBoxDrawn = false;
    }
    if (lassoActive || reaches (pianoRollLayer))
        paintPianoRoll (g);
    rollBaseDrawn = false;
    const bool panelReached = reaches (panelLayer);
    if (panelReached)
    {
        paintSweep (g);
        paintParticles (g);
    }

    // 8. The wash over the main panel when a reveal ends.
    if (flash > 0.0f && panelReached)
    {
        g.setGradientFill (themeGradient (56.0f, 1245.0f));
        g.setOpacity (flash * 0.35f);
        g.fillRect (mainPanelArea);
        g.setOpacity (1.0f);
    }

    // 9.
    if (panelReached)
        paintPlayhead (g);
    if (reaches (controlsLayer))
        paintControls (g);
    if (reaches (transportLayer))
        paintTransportBar (g);

    // 10. A file dragged over the editor.
    if (fileDragOver && panelReached)
    {
        g.setColour (themeColour (0.5f, 0.12f));
        g.fillRect (mainPanelArea);
        g.setColour (themeColour (0.5f, 0.9f));
        g.drawRect (mainPanelArea.reduced (2.0f), 2.0f);
        drawText (g, utf8 (dropText), 650.5f, 472.0f, assets->mediumFont (26.0f, 8.0f), juce::Colour (0xffe9ebf1), 1);
    }

    // 11. The chip that follows the pointer while the MIDI file is dragged out, above all.
    if (midiDragActive)
    {
        const juce::Rectangle<float> chip (midiDragPos.x - 70.0f, midiDragPos.y - 26.0f, 140.0f, 52.0f);
        g.setColour (juce::Colour (0xf016171b));
        g.fillRoundedRectangle (chip, 8.0f);
        g.setColour (themeColour (0.3f, 0.8f));
        g.drawRoundedRectangle (chip, 8.0f, 1.5f);
        drawText (g, "MIDI", midiDragPos.x, midiDragPos.y + 5.0f, assets->mediumFont (14.0f, 3.0f), juce::Colour (0xffe9ebf1), 1);
    }
}

//==============================================================================
void Content::renderBackground (juce::Graphics& g)
{
    // 1. Base gradient, top to bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1b1f), 0.0f, 0.0f, juce::Colour (0xff111215), 0.0f, 1000.0f, false));
    g.fillAll();

    // 2. Scan lines, alternately darker and lighter.
    for (int y = 0; y < 1000; y += 3)
    {
        g.setColour (juce::Colour ((y / 3) % 2 == 0 ? 0x09000000u : 0x09ffffffu));
        g.fillRect (0, y, 1600, 1);
    }

    // 3. Vignette.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), 800.0f, 450.0f, juce::Colour (0x73000000), 1600.0f, 1000.0f, true));
    g.fillAll();

    // 4. The rules under the header and above the transport bar.
    for (float y : { 118.0f, 826.0f })
    {
        g.setColour (juce::Colour (0x09ffffff));
        g.fillRect (40.0f, y, 1520.0f, 1.0f);
        g.setColour (juce::Colour (0x80000000));
        g.fillRect (40.0f, y - 1.0f, 1520.0f, 1.0f);
    }

    // 5. Panels.
    drawPanel (g, { 578.0f, 26.0f, 520.0f, 72.0f }, 5.0f);
    drawPanel (g, mainPanelArea, 6.0f);
    drawPanel (g, { 934.0f, 874.0f, 296.0f, 60.0f }, 5.0f);

    // 6. Captions.
    for (const auto& label : backgroundLabels)
        drawText (g, utf8 (label.text), label.x, label.baseline, assets->monoFont (label.height, label.tracking),
                  juce::Colour (label.colour), 0);

    // 7. Logos, stretched to rectangles of their own aspect ratio.
    if (const auto& maker = assets->makerLogo; maker.isValid())
    {
        const float h = 190.0f * (float) maker.getHeight() / (float) maker.getWidth();
        g.drawImage (maker, { 1340.0f, 872.0f, 190.0f, h });
    }
    if (const auto& studio = assets->studioLogo; studio.isValid())
    {
        const float h = 196.0f * (float) studio.getHeight() / (float) studio.getWidth();
        g.drawImage (studio, { 1286.0f, 62.0f - h / 2.0f, 196.0f, h });
    }

    // 8. Resize grip.
    g.setColour (juce::Colour (0x1fffffff));
    for (float o : { 0.0f, 5.0f, 10.0f, 15.0f })
        g.drawLine (1594.0f - o, 996.0f, 1596.0f, 994.0f - o, 1.0f);

    // 9. The chord strip's box, over all of the above as the strip's painter would draw it:
    // its fill never changes, and no layer drawn before the strip reaches it.
    fillChordStripBox (g);
}

//==============================================================================
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    g.setColour (juce::Colour (0xff08090b));
    g.fillRoundedRectangle (area, cornerRadius);

    // The top 18 units darken towards the panel's top edge.
    g.saveState();
    g.reduceClipRegion (juce::Rectangle<int> (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                              juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight())));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xcc000000), 0.0f, area.getY(), juce::Colour (0x00000000), 0.0f,
                                             area.getY() + 18.0f, false));
    g.fillRect (area.getX(), area.getY(), area.getWidth(), 18.0f);
    g.restoreState();

    g.setColour (juce::Colour (0x0fffffff));
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                              juce::jmax (area.getHeight() - 1.0f, 0.0f) },
                            cornerRadius, 1.0f);
}

} // namespace mgui
