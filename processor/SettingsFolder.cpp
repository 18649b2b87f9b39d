#include "processor/SettingsFolder.h"

namespace mg
{

juce::File getSettingsFolder()
{
    // JUCE's portable documents folder (the shell's personal folder on Windows,
    // XDG_DOCUMENTS_DIR or ~/Documents on Linux).
    const auto base = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto folder = base.getChildFile ("QN-STUDIO").getChildFile ("MELOGRA");
    (void) folder.createDirectory();
    return folder;
}

} // namespace mg
