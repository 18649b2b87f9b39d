/*
 * Reads a file through a POSIX descriptor that the stream owns from open until its destructor
 * closes it. The position member is the only cursor: setPosition just stores it, and read hands it
 * to pread and advances it. The length is taken once at open, so isExhausted keeps using that size
 * if the file changes later.
 */
#include "processor/RegularFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mg
{

std::unique_ptr<RegularFileStream> RegularFileStream::open (const juce::File& file)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;

    struct stat info
    {
    };
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        return nullptr;
    }

    // make_unique could not reach the private constructor.
    return std::unique_ptr<RegularFileStream> (new RegularFileStream (descriptor, (juce::int64) info.st_size));
}

RegularFileStream::RegularFileStream (int descriptor, juce::int64 length)
    : fd (descriptor), totalLength (length)
{
}

RegularFileStream::~RegularFileStream()
{
    ::close (fd);
}

juce::int64 RegularFileStream::getTotalLength() { return totalLength; }

bool RegularFileStream::isExhausted() { return position >= totalLength; }

int RegularFileStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    auto* out = static_cast<char*> (destBuffer);
    int total = 0;
    while (total < maxBytesToRead)
    {
        const auto n = ::pread (fd, out + total, (size_t) (maxBytesToRead - total), (off_t) position);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and read errors both stop here, so the caller gets the bytes read so far,
        // possibly 0.
        if (n <= 0)
            break;
        total += (int) n;
        position += n;
    }
    return total;
}

juce::int64 RegularFileStream::getPosition() { return position; }

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;
    // Not clamped to the length: in a 100-byte file, position 150 is kept and isExhausted returns
    // true.
    position = newPosition;
    return true;
}

} // namespace mg
