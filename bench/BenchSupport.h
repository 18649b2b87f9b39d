// What the benchmark programs share: a scratch folder for the files they write and the
// processor's settings, main's frame around the benchmark library and the hand-over of what
// main made to the benchmarks, and 90 seconds of music made from the transcription fixtures.
#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace mgbench
{
constexpr double musicSeconds = 90.0;
constexpr double musicRate = 44100.0;

// A new folder under the temporary directory, made on first use and removed when main ends.
inline juce::File scratchFolder()
{
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("melogra-bench", "", false);
        f.createDirectory();
        return f;
    }();
    return folder;
}

// Runs the benchmarks the arguments chose; 0, the exit status of a finished run.
inline int runBenchmarks()
{
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Points current at object while in scope: how the benchmarks reach what main made inside
// JUCE's lifetime (a processor, its content) for the length of one run.
template <typename Object>
class InUse
{
public:
    InUse (Object*& currentToSet, Object& object) : current (currentToSet) { current = &object; }
    ~InUse() { current = nullptr; }
    InUse (const InUse&) = delete;
    InUse& operator= (const InUse&) = delete;

private:
    Object*& current;
};

// main's frame: the processor's settings folder (recent files) goes to a scratch home, and
// `body` runs inside JUCE's GUI lifetime once the benchmark library has read the arguments.
// `body` readies what the benchmarks use, calls runBenchmarks() and returns the exit status.
inline int runInScratchHome (int argc, char** argv, const std::function<int()>& body = runBenchmarks)
{
    const auto home = scratchFolder().getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            status = body();
    }
    scratchFolder().deleteRecursively();
    return status;
}

// 90 s of stereo 44.1 kHz music: the rendered chords and melody one after the other, repeated.
// Empty (and said on stderr) when a fixture cannot be read.
inline juce::AudioBuffer<float> ninetySecondsOfMusic()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> out (2, (int) (musicSeconds * musicRate));
    out.clear();
    std::vector<juce::AudioBuffer<float>> pieces;
    for (const char* name : { "chords.wav", "melody.wav" })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
            juce::File (MELOGRA_SOURCE_DIR "/tests/transcription/fixtures/").getChildFile (name)));
        if (reader == nullptr)
        {
            std::fprintf (stderr, "tests/transcription/fixtures/%s could not be read\n", name);
            return {};
        }
        // Resampled by plain index stepping: the benchmarks only need music-like content.
        juce::AudioBuffer<float> piece ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&piece, 0, piece.getNumSamples(), 0, true, true);
        const double step = reader->sampleRate / musicRate;
        juce::AudioBuffer<float> at44 (1, (int) (piece.getNumSamples() / step));
        for (int i = 0; i < at44.getNumSamples(); ++i)
            at44.setSample (0, i, piece.getSample (0, (int) (i * step)));
        pieces.push_back (std::move (at44));
    }
    for (int at = 0, k = 0; at < out.getNumSamples(); ++k)
    {
        const auto& piece = pieces[(size_t) (k % 2)];
        const int n = std::min (piece.getNumSamples(), out.getNumSamples() - at);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, at, piece, 0, 0, n);
        at += n;
    }
    return out;
}

// Writes the audio as a 16-bit WAV file; false if it could not.
inline bool writeWav (const juce::AudioBuffer<float>& audio, double rate, const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace mgbench
