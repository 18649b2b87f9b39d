#include "ui/FileBrowser.h"

namespace mgui
{

bool openFolderInFileBrowser (const juce::File&) { return false; }
bool showFileInFileBrowser (const juce::File&) { return false; }

} // namespace mgui
