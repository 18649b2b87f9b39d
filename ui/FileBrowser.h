#pragma once

#include <juce_core/juce_core.h>

namespace mgui
{

// Opens a folder in the system's file browser. On Linux xdg-open is started with the path as
// its one argument, never through a shell. False when the folder does not exist or nothing
// could be started (no xdg-open on the PATH).
bool openFolderInFileBrowser (const juce::File& folder);

// Shows a file in its folder (the folder is opened; on Linux file browsers take no selection
// through xdg-open).
bool showFileInFileBrowser (const juce::File& file);

// Started file-browser processes that have not ended and been reaped yet (Linux; 0 elsewhere).
int fileBrowserProcessesPending();

} // namespace mgui
