// setStateInformation on a whole processor with arbitrary bytes: it must never crash, and
// whatever it accepts leaves the restored values in range and a state that saves and reads
// back.
#include "FuzzerEntryPoints.h"
#include "processor/MelograProcessor.h"
#include "processor/TempoRange.h"

#include <cmath>
#include <cstdlib>

namespace
{
MelograProcessor& processor()
{
    // Made once and kept for the whole run (state restores pile up, as in a host).
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    static auto* p = new MelograProcessor();
    (void) juceInit;
    return *p;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The settings folder goes to a scratch home, never the user's documents.
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("melogra-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    auto& p = processor();
    p.setStateInformation (data, (int) size);

    const int listen = p.listenMode;
    check (listen >= 0 && listen <= 2);
    const double bpm = p.bpmOverride;
    check (bpm == 0.0 || mg::isUsableBpm (bpm));
    for (const auto id : { "mode", "sens", "quant", "minnote", "human", "clean", "prev" })
        if (auto* value = p.parameters.getRawParameterValue (id))
            check (std::isfinite (value->load()));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    check (xml != nullptr && xml->getTagName() == "MELOGRAPARAMS");
    return 0;
}
