// The notes the user sees, hears and exports: derived on demand from the last result and
// the current settings, or the user's own edited list.
#include "processor/MelograProcessor.h"

#include "processor/NoteShaping.h"

#include <cmath>

mg::NoteSettings MelograProcessor::getNoteSettings() const
{
    return noteSettingsFor (getResult().get());
}

double MelograProcessor::getEffectiveBpm() const
{
    return effectiveBpmFor (getResult().get());
}

double MelograProcessor::effectiveBpmFor (const mg::Result* analysed) const
{
    const double userBpm = bpmOverride.load();
    if (userBpm > 0.0)
        return userBpm;
    if (analysed != nullptr && analysed->valid)
        return analysed->bpm;
    const double host = hostBpm.load();
    if (host > 0.0)
        return host;
    return 120.0;
}

// Takes the tempo from the same result that the notes are built from, so one build never
// mixes the tempo of one analysis with the notes of another.
mg::NoteSettings MelograProcessor::noteSettingsFor (const mg::Result* analysed) const
{
    // The parameters hold finite values only; a value that is not one still never reaches the
    // notes (nor an int conversion, which would be undefined): the setting's default stands.
    const mg::NoteSettings defaults;
    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id)->load(); };
    auto finiteOr = [] (float value, float fallback) { return std::isfinite (value) ? value : fallback; };

    mg::NoteSettings s;
    s.mode = (int32_t) finiteOr (raw ("mode"), (float) defaults.mode);
    s.sensitivity = finiteOr (raw ("sens") * 0.01f, defaults.sensitivity);
    s.quantise = (int32_t) finiteOr (raw ("quant"), (float) defaults.quantise);
    s.minNote = (int32_t) finiteOr (raw ("minnote"), (float) defaults.minNote);
    s.humanise = finiteOr (raw ("human") * 0.01f, defaults.humanise);
    s.bpm = effectiveBpmFor (analysed);
    s.clean = finiteOr (raw ("clean"), (float) defaults.clean) > 0.5f;
    return s;
}

std::vector<mg::Note> MelograProcessor::buildNotes() const
{
    const auto analysed = getResult();
    if (analysed == nullptr)
        return {};

    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        if (editedNotes != nullptr)
            return *editedNotes;
    }

    const auto settings = noteSettingsFor (analysed.get());
    if (! analysed->valid)
        return {};

    return mg::shapeNotes (*analysed, settings);
}
