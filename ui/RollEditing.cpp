#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::rollMouseDown (const juce::MouseEvent&) {}
void Content::rollMouseDrag (const juce::MouseEvent&) {}
void Content::rollMouseUp (const juce::MouseEvent&) {}
void Content::rollDoubleClick (const juce::MouseEvent&) {}
juce::MouseCursor Content::rollCursorAt (juce::Point<float>) const { return juce::MouseCursor::NormalCursor; }
juce::Rectangle<float> Content::noteBounds (const mg::Note&) const { return {}; }
int Content::noteAt (juce::Point<float>) const { return -1; }
void Content::commitEdit (std::vector<mg::Note>, const juce::String&) {}
void Content::deleteSelection() {}
void Content::undo() {}
void Content::redo() {}
bool Content::keyPressed (const juce::KeyPress&) { return false; }
juce::PopupMenu Content::buildRollMenu() const { return {}; }
void Content::rollMenuChosen (int) {}

} // namespace mgui
