#pragma once

// The texts and counts the controls show, as plain functions of the state they read, so that
// they can be checked without a window.
#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace juce
{
class AudioProcessorValueTreeState;
}

namespace mgui
{

//==============================================================================
// Header

// The key in solfège with its mode: "La menor", "Fa# mayor". Any root is taken mod 12.
juce::String keyName (int root, bool minor);

// The tempo box: one decimal place ("120.0"), or "--" while no sample is loaded.
juce::String tempoText (double bpm, bool sampleLoaded);

// Cuts text 2 characters at a time while it has 5 or more characters and is wider than
// maxWidth by measure.
juce::String cutToWidth (const juce::String& text, const std::function<float (const juce::String&)>& measure, float maxWidth);

// The width of a text laid out on one line in a font, white space included.
float lineWidth (const juce::String& text, const juce::Font& font);

// The sample name as the header shows it: the file name cut to fit maxWidth, ending in "…"
// when it had to be cut; the hint while no sample is loaded. Remembers its last answer, so
// that a long name is measured once and not on every paint.
class SampleNameFitter
{
public:
    juce::String fit (const juce::String& fileName, bool sampleLoaded, const juce::Font& font, float maxWidth);

    // How many times a name has been measured and cut (once per distinct name).
    int cutsMade() const { return cuts; }

private:
    juce::String lastSource;
    juce::String lastCut;
    juce::Font lastFont;
    float lastWidth = -1.0f;
    int cuts = 0;
};

inline const char* const noSampleHint = "arrastra un sample aquí";

//==============================================================================
// Knobs

struct KnobReading
{
    float value = 0.0f; // position on the scale, 0..1
    juce::String text;  // the value text under the knob
};

// The title of knob 0..3: "SENSIBILIDAD", "CUANTIZAR", "NOTA MÍNIMA", "HUMANO".
juce::String knobTitle (int knobIndex);

// The parameter id of knob 0..3: "sens", "quant", "minnote", "human".
const char* knobParameterId (int knobIndex);

// A percentage parameter's raw value, truncated: 54.9 -> "54 %".
juce::String percentKnobText (float rawValue);

// Where knob 0..3 stands and what its value text reads, from the current parameters.
KnobReading readKnob (juce::AudioProcessorValueTreeState& parameters, int knobIndex);

//==============================================================================
// Decode button and MIDI card

struct DecodeState
{
    bool analysing = false;
    float progress = 0.0f;     // 0..1, the analysis
    double revealClock = -1.0; // seconds since the reveal began, -1 for none
    bool revealDone = false;
};

bool isRevealing (const DecodeState& s);
bool isBusy (const DecodeState& s);

// One progress value over both phases: the analysis fills 0..0.3, the reveal 0.3..1 (full at
// 3.6 s of reveal clock), 1 once revealed.
float decodeFill (const DecodeState& s);
juce::String decodeLabel (const DecodeState& s);
juce::String decodeSubLine (const DecodeState& s);

// The MIDI card is live once the notes are revealed and there is at least one.
bool midiCardEnabled (bool revealDone, size_t noteCount);
juce::String midiCardTitle (bool enabled);
juce::String midiCardSubLine (bool enabled, size_t noteCount);

//==============================================================================
// Status line

struct StatusState
{
    juce::uint32 now = 0;         // juce::Time::getMillisecondCounter()
    juce::uint32 statusUntil = 0; // the toast shows while now is below this
    juce::String statusText;
    int numSamples = 0; // of the loaded sample, 0 for none
    bool analysing = false;
    float progress = 0.0f;
    bool revealDone = false;
    double revealClock = -1.0;
    int revealedCount = 0;
    size_t noteCount = 0;
    bool hasEdits = false;
    float modeRaw = 1.0f; // raw value of parameter "mode"
};

bool toastShowing (juce::uint32 now, juce::uint32 statusUntil);

// The one line of the status panel: the toast, else what the system is doing or what to do next.
juce::String statusLineText (const StatusState& s);

// The line is drawn bright once the notes are revealed or while a toast shows.
bool statusLineBright (bool revealDone, juce::uint32 now, juce::uint32 statusUntil);

//==============================================================================
// Level meter

constexpr int meterCells = 14;

// The meter's position 0..1 for a linear peak: -48 dBFS and below give 0, +2 dBFS and above 1.
float meterLevel (float peak);

// How many cells of a column light from the bottom; factor 1 for the left column, 0.97 for
// the right one.
int meterLitCells (float peak, float columnFactor);

} // namespace mgui
