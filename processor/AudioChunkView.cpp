#include "processor/AudioChunkView.h"

#include "processor/SampleDecoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace mg
{

namespace
{
// A stretch of the view: length bytes at viewStart are the file's bytes at fileStart.
struct Piece
{
    juce::int64 viewStart = 0;
    juce::int64 fileStart = 0;
    juce::int64 length = 0;
};

class AudioChunkView : public juce::InputStream
{
public:
    AudioChunkView (std::unique_ptr<juce::InputStream> source, std::vector<Piece> stretches)
        : file (std::move (source)), pieces (std::move (stretches))
    {
        if (! pieces.empty())
            totalLength = pieces.back().viewStart + pieces.back().length;
    }

    juce::int64 getTotalLength() override { return totalLength; }
    bool isExhausted() override { return position >= totalLength; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* out = static_cast<char*> (destBuffer);
        int total = 0;
        // The header and three chunks at most: a walk through them is as quick as a search.
        for (const auto& piece : pieces)
        {
            const auto end = piece.viewStart + piece.length;
            if (total >= maxBytesToRead || position < piece.viewStart)
                break;
            if (position >= end)
                continue;

            const auto wanted = (int) juce::jmin ((juce::int64) (maxBytesToRead - total), end - position);
            if (! file->setPosition (piece.fileStart + (position - piece.viewStart)))
                break;
            const int got = file->read (out + total, wanted);
            if (got <= 0)
                break;
            total += got;
            position += got;
            if (got < wanted)
                break;
        }
        return total;
    }

private:
    std::unique_ptr<juce::InputStream> file;
    std::vector<Piece> pieces;
    juce::int64 totalLength = 0;
    juce::int64 position = 0;
};

struct ChunkKinds
{
    bool littleEndian;
    const char* audio;               // may be cut short by the file's end
    std::array<const char*, 3> kept; // what JUCE's reader needs, the audio among them
    const char* format;              // where the channel count is
};

const ChunkKinds wavChunks { true, "data", { "fmt ", "data", "ds64" }, "fmt " };
const ChunkKinds aiffChunks { false, "SSND", { "FVER", "COMM", "SSND" }, "COMM" };

bool isId (const char* id, const char* name) { return std::memcmp (id, name, 4) == 0; }

// The channel count of a "fmt " (little-endian, after the format tag) or "COMM" chunk
// (big-endian, first); the chunk's header has just been read.
bool channelsFit (juce::InputStream& in, juce::int64 chunkSize, bool littleEndian)
{
    char start[4];
    if (chunkSize < 4 || in.read (start, 4) != 4)
        return true;
    const auto channels = littleEndian ? juce::ByteOrder::littleEndianShort (start + 2)
                                       : juce::ByteOrder::bigEndianShort (start);
    return channels <= maxFileChannels;
}

// The pieces of the view, from the 12 bytes of the file's header on; nothing when the file
// is refused. One read of each chunk's header, buffered: however many chunks there are,
// the walk reads the file at most once.
std::optional<std::vector<Piece>> audioChunkPieces (juce::InputStream& source, juce::int64 origin,
                                                    juce::int64 total, const ChunkKinds& kinds)
{
    juce::BufferedInputStream in (source, 1 << 16);
    std::vector<Piece> pieces { { 0, origin, 12 } };
    std::vector<const char*> found;
    juce::int64 viewEnd = 12;

    for (juce::int64 at = 12; at + 8 <= total;)
    {
        char header[8];
        in.setPosition (origin + at);
        if (in.read (header, 8) != 8)
            break;
        const auto size = kinds.littleEndian ? (juce::int64) juce::ByteOrder::littleEndianInt (header + 4)
                                             : (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
        const auto left = total - (at + 8);
        if (! isId (header, kinds.audio) && size > left)
            return std::nullopt;
        if (isId (header, kinds.format) && ! channelsFit (in, size, kinds.littleEndian))
            return std::nullopt;

        const auto padded = size + (size & 1);
        for (const auto* kind : kinds.kept)
        {
            if (! isId (header, kind) || std::find (found.begin(), found.end(), kind) != found.end())
                continue;
            found.push_back (kind);
            const auto length = 8 + juce::jmin (padded, left);
            pieces.push_back ({ viewEnd, origin + at, length });
            viewEnd += length;
        }
        at += 8 + padded;
    }
    return pieces;
}
} // namespace

std::unique_ptr<juce::InputStream> withAudioChunksOnly (std::unique_ptr<juce::InputStream> file)
{
    if (file == nullptr)
        return nullptr;

    const auto origin = file->getPosition();
    const auto total = file->getTotalLength() - origin;

    char magic[4] = {};
    const bool readMagic = file->read (magic, 4) == 4;
    file->setPosition (origin);
    if (! readMagic || total < 12)
        return file;

    const ChunkKinds* kinds = nullptr;
    if (isId (magic, "RIFF") || isId (magic, "RF64"))
        kinds = &wavChunks;
    else if (isId (magic, "FORM"))
        kinds = &aiffChunks;
    else
        return file;

    auto pieces = audioChunkPieces (*file, origin, total, *kinds);
    if (! pieces)
        return nullptr;
    return std::make_unique<AudioChunkView> (std::move (file), std::move (*pieces));
}

} // namespace mg
