// An independent reader of MIDI files for the tests: mido, through
// tests/processor/read_midi_with_mido.py, which prints what a file holds as JSON.
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace mgtest
{
// What mido finds in the file. A void var when it cannot run, with `problem` saying why
// (python3 or mido missing: the caller skips); when mido cannot read the file, a failure of
// the running test, with `problem` left empty.
inline juce::var readWithMido (const juce::File& file, juce::String& problem)
{
    const juce::File python ("/usr/bin/python3");
    if (! python.existsAsFile())
    {
        problem = "/usr/bin/python3 is not installed";
        return {};
    }
    {
        juce::ChildProcess check;
        if (! check.start (juce::StringArray { python.getFullPathName(), "-c", "import mido" }))
        {
            problem = "python3 does not start";
            return {};
        }
        check.readAllProcessOutput();
        if (check.getExitCode() != 0)
        {
            problem = "python3-mido is not installed";
            return {};
        }
    }

    const auto script = juce::File (MELOGRA_SOURCE_DIR).getChildFile ("tests/processor/read_midi_with_mido.py");
    juce::ChildProcess reader;
    if (! reader.start (juce::StringArray { python.getFullPathName(), script.getFullPathName(), file.getFullPathName() }))
    {
        problem = "the reader does not start";
        return {};
    }
    const auto output = reader.readAllProcessOutput();
    if (reader.getExitCode() != 0)
    {
        ADD_FAILURE() << "mido could not read " << file.getFullPathName() << ": " << output;
        return {};
    }
    return juce::JSON::parse (output);
}
} // namespace mgtest
