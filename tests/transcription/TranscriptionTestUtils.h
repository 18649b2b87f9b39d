/*
 * Shared helpers for the transcription tests: they load fixture audio and its written notes, build
 * synthetic buffers, and score detected notes against the written ones. A typical path reads a
 * fixture's .wav and its .notes.csv under the same base name, then passes the detected and written
 * lists to scoreNotes. The loaders do not report failure: an unreadable file yields an empty
 * buffer or an empty list, so a test has to check for that itself.
 */
#pragma once

#include "transcription/Result.h"

#include "TestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mgtest
{

// A decoded audio file, read with JUCE's own readers as the processor reads samples.
struct DecodedAudio
{
    juce::AudioBuffer<float> buffer;
    // Stays 0 when no reader could be created, which tells a failed load from a decoded file.
    double sampleRate = 0.0;
};

inline DecodedAudio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    // Without this the manager knows no formats and could not create a reader for any file.
    formats.registerBasicFormats();
    DecodedAudio audio;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->sampleRate;
    // The buffer needs its full size before the read, which fills existing storage. The casts
    // limit a file to the range of int.
    audio.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

inline juce::File fixtureFile (const std::string& name)
{
    return juce::File (sourcePath ("tests/transcription/fixtures/" + name));
}

// Takes the bare name and adds the extension, unlike fixtureFile, which expects the complete file
// name.
inline DecodedAudio readFixture (const std::string& name) { return readAudio (fixtureFile (name + ".wav")); }

// The notes written into a fixture's MIDI file: "pitch,start,end" lines after a header.
inline std::vector<mg::Note> readWrittenNotes (const std::string& name)
{
    std::vector<mg::Note> notes;
    std::ifstream in (fixtureFile (name + ".notes.csv").getFullPathName().toStdString());
    std::string line;
    // The first line is dropped unseen, so a file without a header would lose its first note.
    std::getline (in, line);
    while (std::getline (in, line))
    {
        // Stream extraction splits at white space, so "60,0.5,1.25" becomes "60 0.5 1.25" before
        // parsing.
        std::replace (line.begin(), line.end(), ',', ' ');
        std::istringstream fields (line);
        mg::Note n;
        // Blank or malformed lines are skipped silently, and anything after the third field is
        // ignored.
        if (fields >> n.pitch >> n.start >> n.end)
        {
            n.velocity = 0.75f;
            n.confidence = 1.0f;
            notes.push_back (n);
        }
    }
    return notes;
}

struct NoteScore
{
    int matched = 0;
    double precision = 0.0, recall = 0.0, f = 0.0;
};

// Note-level precision, recall and F-measure: a detected note matches a written one of the
// same pitch whose onset lies within the tolerance; each note matches at most once, closest
// onsets first.
inline NoteScore scoreNotes (const std::vector<mg::Note>& detected, const std::vector<mg::Note>& written, double onsetTolerance)
{
    struct Pair
    {
        double distance;
        size_t d, w;
    };
    std::vector<Pair> pairs;
    for (size_t d = 0; d < detected.size(); ++d)
        for (size_t w = 0; w < written.size(); ++w)
            if (detected[d].pitch == written[w].pitch
                && std::abs (detected[d].start - written[w].start) <= onsetTolerance)
                pairs.push_back ({ std::abs (detected[d].start - written[w].start), d, w });
    // Taking the closest pairs first decides who gets a contested note. With written onsets 1.00
    // and 1.06 and one detected at 1.05, the distance 0.01 wins over 0.05: precision is 1, recall
    // 0.5 and f about 0.67. Note ends play no part.
    std::sort (pairs.begin(), pairs.end(), [] (const Pair& a, const Pair& b) { return a.distance < b.distance; });

    std::vector<bool> usedD (detected.size()), usedW (written.size());
    NoteScore s;
    for (const auto& p : pairs)
    {
        if (usedD[p.d] || usedW[p.w])
            continue;
        usedD[p.d] = usedW[p.w] = true;
        ++s.matched;
    }
    // An empty list scores 0 rather than dividing by zero, so two empty lists also give f = 0, not
    // 1.
    s.precision = detected.empty() ? 0.0 : (double) s.matched / (double) detected.size();
    s.recall = written.empty() ? 0.0 : (double) s.matched / (double) written.size();
    s.f = s.precision + s.recall > 0.0 ? 2.0 * s.precision * s.recall / (s.precision + s.recall) : 0.0;
    return s;
}

inline std::string describeNotes (const std::vector<mg::Note>& notes)
{
    std::ostringstream out;
    for (const auto& n : notes)
        out << n.pitch << "@" << n.start << "-" << n.end << " ";
    return out.str();
}

inline bool isSortedByStartThenPitch (const std::vector<mg::Note>& notes)
{
    // Starting at 1 makes empty and single-note lists count as sorted. Notes equal in start and
    // pitch are accepted in either order.
    for (size_t i = 1; i < notes.size(); ++i)
        if (notes[i].start < notes[i - 1].start
            || (notes[i].start == notes[i - 1].start && notes[i].pitch < notes[i - 1].pitch))
            return false;
    return true;
}

// A buffer of the given channels holding a function of time.
template <typename Fn>
juce::AudioBuffer<float> makeBuffer (int channels, int samples, double rate, Fn fn)
{
    // The new buffer's contents are not initialised; the loops below write every sample. The
    // function receives the channel index and the time in seconds, so the rate must not be 0.
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, fn (ch, (double) i / rate));
    return b;
}

} // namespace mgtest
