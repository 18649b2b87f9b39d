// What the editor's benchmarks share: main's frame under a display, the real editor in a
// desktop window, mouse events given to that window, and notes spread over 90 seconds.
#pragma once

#include "BenchSupport.h"
#include "processor/MelograProcessor.h"
#include "ui/Content.h"
#include "ui/MelograEditor.h"

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace mgbench
{
#if JUCE_LINUX
// JUCE installs an X error handler only inside a JUCEApplication; Xlib's default one would
// end the program on a harmless error.
inline int ignoreXError (Display*, XErrorEvent*) { return 0; }
#endif

// runInScratchHome for a program that opens windows or draws with the window system's fonts:
// without a display it says so and ends (run it under xvfb-run).
inline int runWithDisplay (int argc, char** argv, const char* program, const std::function<int()>& body = runBenchmarks)
{
#if JUCE_LINUX
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "%s needs a display: run it under xvfb-run\n", program);
        return 0;
    }
    XSetErrorHandler (ignoreXError);
#else
    juce::ignoreUnused (program);
#endif
    return runInScratchHome (argc, argv, body);
}

// A processor's real editor in a desktop window with its timer stopped, so that only the
// benchmark gives ticks; one tick has run, so a result the processor holds is shown. Closed
// as a host closes it.
class EditorWindow
{
public:
    explicit EditorWindow (MelograProcessor& p)
        : processor (p),
          window (dynamic_cast<MelograEditor*> (p.createEditorIfNeeded()))
    {
        window->addToDesktop (0);
        window->setVisible (true);
        window->stopTimer();
        window->getContent().tick (1.0 / 60.0);
    }

    ~EditorWindow() { processor.editorBeingDeleted (window.get()); }

    MelograEditor& editor() { return *window; }
    mgui::Content& content() { return window->getContent(); }

private:
    MelograProcessor& processor;
    std::unique_ptr<MelograEditor> window;
};

// Mouse events as the window system gives them to the editor's window, at design points,
// 10 ms apart.
class WindowMouse
{
public:
    void send (MelograEditor& editor, juce::Point<float> design, bool buttonDown)
    {
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        juce::ModifierKeys::currentModifiers = mods;
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                            editor.getLocalPoint (&editor.getContent(), design), mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time += 10);
    }

    // A second's gap, so that the next press starts a gesture of its own.
    void pause() { time += 1000; }

private:
    juce::int64 time = 0;
};

// The processor and its editor the benchmarks work on while runOnEditor runs them.
inline MelograProcessor* benchProcessor = nullptr;
inline MelograEditor* benchEditor = nullptr;

// main of a benchmark on the real editor, under a display (runWithDisplay): `prepare` readies
// the processor, the editor opens on it (EditorWindow), `checkShown` looks at what it shows,
// and the benchmarks run on both. Either step can stop the program by returning why.
inline int runOnEditor (int argc, char** argv, const char* program,
                        const std::function<juce::String (MelograProcessor&)>& prepare,
                        const std::function<juce::String (const mgui::Content&)>& checkShown = nullptr)
{
    return runWithDisplay (argc, argv, program, [&] {
        MelograProcessor p;
        if (const auto failure = prepare (p); failure.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", failure.toRawUTF8());
            return 1;
        }
        EditorWindow window (p);
        if (const auto failure = checkShown != nullptr ? checkShown (window.content()) : juce::String();
            failure.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", failure.toRawUTF8());
            return 1;
        }
        const InUse<MelograProcessor> processorInUse (benchProcessor, p);
        const InUse<MelograEditor> editorInUse (benchEditor, window.editor());
        return runBenchmarks();
    });
}

// `count` notes spread over 90 s on rising and falling pitches, overlapping in time.
inline std::vector<mg::Note> notesOver90Seconds (int count)
{
    std::vector<mg::Note> notes;
    for (int i = 0; i < count; ++i)
    {
        mg::Note n;
        n.pitch = 48 + (i * 7) % 30;
        n.start = i * (musicSeconds - 1.0) / count;
        n.end = n.start + 0.3 + 0.1 * (i % 5);
        n.velocity = 0.5f + 0.05f * (float) (i % 9);
        n.confidence = 0.9f;
        notes.push_back (n);
    }
    return notes;
}
} // namespace mgbench
