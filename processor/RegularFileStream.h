#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mg
{

// An input stream over a regular file only. Opening never blocks: a FIFO, a device or a
// directory is refused after the open, on the descriptor itself, so nothing can swap the
// file in between.
class RegularFileStream : public juce::InputStream
{
public:
    // Null when the file cannot be opened or is not a regular file.
    static std::unique_ptr<RegularFileStream> open (const juce::File& file);

    ~RegularFileStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    RegularFileStream (int descriptor, juce::int64 length);

    int fd;
    juce::int64 totalLength;
    juce::int64 position = 0;
};

} // namespace mg
