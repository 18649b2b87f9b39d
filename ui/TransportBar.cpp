/*
 * Paints the transport strip from the processor's current state: playback, listen, zoom and theme
 * buttons, the status line and the output meter. Values that steer several drawing steps are read
 * once into locals, so one frame cannot mix two states. The theme names, status line and meter go
 * through the sprite cache, and each key must cover whatever can change its picture, or a stale
 * one stays on screen.
 */
#include "processor/MelograProcessor.h"
#include "ui/ButtonIcons.h"
#include "ui/ControlTexts.h"
#include "ui/Content.h"
#include "ui/Theme.h"

namespace mgui
{

void Content::paintTransportBar (juce::Graphics& g)
{
    const bool isPlaying = processor.playing.load();
    drawButton (g, ControlId::play, isPlaying, "PLAY", {}, playIcon (g, *this, isPlaying));
    drawButton (g, ControlId::stop, false, "STOP", {}, stopIcon (g));
    const bool isLooping = processor.looping.load();
    drawButton (g, ControlId::loop, isLooping, "LOOP", {}, loopIcon (g, *this, isLooping));

    // A value outside 0 to 2 lights none of the three buttons and draws no marker.
    const int m = processor.listenMode.load();
    static const char* const listenLabels[3] = { "AUDIO", "MIDI", "MEZCLA" };
    for (int i = 0; i < 3; ++i)
        drawButton (g, ControlId::listenAudio + i, m == i, {}, listenLabels[i], {});

    // The marker under the button of the current listen mode.
    if (m >= 0 && m <= 2)
    {
        const auto b = controlBounds (ControlId::listenAudio + m);
        const float cx = b.getCentreX();
        const juce::Rectangle<float> marker (cx - 16.0f, b.getBottom() - 11.0f, 32.0f, 6.0f);
        paintClipped (g, marker, [&] {
            g.setColour (themeColour (0.2f, 0.3f));
            g.fillRoundedRectangle (marker, 3.0f);
            g.setColour (themeColour (0.2f, 1.0f));
            g.fillRect (cx - 14.0f, b.getBottom() - 9.0f, 28.0f, 2.0f);
        });
    }

    drawButton (g, ControlId::zoomOut, false, {}, juce::String (juce::CharPointer_UTF8 ("–")), {});
    drawButton (g, ControlId::zoomIn, false, {}, "+", {});

    const int theme = getTheme();
    for (int i = 0; i < 3; ++i)
    {
        const bool current = theme == i;
        drawButton (g, ControlId::theme0 + i, current, {}, {}, themeSwatchIcon (g, themes[i], current));
    }
    // The theme index is the whole key, because the selected name is the one drawn in the lighter
    // colour.
    sprites.draw (g, PictureSlot::themeNames, juce::String (theme), { 744.0f, 930.0f, 188.0f, 22.0f }, [&] (juce::Graphics& sg) {
        for (int i = 0; i < 3; ++i)
        {
            const auto b = controlBounds (ControlId::theme0 + i);
            drawText (sg, themes[i].name, b.getCentreX(), b.getBottom() + 20.0f, assets->monoFont (8.5f, 1.5f),
                      juce::Colour (theme == i ? 0xffc9ccd5 : 0xff5d606a), 1);
        }
    });

    // Gathers what the line depends on, so that statusLineText can choose the wording from this
    // one snapshot.
    StatusState status;
    status.now = juce::Time::getMillisecondCounter();
    status.statusUntil = statusUntil;
    status.statusText = statusText;
    status.numSamples = processor.audioNumSamples.load();
    status.analysing = processor.analysing.load();
    status.progress = processor.progress.load();
    status.revealDone = revealDone;
    status.revealClock = revealClock;
    status.revealedCount = revealedCount;
    status.noteCount = notes.size();
    // hasEdits takes the data lock: only asked when the line can show it.
    status.hasEdits = status.revealDone && status.numSamples > 0 && processor.hasEdits();
    // If the parameter is not found, modeRaw keeps its default.
    if (const auto* mode = processor.parameters.getRawParameterValue ("mode"))
        status.modeRaw = mode->load();
    // Brightness changes the colour but not the words, so it also goes into the key as a prefix;
    // otherwise a line that dims would keep its bright picture.
    const bool bright = statusLineBright (revealDone, juce::Time::getMillisecondCounter(), statusUntil);
    const auto line = statusLineText (status);
    // Long texts are not cut: the picture reaches to the right edge of the canvas.
    sprites.draw (g, PictureSlot::statusLine, juce::String (bright ? "b|" : "d|") + line, { 946.0f, 900.0f, 654.0f, 24.0f }, [&] (juce::Graphics& sg) {
        drawText (sg, line, 950.0f, 918.0f, assets->mediumFont (13.0f, 0.0f), juce::Colour (bright ? 0xffe9ebf1 : 0xff9a9da6), 0);
    });

    // Two columns of 14 cells; the right one reads the level a little lower.
    const float peak = processor.outputPeak.load();
    // The key uses lit cell counts rather than the peak itself, so small level changes within one
    // cell reuse the picture.
    const int lit[2] = { meterLitCells (peak, 1.0f), meterLitCells (peak, 0.97f) };
    // The separators keep counts such as 1 and 12 apart from 11 and 2. The theme belongs here
    // because the lower cells take its colours.
    const auto meterKey = juce::String (lit[0]) + "|" + juce::String (lit[1]) + "|" + juce::String (theme);
    sprites.draw (g, PictureSlot::meter, meterKey, { 1248.0f, 872.0f, 18.0f, 64.0f }, [&] (juce::Graphics& sg) {
        for (int c = 0; c < 2; ++c)
        {
            const float x = 1250.0f + 9.0f * (float) c;
            // Cells run from the bottom up. With 13 lit, cells 0 to 11 show the theme gradient,
            // cell 12 is red and cell 13 stays faint.
            for (int k = 0; k < meterCells; ++k)
            {
                if (k >= lit[c])
                    sg.setColour (juce::Colour (0x12ffffff));
                else if (k < 12)
                    sg.setColour (themeColour ((float) k / (float) meterCells, 0.95f));
                else
                    sg.setColour (juce::Colour (0xffff6b6b));
                // Each step of 4.4 leaves a 1.4 gap above a cell 3 high; the top cell, 13, starts
                // at 874.8, inside the picture's area from 872.
                sg.fillRect (x, 932.0f - 4.4f * (float) k, 5.0f, 3.0f);
            }
        }
    });
}

} // namespace mgui
