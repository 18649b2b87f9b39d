#include "processor/EditsString.h"

#include "processor/TextNumbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace mg
{
namespace
{
bool isRestorableNote (const Note& note) noexcept
{
    return note.pitch >= 0 && note.pitch <= 127
           && std::isfinite (note.start) && std::isfinite (note.end)
           && note.start >= 0.0 && note.start < note.end
           && std::isfinite (note.velocity) && note.velocity >= 0.0f && note.velocity <= 1.0f;
}

// C's atoi on the field (leading white space, optional sign, digits), but saturating
// instead of undefined on overflow; a saturated value is out of the pitch range anyway.
int readPitch (const juce::String& field)
{
    const auto value = std::strtol (field.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}
} // namespace

juce::String editsToString (const std::vector<Note>& notes)
{
    // A stream rather than String appends: each String append measures the whole text again.
    juce::MemoryOutputStream text;
    text.preallocate (notes.size() * 28);
    for (const auto& note : notes)
        text << juce::String (note.pitch) << ","
             << juce::String (note.start, 4) << ","
             << juce::String (note.end, 4) << ","
             << juce::String ((double) note.velocity, 3) << ";";
    return text.toString();
}

std::vector<Note> editsFromString (const juce::String& text)
{
    std::vector<Note> notes;

    // Walks the entries one at a time (rather than splitting the whole text at once), so a
    // huge damaged text costs no more than the notes it yields.
    auto rest = text.getCharPointer();
    while (! rest.isEmpty() && notes.size() < maxRestoredEdits)
    {
        auto entryEnd = rest;
        while (! entryEnd.isEmpty() && *entryEnd != ';')
            ++entryEnd;

        juce::StringArray fields;
        fields.addTokens (juce::String (rest, entryEnd), ",", "");

        if (fields.size() >= 4)
        {
            Note note;
            note.pitch = readPitch (fields[0]);
            note.start = readLeadingNumber (fields[1]);
            note.end = readLeadingNumber (fields[2]);
            note.velocity = (float) readLeadingNumber (fields[3]);
            note.confidence = 1.0f;
            if (isRestorableNote (note))
                notes.push_back (note);
        }

        rest = entryEnd;
        if (! rest.isEmpty())
            ++rest; // the ';'
    }
    return notes;
}

} // namespace mg
