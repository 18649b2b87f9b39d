/*
 * Defines the plugin's parameters and keeps non-finite numbers out of them. createParameterLayout
 * wraps each JUCE parameter in a FiniteParameter, which forwards to the wrapped one but refuses
 * NaN and infinity. setParameterValue is the way in for values in a parameter's own units; it
 * converts them, tells the host and then republishes the notes. The text functions format values
 * for display.
 */
#include "processor/Parameters.h"

#include "processor/MelograProcessor.h"

#include <cmath>
#include <limits>
#include <memory>

namespace mg
{

juce::String percentText (float value, int)
{
    // Converting NaN, or a float beyond int's range, to int is undefined.
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    // The fraction is cut, not rounded: 55.9 reads "55 %". NaN shows as 0, and infinities end at
    // the limits of int, which a double holds exactly.
    const auto whole = std::isnan (value) ? 0.0 : juce::jlimit (lowest, highest, std::trunc ((double) value));
    return juce::String ((int) whole) + " %";
}

// Octaves are numbered so that note 60 is C4. The default lowest note, 28, gives index 4 and
// octave 28 / 12 - 1 = 1, so "E1".
juce::String noteNameText (int value, int)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((value % 12) + 12) % 12]) + juce::String (value / 12 - 1);
}

// The base class is initialised before the member, so the parameter is still owned here while its
// identity and attributes are copied, and moves into inner only afterwards. It must not be null.
// The host sees the wrapper under the same ID, name and flags.
FiniteParameter::FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> parameter)
    : juce::RangedAudioParameter (juce::ParameterID { parameter->paramID, parameter->getVersionHint() },
                                  parameter->name,
                                  juce::AudioProcessorParameterWithIDAttributes()
                                      .withLabel (parameter->label)
                                      .withCategory (parameter->category)
                                      .withMeta (parameter->isMetaParameter())
                                      .withAutomatable (parameter->isAutomatable())
                                      .withInverted (parameter->isOrientationInverted())),
      inner (std::move (parameter))
{
}

float FiniteParameter::getValue() const { return held().getValue(); }

// A refused value leaves the previous one in force. The check has to sit here because host
// automation calls this directly, without passing through setParameterValue.
void FiniteParameter::setValue (float newValue)
{
    if (std::isfinite (newValue))
        held().setValue (newValue);
}

float FiniteParameter::getDefaultValue() const { return held().getDefaultValue(); }

// A non-finite input is answered with the text of the current value.
juce::String FiniteParameter::getText (float normalisedValue, int maximumLength) const
{
    return held().getText (std::isfinite (normalisedValue) ? normalisedValue : getValue(), maximumLength);
}

float FiniteParameter::getValueForText (const juce::String& text) const { return held().getValueForText (text); }

// Forwarded so that choices and switches still appear stepped to the host instead of continuous.
int FiniteParameter::getNumSteps() const { return held().getNumSteps(); }
bool FiniteParameter::isDiscrete() const { return held().isDiscrete(); }
bool FiniteParameter::isBoolean() const { return held().isBoolean(); }
const juce::NormalisableRange<float>& FiniteParameter::getNormalisableRange() const { return inner->getNormalisableRange(); }

} // namespace mg

// noteSettingsFor reads these parameters by ID, so an ID changed here must change there too. The
// defaults match those of NoteSettings once the percentages are scaled: 55 becomes 0.55 and 30
// becomes 0.3.
juce::AudioProcessorValueTreeState::ParameterLayout MelograProcessor::createParameterLayout()
{
    using namespace juce;
    const auto percent = AudioParameterFloatAttributes().withStringFromValueFunction (mg::percentText);
    const auto finite = [] (std::unique_ptr<RangedAudioParameter> parameter) { return std::make_unique<mg::FiniteParameter> (std::move (parameter)); };

    AudioProcessorValueTreeState::ParameterLayout layout;
    // The position in the list is the stored value and the number filterByMode tests, so
    // reordering the names would change what each one does. The same holds for "quant" and
    // quantiseNotes.
    layout.add (finite (std::make_unique<AudioParameterChoice> (ParameterID { "mode", 1 }, "Modo",
                                                                StringArray { "Mono", "Poli", "Acordes", "Bajo" }, 1)));
    layout.add (finite (std::make_unique<AudioParameterFloat> (ParameterID { "sens", 1 }, "Sensibilidad",
                                                               NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 55.0f, percent)));
    layout.add (finite (std::make_unique<AudioParameterChoice> (ParameterID { "quant", 1 }, "Cuantizar",
                                                                StringArray { "Libre", "1/8", "1/16", "1/32" }, 2)));
    // The range 24 to 72 is shown as C1 to C5.
    layout.add (finite (std::make_unique<AudioParameterInt> (ParameterID { "minnote", 1 }, "Nota minima", 24, 72, 28,
                                                             AudioParameterIntAttributes().withStringFromValueFunction (mg::noteNameText))));
    layout.add (finite (std::make_unique<AudioParameterFloat> (ParameterID { "human", 1 }, "Humano",
                                                               NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 30.0f, percent)));
    layout.add (finite (std::make_unique<AudioParameterBool> (ParameterID { "clean", 1 }, "Limpiar", true)));
    // Not part of NoteSettings, so it has no effect on which notes are built.
    layout.add (finite (std::make_unique<AudioParameterFloat> (ParameterID { "prev", 1 }, "Volumen vista previa",
                                                               NormalisableRange<float> (-30.0f, 6.0f, 0.1f, 1.0f), -6.0f)));
    return layout;
}

// Takes the value in the parameter's own units, not 0..1. An unknown ID changes nothing.
void MelograProcessor::setParameterValue (const juce::String& id, float value)
{
    // A value that is not a finite number is no value: the parameter keeps its own.
    auto* parameter = parameters.getParameter (id);
    if (parameter != nullptr && std::isfinite (value))
    {
        // The gesture brackets the change so that the host can treat it as one user action; begin
        // and end must stay paired.
        parameter->beginChangeGesture();
        const auto& range = parameter->getNormalisableRange();
        // Clamped first, then snapped to the parameter's step: for "sens", 150 becomes 100 and is
        // sent as 1.0, while 55.4 becomes 55 and is sent as 0.55.
        const auto legal = range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
        parameter->setValueNotifyingHost (range.convertTo0to1 (legal));
        parameter->endChangeGesture();
    }

    // Runs after the change so that the rebuilt list uses the new value. While the user has an
    // edited list, buildNotes returns that one and the setting does not alter it.
    publishNotes();
}
