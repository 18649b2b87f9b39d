#include "processor/Parameters.h"

#include "processor/MelograProcessor.h"

#include <memory>

namespace mg
{

juce::String percentText (float value, int)
{
    return juce::String ((int) value) + " %";
}

juce::String noteNameText (int value, int)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((value % 12) + 12) % 12]) + juce::String (value / 12 - 1);
}

} // namespace mg

juce::AudioProcessorValueTreeState::ParameterLayout MelograProcessor::createParameterLayout()
{
    using namespace juce;
    const auto percent = AudioParameterFloatAttributes().withStringFromValueFunction (mg::percentText);

    AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "mode", 1 }, "Modo",
                                                        StringArray { "Mono", "Poli", "Acordes", "Bajo" }, 1));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "sens", 1 }, "Sensibilidad",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 55.0f, percent));
    layout.add (std::make_unique<AudioParameterChoice> (ParameterID { "quant", 1 }, "Cuantizar",
                                                        StringArray { "Libre", "1/8", "1/16", "1/32" }, 2));
    layout.add (std::make_unique<AudioParameterInt> (ParameterID { "minnote", 1 }, "Nota minima", 24, 72, 28,
                                                     AudioParameterIntAttributes().withStringFromValueFunction (mg::noteNameText)));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "human", 1 }, "Humano",
                                                       NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 30.0f, percent));
    layout.add (std::make_unique<AudioParameterBool> (ParameterID { "clean", 1 }, "Limpiar", true));
    layout.add (std::make_unique<AudioParameterFloat> (ParameterID { "prev", 1 }, "Volumen vista previa",
                                                       NormalisableRange<float> (-30.0f, 6.0f, 0.1f, 1.0f), -6.0f));
    return layout;
}

void MelograProcessor::setParameterValue (const juce::String& id, float value)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        const auto& range = parameter->getNormalisableRange();
        const auto legal = range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
        parameter->setValueNotifyingHost (range.convertTo0to1 (legal));
        parameter->endChangeGesture();
    }

    publishNotes();
}
