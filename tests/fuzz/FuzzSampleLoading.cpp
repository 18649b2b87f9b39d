// The sample-loading path on arbitrary bytes: one of the registered formats (chosen by the
// first byte, as the file's extension chooses it) reads the rest, then the caps, the
// clean-up of non-finite samples and the waveform overview run as a load runs them. The
// length cap is 1 second instead of 90: the same arithmetic, but a header that claims
// billions of samples costs a second of zeros per run, not a minute and a half.
#include "FuzzerEntryPoints.h"
#include "processor/SampleDecoding.h"
#include "processor/WaveformOverview.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
juce::AudioFormatManager& formats()
{
    static auto* manager = [] {
        auto* m = new juce::AudioFormatManager();
        mg::registerSampleFormats (*m);
        return m;
    }();
    return *manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    auto& manager = formats();
    auto* format = manager.getKnownFormat ((int) (data[0] % (uint8_t) manager.getNumKnownFormats()));
    const auto reader = mg::openSampleReader (*format, std::make_unique<juce::MemoryInputStream> (data + 1, size - 1, false));

    constexpr double fuzzMaxSeconds = 1.0;
    const auto decoded = mg::decodeSample (reader.get(), fuzzMaxSeconds);
    if (decoded.error.isNotEmpty())
        return 0;

    // What a load promises whatever the file claimed.
    const auto& buffer = *decoded.buffer;
    if (buffer.getNumChannels() < 1 || buffer.getNumChannels() > 2
        || decoded.numSamples != buffer.getNumSamples()
        || (double) decoded.numSamples > decoded.sampleRate * fuzzMaxSeconds)
        std::abort();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    std::vector<float> peaks (mg::waveformEntries (decoded.numSamples, decoded.sampleRate));
    mg::computeWaveform (buffer, decoded.sampleRate, peaks);
    for (float v : peaks)
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    return 0;
}
