#pragma once

// Editing notes in the piano roll: the pieces of mgui::Content's roll editing that tests and
// benchmarks reach from outside.
#include "ui/RollGeometry.h"

#include <functional>

namespace mgui
{

class Content;

// The content's current view of the roll.
RollView rollViewOf (const Content& content);

// The result handler of the roll's context menu. It watches the content and does nothing
// once the content is gone (the editor closed while the menu was open).
std::function<void (int)> rollMenuHandler (Content& content);

// Item ids of the roll's context menu.
namespace RollMenuId
{
enum : int
{
    deleteNotes = 1,
    undo = 2,
    redo = 3,
    backToAnalysis = 4,
    selectAll = 5,
    tip = 9
};
}

} // namespace mgui
