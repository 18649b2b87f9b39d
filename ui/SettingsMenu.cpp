#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::showSettingsMenu() {}
juce::PopupMenu Content::buildSettingsMenu() const { return {}; }
void Content::settingsMenuChosen (int) {}

} // namespace mgui
