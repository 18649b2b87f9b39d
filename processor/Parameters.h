#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace mg
{

// "55 %": the value truncated toward zero, a space and a percent sign ("0 %" for NaN).
juce::String percentText (float value, int maximumLength);

// "E1": the note name and octave of a MIDI note number (60 is C4).
juce::String noteNameText (int value, int maximumLength);

// One of JUCE's parameters as the host and the parameter state see it, except that it never
// takes a value that is not a finite number: JUCE's classes store whatever they are given
// (a host's NaN stays NaN, and every note built from it becomes NaN), and their setValue
// cannot be reached from a class derived from them. So this one holds the parameter, hands
// it finite values only (a non-finite one leaves the value as it was) and asks it for the
// text of the current value in place of a non-finite one.
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    explicit FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> parameter);

    // The parameter inside, for what its own class adds (a choice's names).
    const juce::RangedAudioParameter& getInner() const noexcept { return *inner; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    // JUCE's classes keep these functions private: they are reached through the base class.
    juce::AudioProcessorParameter& held() const noexcept { return *inner; }

    std::unique_ptr<juce::RangedAudioParameter> inner;
};

} // namespace mg
