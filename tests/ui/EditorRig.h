#pragma once

// The real editor of a real processor in a real window (under Xvfb in CI), driven through
// its peer as the window system would: mouse, wheel and keys arrive at design-canvas points
// converted to the window's coordinates at the editor's scale.
#include "processor/MelograProcessor.h"
#include "processor/ProcessorTestSupport.h"
#include "MessagePump.h"
#include "ui/Content.h"
#include "ui/MelograEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mgtest
{

class EditorRig
{
public:
    // scale: the editor's opening scale (stored as the processor's UI "scale" first).
    explicit EditorRig (float scale = 1.0f, std::unique_ptr<MelograProcessor> existing = nullptr)
        : processor (existing != nullptr ? std::move (existing) : std::make_unique<MelograProcessor>())
    {
        processor->uiState.setProperty ("scale", (double) scale, nullptr);
        openEditor();
    }

    // Opens the editor of a processor as it stands, its saved UI scale (or the lack of one)
    // included.
    explicit EditorRig (std::unique_ptr<MelograProcessor> existing)
        : processor (std::move (existing))
    {
        openEditor();
    }

    ~EditorRig()
    {
        closeEditor();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<MelograEditor*> (processor->createEditorIfNeeded()));
        if (editor == nullptr)
            throw std::runtime_error ("the processor's editor is not a MelograEditor");
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->toFront (true);
        content().grabKeyboardFocus();
        lastEventTime = juce::Time::currentTimeMillis();
    }

    // As a host closing the view: the processor hears of it first, then the editor goes.
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    MelograProcessor& proc() { return *processor; }
    MelograEditor& ed() { return *editor; }
    mgui::Content& content() { return editor->getContent(); }
    juce::ComponentPeer& peer()
    {
        auto* p = editor->getPeer();
        if (p == nullptr)
            throw std::runtime_error ("the editor has no window");
        return *p;
    }

    // A design-canvas point in the window's coordinates.
    juce::Point<float> toPeer (juce::Point<float> design) { return editor->getLocalPoint (&content(), design); }

    // A drag of files at a design point as the window system describes it to the peer.
    juce::ComponentPeer::DragInfo fileDrag (const juce::StringArray& files, juce::Point<float> design)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = toPeer (design).roundToInt();
        return info;
    }

    //==============================================================================
    // Pointer. Each separate action moves the event clock on by a second, so that two
    // presses never count as a double-click unless doubleClick asks for one.
    void move (juce::Point<float> p, juce::ModifierKeys mods = {}) { send (p, mods.withoutMouseButtons(), 1000); }
    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, bool right = false)
    {
        send (p, mods.withoutMouseButtons(), 1000);
        send (p, withButton (mods, right), 10);
    }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {}, bool right = false) { send (p, withButton (mods, right), 10); }
    void release (juce::Point<float> p, juce::ModifierKeys mods = {}) { send (p, mods.withoutMouseButtons(), 10); }
    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }
    void rightClick (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods, true);
        release (p, mods);
    }
    void doubleClick (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        click (p, mods);
        send (p, withButton (mods, false), 60);
        send (p, mods.withoutMouseButtons(), 10);
    }
    // A press at from, drag through steps points to to, release at to.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 4)
    {
        press (from, mods);
        for (int i = 1; i <= steps; ++i)
            dragTo (from + (to - from) * ((float) i / (float) steps), mods);
        release (to, mods);
    }
    // One wheel event; X11 sends steps of +-50/256.
    void wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods = {}, float deltaX = 0.0f)
    {
        juce::ModifierKeys::currentModifiers = mods;
        juce::MouseWheelDetails w;
        w.deltaX = deltaX;
        w.deltaY = deltaY;
        w.isReversed = false;
        w.isSmooth = false;
        w.isInertial = false;
        lastEventTime += 1000;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (p), lastEventTime, w);
        juce::ModifierKeys::currentModifiers = {};
    }
    // A mouse event at a point of the window itself, for the window's own parts that do not
    // follow the design canvas (the resize corner).
    void mouseInWindow (juce::Point<float> windowPoint, juce::ModifierKeys mods, juce::int64 advanceMs = 10)
    {
        lastEventTime += advanceMs;
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, windowPoint, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 lastEventTime);
    }
    bool key (const juce::KeyPress& k)
    {
        juce::ModifierKeys::currentModifiers = k.getModifiers();
        const bool used = peer().handleKeyPress (k);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    //==============================================================================
    // Clock: n ticks of dt seconds, as the editor's timer would give them.
    void tick (int n = 1, double dt = 1.0 / 60.0)
    {
        for (int i = 0; i < n; ++i)
            content().tick (dt);
    }

    // The surface painted into an image at a scale (pixels per design unit).
    juce::Image render (float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (1600.0f * scale), juce::roundToInt (1000.0f * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        content().paintEntireComponent (g, true);
        return image;
    }

    static juce::Colour pixelAt (const juce::Image& image, float designX, float designY, float scale = 1.0f)
    {
        return image.getPixelAt (juce::roundToInt (designX * scale), juce::roundToInt (designY * scale));
    }

    //==============================================================================
    // Sample and result set-up.
    // A sine tone written as a WAV file in a fresh folder under the test home, loaded
    // through the processor (the surface sees it on the next tick).
    juce::File loadTone (double seconds = 4.0, double hz = 440.0)
    {
        const auto file = folder.file ("tone-" + juce::String (++fileCount) + ".wav");
        const int rate = 44100;
        if (! writeWav (file, toneBuffer (2, (int) (seconds * rate), rate, hz), rate))
            throw std::runtime_error ("test sample not written");
        const auto error = processor->loadAudioFile (file);
        if (error.isNotEmpty())
            throw std::runtime_error (("test sample not loaded: " + error).toStdString());
        return file;
    }

    // Installs a hand-made result for the loaded sample and moves the generation on, as an
    // analysis would; the next tick starts the reveal (or shows the notes, when restored).
    void installNotes (std::vector<mg::Note> list, double bpm = 120.0, bool restored = false)
    {
        mg::Result r;
        r.notes = std::move (list);
        r.bpm = bpm;
        r.valid = true;
        installResult (*processor, std::move (r));
        processor->restoredDecode = restored;
        processor->generation++;
    }

    // Loads a tone, installs the notes as a restored result and ticks once: the roll shows
    // them at once and editing is open.
    void showNotes (std::vector<mg::Note> list, double seconds = 8.0, double bpm = 120.0)
    {
        loadTone (seconds);
        installNotes (std::move (list), bpm, true);
        tick();
    }

private:
    juce::ModifierKeys withButton (juce::ModifierKeys mods, bool right) const
    {
        return mods.withFlags (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
    }

    void send (juce::Point<float> design, juce::ModifierKeys mods, juce::int64 advanceMs)
    {
        lastEventTime += advanceMs;
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (design), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 lastEventTime);
    }

    TempFolder folder;
    int fileCount = 0;
    juce::int64 lastEventTime = 0;
    std::unique_ptr<MelograProcessor> processor;
    std::unique_ptr<MelograEditor> editor;
};

// The scales every pointer test runs at.
inline const float uiTestScales[] = { 0.6f, 1.0f, 1.5f };

} // namespace mgtest
