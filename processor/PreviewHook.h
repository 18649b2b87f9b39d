#pragma once

#include <atomic>

class MelograProcessor;

namespace mg::detail
{

// Called on the audio thread in every playing block, right after processBlock took its
// snapshots of the sample and the note list and before it plays them. Null in the program;
// a test puts a function here to replace the processor's sample and notes while a block runs,
// at a known point.
using PreviewBlockHook = void (*) (MelograProcessor&);

extern std::atomic<PreviewBlockHook> previewBlockHook;

} // namespace mg::detail
