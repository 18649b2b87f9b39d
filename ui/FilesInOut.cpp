#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

bool Content::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void Content::fileDragEnter (const juce::StringArray&, int, int) {}
void Content::fileDragExit (const juce::StringArray&) {}
void Content::filesDropped (const juce::StringArray&, int, int) {}
void Content::loadSample (const juce::File&) {}
void Content::openSampleDialog() {}
void Content::midiCardDrag (const juce::MouseEvent&) {}
void Content::showRecentMenu() {}
juce::PopupMenu Content::buildRecentMenu() const { return {}; }
void Content::recentMenuChosen (int) {}

} // namespace mgui
