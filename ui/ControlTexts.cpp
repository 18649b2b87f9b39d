/*
 * Turns the state behind the controls into the texts, fill fractions and cell counts that get
 * painted. Most functions depend on their arguments alone; SampleNameFitter also keeps its last
 * answer, and readKnob reads the live parameter tree. The decode functions share isRevealing and
 * isBusy, so button label, percentage and ring go by the same phases. Literals with accents or
 * symbols pass through CharPointer_UTF8, because juce::String expects plain ASCII from a bare char
 * pointer.
 */
#include "ui/ControlTexts.h"

#include "ui/Content.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace mgui
{

//==============================================================================
juce::String keyName (int root, bool minor)
{
    static const char* const names[12] = { "Do", "Do#", "Re", "Mi♭", "Mi", "Fa", "Fa#", "Sol", "La♭", "La", "Si♭", "Si" };
    // The remainder takes the sign of root in C++, so 12 is added before the second modulo: -1
    // gives -1, then 11, which is "Si".
    const int pitchClass = ((root % 12) + 12) % 12;
    return juce::String (juce::CharPointer_UTF8 (names[pitchClass])) + (minor ? " menor" : " mayor");
}

juce::String tempoText (double bpm, bool sampleLoaded)
{
    return sampleLoaded ? juce::String (bpm, 1) : juce::String ("--");
}

juce::String cutToWidth (const juce::String& text, const std::function<float (const juce::String&)>& measure, float maxWidth)
{
    auto cut = text;
    // Texts under 5 characters come back untouched. One that never fits stops at 3 or 4 characters
    // (10, 8, 6, 4), so the result can still be wider than maxWidth.
    while (cut.length() >= 5 && measure (cut) > maxWidth)
        cut = cut.dropLastCharacters (2);
    return cut;
}

float lineWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // A count of -1 takes in the glyphs up to the last one, and true counts trailing spaces too.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::String SampleNameFitter::fit (const juce::String& fileName, bool sampleLoaded, const juce::Font& font, float maxWidth)
{
    const auto source = sampleLoaded ? fileName : juce::String (juce::CharPointer_UTF8 (noSampleHint));
    // sampleLoaded needs no place in this comparison: it has already chosen source, and the
    // ellipsis is decided anew on each call. lastWidth starts at -1, so the first call with a real
    // width measures even an empty name.
    if (source != lastSource || font != lastFont || maxWidth != lastWidth)
    {
        lastCut = cutToWidth (
            source, [&font] (const juce::String& t) { return lineWidth (t, font); }, maxWidth);
        lastSource = source;
        lastFont = font;
        lastWidth = maxWidth;
        ++cuts;
    }
    // Only a real file name that lost characters shows the ellipsis.
    if (sampleLoaded && lastCut != fileName)
        return lastCut.trimEnd() + juce::String (juce::CharPointer_UTF8 ("…"));
    return lastCut;
}

//==============================================================================
juce::String knobTitle (int knobIndex)
{
    static const char* const titles[4] = { "SENSIBILIDAD", "CUANTIZAR", "NOTA MÍNIMA", "HUMANO" };
    // An index outside 0..3 takes the nearest title instead of reading past the table: 7 gives
    // "HUMANO".
    return juce::String (juce::CharPointer_UTF8 (titles[juce::jlimit (0, 3, knobIndex)]));
}

const char* knobParameterId (int knobIndex)
{
    static const char* const ids[4] = { "sens", "quant", "minnote", "human" };
    return ids[juce::jlimit (0, 3, knobIndex)];
}

juce::String percentKnobText (float rawValue)
{
    return juce::String ((int) rawValue) + " %";
}

KnobReading readKnob (juce::AudioProcessorValueTreeState& parameters, int knobIndex)
{
    const juce::String id (knobParameterId (knobIndex));
    KnobReading reading;
    if (knobIndex == 0 || knobIndex == 3)
    {
        // An unknown id yields a null pointer, and the knob then reads 0 and "0 %".
        const auto* raw = parameters.getRawParameterValue (id);
        const float value = raw != nullptr ? raw->load() : 0.0f;
        reading.value = value / 100.0f;
        reading.text = percentKnobText (value);
        return reading;
    }
    if (auto* parameter = parameters.getParameter (id))
    {
        reading.value = parameter->getValue();
        reading.text = parameter->getCurrentValueAsText();
        if (knobIndex == 1)
            reading.text = reading.text.toUpperCase();
    }
    return reading;
}

//==============================================================================
bool isRevealing (const DecodeState& s) { return s.revealClock >= 0.0 && ! s.revealDone; }
bool isBusy (const DecodeState& s) { return s.analysing || isRevealing (s); }

// revealDone is tested first and wins over the other fields. Half an analysis gives 0.15, and a
// reveal clock of 1.8 s gives 0.3 + 0.7 * 0.5 = 0.65. The clamp holds the fill at 1 if the clock
// passes 3.6 before revealDone is set.
float decodeFill (const DecodeState& s)
{
    if (s.revealDone)
        return 1.0f;
    if (s.analysing)
        return 0.3f * s.progress;
    if (isRevealing (s))
        return 0.3f + 0.7f * (float) juce::jlimit (0.0, 1.0, s.revealClock / 3.6);
    return 0.0f;
}

juce::String decodeLabel (const DecodeState& s)
{
    if (s.analysing)
        return "ANALIZANDO";
    if (isRevealing (s))
        return "DECODIFICANDO";
    return "DECODIFICAR";
}

juce::String decodeSubLine (const DecodeState& s)
{
    // Rounded, so that a float product landing just under 15 still reads "15 %".
    if (isBusy (s))
        return juce::String ((int) std::lround (decodeFill (s) * 100.0f)) + " %";
    if (s.revealDone)
        return juce::String (juce::CharPointer_UTF8 ("listo · clic para repetir"));
    return juce::String (juce::CharPointer_UTF8 ("audio → MIDI · alta calidad"));
}

bool midiCardEnabled (bool revealDone, size_t noteCount) { return revealDone && noteCount > 0; }

juce::String midiCardTitle (bool enabled)
{
    return enabled ? "ARRASTRA AL DAW" : "MIDI";
}

juce::String midiCardSubLine (bool enabled, size_t noteCount)
{
    if (! enabled)
        return "se activa al decodificar";
    return juce::String (juce::CharPointer_UTF8 ("MELOGRA.mid · ")) + juce::String ((juce::int64) noteCount) + " notas";
}

//==============================================================================
bool toastShowing (juce::uint32 now, juce::uint32 statusUntil) { return now < statusUntil; }

// The order of the tests is the priority: toast, no sample, analysis, finished, reveal, idle.
// Moving one changes which message wins when several conditions hold.
juce::String statusLineText (const StatusState& s)
{
    // With statusUntil at 0 no toast can show, as now is unsigned.
    if (toastShowing (s.now, s.statusUntil))
        return s.statusText;
    if (s.numSamples <= 0)
        return "Arrastra un sample o pulsa ABRIR";
    // This percentage covers the analysis alone: progress 0.5 reads "50 %" here, while the decode
    // button, whose fill spans both phases, reads "15 %".
    if (s.analysing)
        return juce::String (juce::CharPointer_UTF8 ("analizando el audio… ")) + juce::String ((int) (s.progress * 100.0f)) + " %";
    if (s.revealDone)
    {
        // Edits replace the mode's name. The raw value is truncated and clamped to 0..3, so
        // modeLabels must hold at least four entries.
        const auto mode = juce::String (s.hasEdits ? "EDITADO" : modeLabels[juce::jlimit (0, 3, (int) s.modeRaw)]);
        return juce::String ((juce::int64) s.noteCount) + juce::String (juce::CharPointer_UTF8 (" notas · ")) + mode
               + juce::String (juce::CharPointer_UTF8 (" · arrástralas al DAW"));
    }
    // revealDone has been ruled out above, so a clock from 0 up means the reveal is running.
    if (s.revealClock >= 0.0)
        return juce::String (juce::CharPointer_UTF8 ("decodificando… ")) + juce::String (s.revealedCount) + " notas";
    return juce::String (juce::CharPointer_UTF8 ("Listo · pulsa DECODIFICAR"));
}

bool statusLineBright (bool revealDone, juce::uint32 now, juce::uint32 statusUntil)
{
    return revealDone || toastShowing (now, statusUntil);
}

//==============================================================================
float meterLevel (float peak)
{
    // Also a NaN peak reads as silence.
    const float level = peak > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (peak)) : -60.0f;
    // A peak of 1.0 is 0 dB and gives 48 / 50 = 0.96; 0.1 is -20 dB and gives 0.56. The floor of
    // -60 dB falls below the scale and clamps to 0.
    return juce::jlimit (0.0f, 1.0f, (level + 48.0f) / 50.0f);
}

int meterLitCells (float peak, float columnFactor)
{
    const float scaled = meterLevel (peak) * columnFactor;
    int lit = 0;
    // The comparison is strict, so level 0 lights nothing and a level just above 0 lights one
    // cell. 0.56 passes the thresholds 0/14 to 7/14 and lights 8.
    for (int k = 0; k < meterCells; ++k)
        if (scaled > (float) k / (float) meterCells)
            ++lit;
    return lit;
}

} // namespace mgui
