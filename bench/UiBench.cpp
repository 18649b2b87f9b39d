// The piano roll's editing cost on the message thread, in the real editor's window (run it
// under a display, e.g. xvfb-run), on a 90-second sample with 600 notes of which 50 are
// selected: one drag event while moving them (the window's event, the pointer dispatch, the
// stale-gesture check, the copy of the notes and the moved selection, a hit test as the
// cursor makes it, the repaint request), and one commit of a moved list (the processor's
// sort, undo push and publish, the notes read back and the selection found in them).
#include "EditorBenchSupport.h"

#include <cmath>

namespace
{
constexpr double seconds = mgbench::musicSeconds;
constexpr double rate = mgbench::musicRate;
constexpr int noteCount = 600;
constexpr int selectedCount = 50;

using mgbench::benchEditor;
using mgbench::benchProcessor;
mgbench::WindowMouse mouse;

// The processor holds a 90 s sample and a result with the notes, shown at once.
void prepareSample (MelograProcessor& p)
{
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, (int) (seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sample->getNumSamples(); ++i)
            sample->setSample (ch, i, 0.1f * (float) std::sin (i * 0.01));

    mg::Result r;
    r.notes = mgbench::notesOver90Seconds (noteCount);
    r.bpm = 120.0;
    r.valid = true;
    auto result = std::make_shared<const mg::Result> (std::move (r));
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.audioBuffer = sample;
        p.audioSampleRate = rate;
        p.audioNumSamples = sample->getNumSamples();
        p.result = result;
    }
    p.setParameterValue ("quant", 0.0f);
    p.setParameterValue ("clean", 0.0f);
    p.restoredDecode = true;
    p.generation++;
}

mgui::Content& content() { return benchEditor->getContent(); }

// The content's notes as the analysis gave them, nothing selected yet, an empty history.
void resetRoll()
{
    auto& p = *benchProcessor;
    p.clearEdits();
    p.undoStack.clear();
    p.redoStack.clear();
    auto& c = content();
    c.notes = p.buildNotes();
    c.viewStart = 0.0;
    c.viewLength = seconds;
    c.selection.clear();
    for (int i = 0; i < selectedCount; ++i)
        c.selection.insert (i * (noteCount / selectedCount));
}

void sendMouse (juce::Point<float> design, bool buttonDown) { mouse.send (*benchEditor, design, buttonDown); }

void BM_NoteDragEvent (benchmark::State& state)
{
    resetRoll();
    auto& c = content();
    const auto press = c.noteBounds (c.notes[(size_t) *c.selection.begin()]).getCentre();
    mouse.pause();
    sendMouse (press, false);
    sendMouse (press, true);
    if (c.dragMode != 1)
    {
        state.SkipWithError ("the press did not arm a move");
        return;
    }

    bool out = false;
    int hits = 0;
    for (auto _ : state)
    {
        // Back and forth, by 40 units and a row, so that every event moves the notes.
        out = ! out;
        const auto p = press + (out ? juce::Point<float> (40.0f, -9.0f) : juce::Point<float> (20.0f, 9.0f));
        sendMouse (p, true);
        hits += c.noteAt (p) >= 0 ? 1 : 0;
        c.repaint (mgui::rollArea.toNearestInt());
    }
    benchmark::DoNotOptimize (hits);
    const bool moved = c.notesMoved;
    sendMouse (press, false);
    if (! moved)
        state.SkipWithError ("the drag did not move the notes");
}
BENCHMARK (BM_NoteDragEvent)->Unit (benchmark::kMicrosecond);

void BM_CommitMovedNotes (benchmark::State& state)
{
    resetRoll();
    auto& c = content();

    // Two lists that differ in the selected notes, moved 0.7 s later and back, so that
    // every commit sorts them into another place.
    const auto start = c.notes;
    auto moved = start;
    for (int k : c.selection)
    {
        moved[(size_t) k].start += 0.7;
        moved[(size_t) k].end += 0.7;
    }

    bool there = false;
    for (auto _ : state)
    {
        there = ! there;
        c.commitEdit (there ? moved : start, "Nota movida");
    }
    if (c.selection.size() != (size_t) selectedCount)
        state.SkipWithError ("the selection did not follow the moved notes");
    state.counters["undo entries"] = (double) benchProcessor->undoStack.size();
}
BENCHMARK (BM_CommitMovedNotes)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runOnEditor (
        argc, argv, "bench_ui",
        [] (MelograProcessor& p) {
            prepareSample (p);
            return juce::String();
        },
        [] (const mgui::Content& c) {
            return c.notes.size() != (size_t) noteCount || ! c.revealDone ? "the editor does not show the " + juce::String (noteCount) + " notes"
                                                                          : juce::String();
        });
}
