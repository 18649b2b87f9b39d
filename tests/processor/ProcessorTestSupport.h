#pragma once

// Helpers shared by the processor tests: audio files written at test time, waiting for the
// analysis thread. (The encoders that write other formats: SampleFileTestSupport.h.)
#include "TestNotes.h"
#include "processor/MelograProcessor.h"

#include "TestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

namespace mgtest
{

// A fresh folder under the test program's temporary home (one per test process, so test
// programs running side by side never share one), removed at the end of the test.
struct TempFolder
{
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile ("processor-tests")
                      .getNonexistentChildFile ("t", "", false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

// A sine of frequency hz from start to end seconds (0 elsewhere), amplitude amp, on every channel.
inline juce::AudioBuffer<float> toneBuffer (int channels, int numSamples, double rate, double hz,
                                            double start = 0.0, double end = 1e9, float amp = 0.5f)
{
    juce::AudioBuffer<float> b (channels, numSamples);
    b.clear();
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        if (t < start || t >= end)
            continue;
        const auto v = (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t));
        for (int c = 0; c < channels; ++c)
            b.setSample (c, i, v);
    }
    return b;
}

inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                        double rate, int bits)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    (void) stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 16)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, buffer, rate, bits);
}

inline bool writeSilentWav (const juce::File& file, int channels, int numSamples, double rate)
{
    juce::AudioBuffer<float> b (channels, numSamples);
    b.clear();
    return writeWav (file, b, rate);
}

// Waits until condition holds; false after timeoutSeconds.
inline bool waitUntil (const std::function<bool()>& condition, double timeoutSeconds = 120.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (timeoutSeconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// Starts an analysis and waits for its end (generation moves on and analysing is false).
inline bool analyseAndWait (MelograProcessor& p, double timeoutSeconds = 180.0)
{
    const int before = p.generation.load();
    p.startAnalysis();
    return waitUntil ([&] { return p.generation.load() > before && ! p.analysing.load(); }, timeoutSeconds);
}

// The rendered piano and bass recordings of the transcription tests, with their written
// notes (NAME.notes.csv). An audio name given as "x.wav" is also found as "x.flac".
inline juce::File transcriptionFixture (const char* name)
{
    const juce::File file (sourcePath (std::string ("tests/transcription/fixtures/") + name));
    if (! file.existsAsFile() && file.hasFileExtension ("wav"))
        return file.withFileExtension ("flac");
    return file;
}

// Installs a hand-made result as if an analysis had produced it.
inline void installResult (MelograProcessor& p, mg::Result r)
{
    auto shared = std::make_shared<const mg::Result> (std::move (r));
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    p.result = std::move (shared);
}

inline std::shared_ptr<const std::vector<mg::Note>> publishedOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.publishedNotes;
}

inline std::shared_ptr<const std::vector<mg::Note>> editedOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.editedNotes;
}

} // namespace mgtest
