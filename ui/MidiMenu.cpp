#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::showMidiMenu() {}
juce::PopupMenu Content::buildMidiMenu() const { return {}; }
void Content::midiMenuChosen (int) {}

} // namespace mgui
