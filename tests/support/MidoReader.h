// An independent reader of MIDI files for the tests: mido, through
// tests/processor/read_midi_with_mido.py, which prints what a file holds as JSON.
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace mgtest
{
// What mido finds in the file: the JSON object the reader prints. Nothing when there is none,
// the running test then marked skipped (python3 or mido missing) or failed (mido could not read
// the file, or its output does not read as a JSON object); the caller returns.
inline std::optional<juce::var> readWithMido (const juce::File& file)
{
    const auto skip = [] (const char* why) {
        [&] { GTEST_SKIP() << why; }();
        return std::nullopt;
    };
    const juce::File python ("/usr/bin/python3");
    if (! python.existsAsFile())
        return skip ("/usr/bin/python3 is not installed");
    {
        juce::ChildProcess check;
        if (! check.start (juce::StringArray { python.getFullPathName(), "-c", "import mido" }))
            return skip ("python3 does not start");
        check.readAllProcessOutput();
        if (check.getExitCode() != 0)
            return skip ("python3-mido is not installed");
    }

    const auto script = juce::File (MELOGRA_SOURCE_DIR).getChildFile ("tests/processor/read_midi_with_mido.py");
    juce::ChildProcess reader;
    if (! reader.start (juce::StringArray { python.getFullPathName(), script.getFullPathName(), file.getFullPathName() }))
        return skip ("the reader does not start");
    const auto output = reader.readAllProcessOutput();
    if (reader.getExitCode() != 0)
    {
        ADD_FAILURE() << "mido could not read " << file.getFullPathName() << ": " << output;
        return std::nullopt;
    }
    auto read = juce::JSON::parse (output);
    if (! read.isObject())
    {
        ADD_FAILURE() << "mido's output for " << file.getFullPathName() << " does not read as a JSON object: " << output;
        return std::nullopt;
    }
    return read;
}
// The one track of a MIDI file as this program exports it, read by mido: a type 1 file at 960
// ticks a beat, its one track named "MELOGRA MIDI", with one tempo and an end of track. Nothing
// when mido gives nothing (see readWithMido) or the file is laid out otherwise (the running test
// then failed); the caller returns.
inline std::optional<juce::var> readExportedTrackWithMido (const juce::File& file)
{
    const auto read = readWithMido (file);
    if (! read)
        return std::nullopt;
    EXPECT_EQ ((int) (*read)["type"], 1) << file.getFullPathName();
    EXPECT_EQ ((int) (*read)["ticksPerBeat"], 960) << file.getFullPathName();
    const auto* tracks = (*read)["tracks"].getArray();
    if (tracks == nullptr || tracks->size() != 1)
    {
        ADD_FAILURE() << "mido finds " << (tracks == nullptr ? 0 : tracks->size()) << " tracks in " << file.getFullPathName()
                      << ", not one";
        return std::nullopt;
    }
    const auto& track = tracks->getReference (0);
    EXPECT_EQ (track["name"].toString(), "MELOGRA MIDI") << file.getFullPathName();
    EXPECT_TRUE ((bool) track["endOfTrack"]) << file.getFullPathName();
    const auto* tempos = track["tempos"].getArray();
    if (tempos == nullptr || tempos->size() != 1)
    {
        ADD_FAILURE() << "mido finds " << (tempos == nullptr ? 0 : tempos->size()) << " tempos in " << file.getFullPathName()
                      << ", not one";
        return std::nullopt;
    }
    return track;
}
} // namespace mgtest
