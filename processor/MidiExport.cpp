// MIDI export: the notes the user sees, as a type-1 Standard MIDI File in the "MIDI" folder
// of the settings folder, named after the loaded sample; no file at all when it fails.
#include "processor/MelograProcessor.h"

#include "processor/SettingsFolder.h"
#include "transcription/MidiFileBuilder.h"

#include <cstdio>

namespace
{
// File systems take at most 255 bytes in a name (255 UTF-16 units where names are UTF-16,
// never more than the UTF-8 bytes). The hidden temporary written beside the export adds 26
// bytes to the base ("." before it; "_MELOGRA", "_temp", up to eight hex digits and ".mid"
// after it), and a number of its own when that name is taken: the base leaves room for all.
constexpr int maxBaseBytes = 255 - 26 - 4;

// The longest start of `text` that is at most `maxBytes` long in UTF-8, whole characters only.
juce::String firstUtf8Bytes (const juce::String& text, int maxBytes)
{
    auto end = text.getCharPointer();
    for (int bytes = 0; ! end.isEmpty(); ++end)
    {
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*end);
        if (bytes > maxBytes)
            break;
    }
    return juce::String (text.getCharPointer(), end);
}

// The exported file name: the sample's name without its last extension, made legal and
// shortened to fit, or "sample" when nothing of it remains.
juce::String exportFileName (const juce::String& sampleFileName)
{
    auto base = firstUtf8Bytes (juce::File::createLegalFileName (
                                    juce::File::createFileWithoutCheckingPath (sampleFileName).getFileNameWithoutExtension()),
                                maxBaseBytes);
    if (base.isEmpty())
        base = "sample";
    return base + "_MELOGRA.mid";
}

// Writes the file to `destination` and reads it back; true only when both worked and the
// copy on disk holds what was written.
bool writeAndCheck (const juce::MidiFile& midi, const juce::File& destination)
{
    {
        juce::FileOutputStream out (destination, 16384);
        if (! out.openedOk())
            return false;
        if (! midi.writeTo (out, 1))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    juce::FileInputStream in (destination);
    if (! in.openedOk())
        return false;
    juce::MidiFile readBack;
    if (! readBack.readFrom (in, false) || readBack.getNumTracks() != midi.getNumTracks())
        return false;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        // The reader adds no events; the writer may add an end-of-track event.
        if (readBack.getTrack (t)->getNumEvents() < midi.getTrack (t)->getNumEvents())
            return false;
    return true;
}

// Moves the finished file over the target in one step, so that the target is either the
// old file or the complete new one. rename() replaces atomically where the system allows it.
bool moveIntoPlace (const juce::File& from, const juce::File& to)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    return from.moveFileTo (to);
}
} // namespace

juce::File MelograProcessor::exportMidiFile (const std::vector<mg::Note>& notes)
{
    const auto folder = mg::getSettingsFolder().getChildFile ("MIDI");
    (void) folder.createDirectory();

    juce::String sampleName;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        sampleName = audioFileName;
    }

    const auto file = folder.getChildFile (exportFileName (sampleName));
    const auto midi = mg::createMidiFile (notes, getEffectiveBpm());

    // Written beside the target and moved over it only when complete: a failed export never
    // leaves a partial file, and never leaves an older export that looks like this one.
    bool written = false;
    if (folder.isDirectory())
    {
        const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
        written = writeAndCheck (midi, temporary.getFile()) && moveIntoPlace (temporary.getFile(), file);
    } // a temporary file left over is deleted here

    if (written)
        return file;

    // Whatever stays on disk (an earlier export the folder would not let go of) is not this
    // export: callers take an existing file as success.
    (void) file.deleteFile();
    return {};
}
