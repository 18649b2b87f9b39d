#pragma once

// The MIDI card's menu and its save flow: the parts that tests reach directly.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mgui
{

class Content;

// The menu's result handler, holding the content through a safe pointer: a result arriving
// after the content has gone does nothing.
std::function<void (int)> midiMenuHandler (Content& content);

// The file a save writes for the name the user chose: that name with the extension "mid"
// when it has another one or none (letter case ignored).
juce::File midiSaveTarget (const juce::File& chosen);

// Copies source over target through a temporary file beside the target, moved into place
// only when complete: a failed copy leaves an existing target as it was.
bool copyThroughTemporary (const juce::File& source, const juce::File& target);

// The save dialog's callback for an exported file: safe pointer to the content.
std::function<void (const juce::FileChooser&)> midiSaveHandler (Content& content, const juce::File& exported);

// What the save dialog's callback does with the chosen file: nothing for an empty one
// (cancelled); when the extension had to be added and that file exists (the dialog asked
// about another name), the content asks before replacing it; otherwise the exported file is
// copied there and the status line says whether that worked.
void saveExportedMidi (Content& content, const juce::File& exported, const juce::File& chosen);

} // namespace mgui
