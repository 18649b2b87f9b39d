#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mgui
{

// Every clickable control of the 1600 x 1000 design canvas. -1 means none.
namespace ControlId
{
enum : int
{
    none = -1,
    open = 1,
    samples = 2,
    settings = 3,
    modeMono = 4,
    modePoly = 5,
    modeChords = 6,
    modeBass = 7,
    decode = 8,
    midiCard = 9,
    play = 10,
    stop = 11,
    loop = 12,
    listenAudio = 13,
    listenMidi = 14,
    listenMix = 15,
    zoomOut = 16,
    zoomIn = 17,
    theme0 = 18,
    theme1 = 19,
    theme2 = 20,
    clean = 21,
    knobSens = 30,
    knobQuant = 31,
    knobMinNote = 32,
    knobHuman = 33,
    bpmBox = 40,
    timeline = 41,
    pianoRoll = 42
};
}

// The picture slots (SpriteCache) of what is drawn but not clicked. A control's own picture
// takes its ControlId as its slot, so these lie past every control id.
namespace PictureSlot
{
enum : int
{
    headerMark = 100,
    headerWord = 101,
    headerValues = 102,
    themeNames = 110,
    statusLine = 111,
    meter = 112
};
}

constexpr float designWidth = 1600.0f;
constexpr float designHeight = 1000.0f;
constexpr float knobRadius = 46.0f;

// The fixed areas that painting and the reveal share.
inline const juce::Rectangle<float> mainPanelArea { 56.0f, 134.0f, 1189.0f, 676.0f };
inline const juce::Rectangle<float> waveformArea { 100.0f, 162.0f, 1140.0f, 120.0f };
inline const juce::Rectangle<float> chordStripArea { 56.0f, 296.0f, 1189.0f, 42.0f };
inline const juce::Rectangle<float> rollArea { 100.0f, 352.0f, 1140.0f, 378.0f };
inline const juce::Rectangle<float> decodeArea { 1290.0f, 612.0f, 262.0f, 80.0f };

// The rectangle of a control; empty for the knobs and for unknown ids.
juce::Rectangle<float> controlBounds (int controlId);

// The centre of knob 0..3 (sens, quant, minnote, human).
juce::Point<float> knobCentre (int knobIndex);

// The control under a design-canvas point, in hit-test order: knobs, then ids 1..21, then
// the tempo box, the timeline and the roll. -1 for none.
int controlAtPoint (juce::Point<float> p);

} // namespace mgui
