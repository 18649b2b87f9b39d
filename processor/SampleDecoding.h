#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace mg
{

// The two texts that a failed load returns, as the user reads them.
extern const char* const cannotOpenSampleText; // "No se pudo abrir ese archivo. Usa WAV, ..."
extern const char* const sampleTooShortText;   // "El audio es demasiado corto."

// What a sample may be: at most 90 seconds and two channels are kept; at least 0.2 seconds.
// Files outside these bounds of rate and channel count are refused as unreadable: they are
// broken or hostile, and the readers would otherwise be asked for unbounded memory or spin.
constexpr double maxSampleSeconds = 90.0;
constexpr double minSampleSeconds = 0.2;
constexpr double minFileSampleRate = 1000.0;
constexpr double maxFileSampleRate = 384000.0;
constexpr unsigned int maxFileChannels = 128;

struct DecodedSample
{
    juce::String error; // empty on success, else one of the two texts above
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    double sampleRate = 0.0;
    int numSamples = 0;
};

// WAV, AIFF, FLAC and Ogg Vorbis from JUCE, MP3 from libmpg123.
void registerSampleFormats (juce::AudioFormatManager& manager);

// A reader for the file from the first registered format that claims its extension and
// opens it; only regular files are opened. Null when none does.
std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormatManager& manager, const juce::File& file);

// A reader of one format for a stream. A WAV or AIFF file is checked and read through a view
// of its audio chunks only (AudioChunkView.h).
std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream);

// Reads at most maxSeconds (90 for a load) and two channels of the reader into a new
// buffer. Non-finite samples become 0. Never throws.
DecodedSample decodeSample (juce::AudioFormatReader* reader, double maxSeconds = maxSampleSeconds);

// Both steps with the registered formats.
DecodedSample decodeSampleFile (const juce::File& file);

} // namespace mg
