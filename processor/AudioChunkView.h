#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mg
{

// WAV (RIFF, RF64) and AIFF (FORM) files are lists of chunks, and JUCE's readers parse every
// kind of metadata chunk they know, some of them in time that grows with the square of the
// file's size (a WAV label of length 0 reads the rest of the file; an AIFF comment count is
// read record by record past its chunk). Nothing here uses that metadata, so the readers are
// given a view of the file that holds only its header and the chunks that describe and hold
// the audio: "fmt ", "data" and "ds64" of a WAV file; "FVER", "COMM" and "SSND" of an AIFF
// file; the first of each, in the file's order.
//
// Every chunk of the list is checked on the way, in one pass over the file (time linear in
// its size): the file is refused when a chunk other than the audio data claims more bytes
// than the file holds (a broken list; the audio data itself may be cut short, which is a
// truncated file, read as far as it goes), or when its format chunk counts more channels
// than a sample may have (maxFileChannels: JUCE builds a layout of one speaker type per
// channel, and its types end at discreteChannel0 + 127).
//
// Returns the view, owning the stream; the stream itself when it is not a chunk file (MP3,
// FLAC, Ogg Vorbis); null when the file is refused. Reads start at the stream's position.
std::unique_ptr<juce::InputStream> withAudioChunksOnly (std::unique_ptr<juce::InputStream> file);

} // namespace mg
