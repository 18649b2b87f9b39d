#include "ui/Content.h"

#include "processor/MelograProcessor.h"

namespace mgui
{

void Content::tick (double) { repaint(); }
void Content::resetView() {}
void Content::zoomBy (double) {}
void Content::fitPitchRange (const std::vector<mg::Note>&) {}

} // namespace mgui
