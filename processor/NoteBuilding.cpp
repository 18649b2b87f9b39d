// The notes the user sees, hears and exports: derived on demand from the last result and
// the current settings, or the user's own edited list.
#include "processor/MelograProcessor.h"

#include "processor/NoteShaping.h"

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
    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id)->load(); };

    mg::NoteSettings s;
    s.mode = (int32_t) raw ("mode");
    s.sensitivity = raw ("sens") * 0.01f;
    s.quantise = (int32_t) raw ("quant");
    s.minNote = (int32_t) raw ("minnote");
    s.humanise = raw ("human") * 0.01f;
    s.bpm = effectiveBpmFor (analysed);
    s.clean = raw ("clean") > 0.5f;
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
