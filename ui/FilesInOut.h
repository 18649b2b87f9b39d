#pragma once

// Samples in (dropped files, the open dialog, the recent-files menu) and the MIDI file out
// (the MIDI card's drag-out): the parts that tests and other files reach directly.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace mgui
{

class Content;

// The sample types taken in, as dropped-file extensions and as the open dialog's filter.
extern const char* const sampleExtensions;
extern const char* const sampleFilePatterns;

// A path whose extension is one of sampleExtensions (letter case ignored).
bool isSampleFile (const juce::String& path);

// The open dialog, starting at `start`: the system's own dialog where there is one (on
// Linux zenity or kdialog when installed, JUCE's own otherwise).
std::unique_ptr<juce::FileChooser> makeSampleChooser (const juce::File& start);

// The recent-files list as the menu offers it: the lines of listFile that hold an absolute
// path (a relative one would resolve against the process's working folder), in order. A
// missing file, or one that is not a regular file, reads as empty.
juce::StringArray readRecentPaths (const juce::File& listFile);

// The "SAMPLES" menu for a paths list: item i + 1 for each path i that names an existing
// file, 999 when none does, 900 to open the dialog, 901 to show the loaded sample's folder.
juce::PopupMenu buildRecentMenuFor (const Content& content, const juce::StringArray& paths);

// Acts on an id of that menu, the paths being those it was built from.
void chooseRecent (Content& content, const juce::StringArray& paths, int id);

// The menu's result handler: it holds the content through a safe pointer and a copy of the
// paths, so that a result arriving after the content has gone does nothing.
std::function<void (int)> recentMenuHandler (Content& content, juce::StringArray paths);

// The one item a drag-out of `file` hands to the system: on Linux a percent-encoded
// "file://" URI (JUCE's X11 drag source would otherwise send the raw path, which breaks at
// spaces, "%" and "#"), elsewhere the full path.
juce::String dragOutItem (const juce::File& file);

// Status texts shared by the drag-out and the MIDI menu.
extern const char* const midiExportFailedText;
extern const char* const folderNotOpenedText;

// What runs when the system's drag of the MIDI file ends, dropped or cancelled: the drag is
// over and the status line says where the file can go. Nothing once the content has gone.
std::function<void()> midiDragFinishedHandler (Content& content);

} // namespace mgui
