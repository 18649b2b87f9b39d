#pragma once

#include "transcription/Result.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mg
{

// The user's edited notes as the one text property "edits" of the saved state: one entry
// "pitch,start,end,velocity;" per note, times with 4 decimals, velocity with 3.
juce::String editsToString (const std::vector<Note>& notes);

// Reads an "edits" text back. Malformed entries and entries that are not a playable note
// (finite 0 <= start < end, pitch 0..127, velocity 0..1) are skipped one by one; at most
// maxRestoredEdits notes are read. Restored notes get confidence 1.
std::vector<Note> editsFromString (const juce::String& text);

// Far more notes than 90 seconds of audio can give; bounds what a damaged state can cost.
constexpr size_t maxRestoredEdits = 100000;

} // namespace mg
