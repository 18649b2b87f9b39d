#pragma once

// What the sample-file tests share: the command-line encoders that write their files, and a
// file in memory that counts the bytes a decoder takes from it.
#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

namespace mgtest
{

// Whether a program of this name is an executable file in a folder of PATH.
inline bool hasProgram (const juce::String& name)
{
    const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
        {
            const auto candidate = juce::File (folder).getChildFile (name);
            if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return true;
        }
    return false;
}

// Runs a program with these arguments (the first names it), started directly, not through a
// shell, its output discarded. True when it ends within the time with exit code 0.
inline bool runProgram (const juce::StringArray& arguments, int timeoutMs = 120000)
{
    juce::ChildProcess process;
    return process.start (arguments, 0) && process.waitForProcessToFinish (timeoutMs) && process.getExitCode() == 0;
}

// An encoder's command line from a pattern of words separated by spaces, "%in" and "%out"
// standing for the two files (whole words, so paths with spaces stay one argument).
inline juce::StringArray encoderArguments (const juce::String& pattern, const juce::File& in, const juce::File& out)
{
    auto words = juce::StringArray::fromTokens (pattern, " ", {});
    for (auto& word : words)
        if (word == "%in")
            word = in.getFullPathName();
        else if (word == "%out")
            word = out.getFullPathName();
    return words;
}

// The bytes of a file, counting in bytesRead what the readers of the stream take from it:
// the measure of how often a decoder goes over the file.
class CountingInputStream : public juce::InputStream
{
public:
    CountingInputStream (const juce::MemoryBlock& bytes, juce::int64& bytesRead)
        : data (bytes, false), counter (bytesRead)
    {
    }

    juce::int64 getTotalLength() override { return data.getTotalLength(); }
    bool isExhausted() override { return data.isExhausted(); }
    juce::int64 getPosition() override { return data.getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return data.setPosition (newPosition); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const int n = data.read (destBuffer, maxBytesToRead);
        counter += juce::jmax (0, n);
        return n;
    }

private:
    juce::MemoryInputStream data;
    juce::int64& counter;
};

} // namespace mgtest
