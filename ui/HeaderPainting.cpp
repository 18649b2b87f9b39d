/*
 * Paints the top strip of the canvas: the logo mark, the product word with its chip, the values of
 * the loaded sample and three buttons. The mark, the word and the values go through the sprite
 * cache, each with a slot, a key string, an area and a lambda that draws it. The values are worked
 * out first, on every paint, from the processor and the reveal state, and then joined into their
 * key. Whatever a lambda's drawing depends on must therefore be part of its key, or an outdated
 * picture could stay on screen.
 */
#include "processor/MelograProcessor.h"
#include "ui/ButtonIcons.h"
#include "ui/ControlTexts.h"
#include "ui/Content.h"

namespace mgui
{

void Content::paintHeader (juce::Graphics& g)
{
    // The first of the control painters in a frame: during an interactive resize the controls'
    // pictures are stretched, like the background, until the size settles.
    sprites.setHeld (backgroundHeld);

    // The mark, the product word and the chip change only with the theme.
    const auto theme = juce::String (getTheme());
    const juce::Rectangle<float> markArea (52.0f, 30.0f, 66.0f, 66.0f);
    sprites.draw (g, PictureSlot::headerMark, theme, markArea.expanded (6.0f), [&] (juce::Graphics& sg) { drawLogoMark (sg, markArea); });
    sprites.draw (g, PictureSlot::headerWord, theme, { 130.0f, 30.0f, 430.0f, 66.0f }, [&] (juce::Graphics& sg) {
        drawText (sg, "MELOGRA", 138.0f, 78.0f, assets->lightFont (44.0f, 15.0f), juce::Colour (0xffeef0f5), 0);

        // The "MIDI" chip in the theme gradient, over a soft halo.
        sg.setGradientFill (themeGradient (470.0f, 544.0f));
        // The halo is the chip grown by 5 units on each side (470 - 5 = 465, 74 + 10 = 84) at a
        // quarter of the opacity. The opacity belongs to the current fill, so it must return to 1
        // before the chip itself is drawn.
        sg.setOpacity (0.25f);
        sg.fillRoundedRectangle (465.0f, 41.0f, 84.0f, 42.0f, 12.0f);
        sg.setOpacity (1.0f);
        sg.fillRoundedRectangle (470.0f, 46.0f, 74.0f, 32.0f, 8.0f);
        drawText (sg, "MIDI", 507.0f, 69.0f, assets->mediumFont (18.0f, 2.0f), juce::Colour (0xff0b0b0e), 1);
    });

    const auto result = processor.getResult();
    const bool loaded = processor.audioNumSamples.load() > 0;
    const auto valueFont = assets->mediumFont (18.0f, 0.0f);

    // The name starts at x = 594, so a limit of 255 ends it at 849, short of the tempo at 862.
    const auto name = headerNameFitter.fit (loaded ? processor.getAudioFileName() : juce::String(), loaded, valueFont, 255.0f);
    const auto nameColour = juce::Colour (loaded ? 0xffe9ebf1 : 0xff6c6f79);

    // The tempo the processor uses: the user's, the detected, the host's or 120.
    const auto tempo = tempoText (processor.getEffectiveBpm(), loaded);
    const auto tempoColour = hoverId == ControlId::bpmBox ? themeColour (0.0f, 1.0f) : juce::Colour (0xffe9ebf1);

    // The key shows with the notes: during the analysis and the reveal it is still coming.
    juce::String key;
    juce::Colour keyColour (0xff8b8e98);
    if (result != nullptr && revealDone)
    {
        key = keyName (result->keyRoot, result->keyMinor);
        keyColour = themeColour (0.0f, 1.0f);
    }
    else
    {
        // A negative revealClock counts as no reveal under way. Without an analysis or a running
        // reveal the dash is shown, even if a result exists.
        const bool coming = processor.analysing.load() || (revealClock >= 0.0 && ! revealDone);
        key = juce::String (juce::CharPointer_UTF8 (coming ? "analizando…" : "—"));
    }

    // Colours are in the key beside the texts because hovering over the tempo box changes only
    // tempoColour. The theme is there for the small label, whose colour appears nowhere else in
    // the key.
    const auto pictureKey = name + "|" + nameColour.toString() + "|" + tempo + "|" + tempoColour.toString() + "|" + key + "|"
                            + keyColour.toString() + "|" + theme;
    sprites.draw (g, PictureSlot::headerValues, pictureKey, { 590.0f, 34.0f, 500.0f, 48.0f }, [&] (juce::Graphics& sg) {
        drawText (sg, name, 594.0f, 74.0f, valueFont, nameColour, 0);
        drawText (sg, tempo, 862.0f, 74.0f, valueFont, tempoColour, 0);
        drawText (sg, juce::String (juce::CharPointer_UTF8 ("VEY-KEY ●")), 1086.0f, 44.0f, assets->monoFont (7.5f, 2.0f),
                  themeColour (0.0f, 0.9f), 2);
        drawText (sg, key, 935.0f, 74.0f, valueFont, keyColour, 0);
    });

    drawButton (g, ControlId::open, false, "ABRIR", {}, openIcon (g));
    drawButton (g, ControlId::samples, false, "SAMPLES", {}, samplesIcon (g));
    drawButton (g, ControlId::settings, false, {}, {}, settingsIcon (g));
}

void Content::drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float cx = x + w / 2.0f, cy = y + h / 2.0f;

    g.setColour (juce::Colour (0x30000000));
    // The layers run from widest to narrowest and overlap, so their faint black adds up and the
    // shadow is darkest next to the tile.
    for (int i = 3; i >= 1; --i)
    {
        const float k = (float) i;
        g.fillRoundedRectangle (x - 1.5f * k, y + 0.5f * k, w + 3.0f * k, h + 3.0f * k, 16.0f + k);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff24242b), 0.0f, y, juce::Colour (0xff0d0d10), 0.0f, y + h, false));
    g.fillRoundedRectangle (area, 16.0f);

    g.setColour (themeColour (0.0f, 0.45f));
    // The half-unit inset keeps the one-unit outline wholly inside the tile.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 16.0f, 1.0f);

    // A decaying wave across the left half: the audio that turns into the note bars.
    juce::Path wave;
    // The 25 points make two and a half sine periods, with the height falling to 75 percent at the
    // end. For a width of 66 they run from 11 to 31 units, stopping 2 short of the middle, and
    // sin(5 pi) = 0 brings the wave back to the centre line.
    for (int i = 0; i <= 24; ++i)
    {
        const float u = (float) i / 24.0f;
        const juce::Point<float> p (x + 11.0f + (w / 2.0f - 13.0f) * u,
                                    cy + std::sin (5.0f * juce::MathConstants<float>::pi * u) * w * 0.17f * (1.0f - 0.25f * u));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }

    // This gradient also fills the divider and the bars below. Only the wide glow stroke uses the
    // reduced opacity.
    g.setGradientFill (themeGradient (x + 10.0f, x + w - 10.0f));
    g.setOpacity (0.3f);
    g.strokePath (wave, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setOpacity (1.0f);
    g.strokePath (wave, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.fillRoundedRectangle (cx - 1.0f, y + 12.0f, 2.0f, w - 24.0f, 1.0f);

    const float lengths[3] = { 12.0f, 18.0f, 9.0f };
    // The bars are 5 high and 10 apart, with tops at 12 above, 2 above and 8 below the centre.
    for (int j = 0; j < 3; ++j)
        g.fillRoundedRectangle (cx + 6.0f, cy - 12.0f + 10.0f * (float) j, lengths[j], 5.0f, 2.5f);
}

} // namespace mgui
