#pragma once

#include "processor/NoteSettings.h"
#include "transcription/Result.h"
#include "ui/Assets.h"
#include "ui/ChordNaming.h"
#include "ui/ControlTexts.h"
#include "ui/Layout.h"
#include "ui/PointerWatch.h"
#include "ui/RollPainting.h"
#include "ui/SettingsMenu.h"
#include "ui/SpriteCache.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class MelograProcessor;

namespace mgui
{

// One particle of the reveal: it leaves the waveform where the sweep passes a note's start
// and flies to the note's row.
struct Particle
{
    int noteIndex = 0; // into Content::revealNotes
    float age = 0.0f;  // 0 at spawn, 1 on arrival
    float x = 0.0f;    // spawn point
    float y = 0.0f;
};

// Paints one button icon at the button's centre; empty for a button without icon.
using IconPainter = std::function<void (juce::Point<float> centre, bool active)>;

// The labels of the detection modes, indexed by the value of parameter "mode".
extern const char* const modeLabels[4];

// The whole surface of the editor: a 1600 x 1000 design canvas drawn by hand. It holds all
// user-interface state and reads and writes the processor directly, polling it every tick.
class Content : public juce::Component,
                public juce::FileDragAndDropTarget
{
public:
    explicit Content (MelograProcessor& p);
    ~Content() override;

    //==============================================================================
    // juce::Component
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    // Clock and view
    void tick (double dt);
    void resetView();
    // Nothing to reveal and an empty roll over the whole sample: a sample just loaded.
    void showEmptyRoll();
    void zoomBy (double factor);
    void fitPitchRange (const std::vector<mg::Note>& list);

    // Layout
    int controlAt (juce::Point<float> p) const;

    // Theme and status
    int getTheme() const;
    juce::Colour themeColour (float t, float alpha) const;
    juce::ColourGradient themeGradient (float x1, float x2) const;
    void setTheme (int index);
    void showStatus (const juce::String& text);

    // Painting
    void renderBackground (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    void drawLogoMark (juce::Graphics& g, juce::Rectangle<float> area);
    void paintChordStrip (juce::Graphics& g);
    void paintPianoRoll (juce::Graphics& g);
    float sweepX() const;
    void paintSweep (juce::Graphics& g);
    void paintParticles (juce::Graphics& g);
    void paintPlayhead (juce::Graphics& g);
    void drawButton (juce::Graphics& g, int controlId, bool active, const juce::String& caption,
                     const juce::String& label, IconPainter icon);
    void drawKnob (juce::Graphics& g, int knobIndex, float value, const juce::String& title,
                   const juce::String& valueText);
    void paintControls (juce::Graphics& g);
    void paintDecodeButton (juce::Graphics& g);
    void paintMidiCard (juce::Graphics& g);
    void paintCleanSwitch (juce::Graphics& g);
    void paintTransportBar (juce::Graphics& g);

    // Controls
    void controlClicked (int controlId);
    // Ends the host gesture a knob press opened, if one is still open (a lost release, a
    // new press, the content's destruction).
    void endKnobGesture();

    // Menus
    void showSettingsMenu();
    juce::PopupMenu buildSettingsMenu() const;
    void settingsMenuChosen (int id);
    void showMidiMenu();
    juce::PopupMenu buildMidiMenu() const;
    void midiMenuChosen (int id);
    void showRecentMenu();
    juce::PopupMenu buildRecentMenu() const;
    void recentMenuChosen (int id);
    juce::PopupMenu buildRollMenu() const;
    void rollMenuChosen (int id);

    // A press or drag on the timeline moves the play position under the pointer (once a
    // sample is loaded).
    void seekToPointer (const juce::MouseEvent& e);

    // Piano-roll editing; the roll branches of the mouse handlers and the cursor over the roll
    // (called by the pointer dispatch).
    void rollMouseDown (const juce::MouseEvent& e);
    void rollMouseDrag (const juce::MouseEvent& e);
    void rollMouseUp (const juce::MouseEvent& e);
    void rollDoubleClick (const juce::MouseEvent& e);
    juce::MouseCursor rollCursorAt (juce::Point<float> p) const;
    juce::Rectangle<float> noteBounds (const mg::Note& note) const;
    int noteAt (juce::Point<float> p) const;
    void commitEdit (std::vector<mg::Note> newNotes, const juce::String& status);
    void deleteSelection();
    void undo();
    void redo();

    // Files in and out; the MIDI card's drag-out (called by the pointer dispatch).
    void loadSample (const juce::File& file);
    void openSampleDialog();
    void midiCardDrag (const juce::MouseEvent& e);

    //==============================================================================
    // The state below is public so that tests and the painters read it as it is; only the
    // message thread (or the GL thread holding the message lock) touches it.
    std::shared_ptr<std::vector<float>> waveformPeaks;
    std::function<void (float)> onScale;
    MelograProcessor& processor;
    std::shared_ptr<Assets> assets;
    std::unique_ptr<juce::FileChooser> fileChooser;
    // The question asked before a save replaces a file the dialog did not ask about; it goes
    // with the content.
    std::unique_ptr<juce::AlertWindow> confirmBox;
    juce::Image backgroundCache;
    float backgroundScale = -1.0f;
    // While true (an interactive resize in progress), a scale change does not rebuild the
    // background: the old image is drawn scaled until the size settles and this is cleared.
    bool backgroundHeld = false;
    // The background with the roll's keyboard, rows and grid drawn on it, for the software
    // renderer: paint draws it in the background's place while none of what it shows changes,
    // and the roll's painter then draws only the notes (rollBaseDrawn).
    juce::Image rollBaseCache;
    RollBaseKey rollBaseKey;
    bool rollBaseDrawn = false;
    // paint leaves out the layers whose area the clip does not reach; true draws them all
    // (tests compare the two).
    bool paintEveryLayer = false;
    // The background image holds the chord strip's box fill, so the strip's painter leaves it
    // out while paint draws a frame over that image.
    bool stripBoxDrawn = false;
    std::vector<Particle> particles;
    std::vector<mg::Note> revealNotes;
    std::vector<mg::Note> notes;
    std::vector<float> revealTimes;
    std::vector<bool> sweptFlags;
    // Identity of the result the notes were last built from. A weak pointer keeps the
    // result's control block alive, so a later result can never share its identity (an
    // address comparison could: the allocator reuses freed memory).
    std::weak_ptr<const mg::Result> lastResult;
    // The sample the processor's undo and redo stacks belong to: a new generation of the same
    // sample (decoded again) keeps the history, one of another sample empties it.
    std::weak_ptr<juce::AudioBuffer<float>> historySample;
    // The result the last new generation showed. A generation that brings no other result (a
    // failed analysis keeps the old one) shows it again at once instead of revealing it.
    // (lastResult cannot tell: a tick between the result's arrival and the generation's step
    // has already built notes from it.)
    std::weak_ptr<const mg::Result> generationResult;
    // A digest of everything the painters show (except what moves with animTime) as the last
    // tick saw it: a tick repaints the whole surface only when it differs, else just the
    // parts that animate by themselves. lastTickRepaint is what the last tick repainted.
    juce::uint64 paintedSignature = 0;
    juce::RectangleList<int> lastTickRepaint;
    PointerWatch pointerWatch;
    mg::NoteSettings lastSettings { -1, 0.55f, 2, 28, 0.3f, 120.0, true };
    double revealClock = -1.0;
    double animTime = 0.0;
    float revealProgress = 0.0f;
    float flash = 0.0f;
    bool revealDone = false;
    int revealedCount = 0;
    int seenGeneration = 0;
    double viewStart = 0.0;
    double viewLength = 12.0;
    int pitchLow = 40;
    int pitchHigh = 84;
    int hoverId = -1;
    int pressedId = -1;
    float dragStartValue = 0.0f;
    float dragStartY = 0.0f;
    // The knob (0 to 3) whose host gesture a press opened and no release has closed; -1 none.
    int gestureKnob = -1;
    bool fileDragOver = false;
    bool midiDragActive = false;
    juce::Point<float> midiDragPos;
    // The current press has started a drag-out; it starts at most one, and its release is
    // never a click, also when the drag's end cleared midiDragActive before the release came.
    bool midiDragStarted = false;
    std::set<int> selection;
    std::vector<mg::Note> dragNotes;
    bool notesMoved = false;
    bool lassoActive = false;
    int dragMode = 0;
    juce::Point<float> dragStart;
    juce::Point<float> lassoStart;
    juce::Point<float> lassoEnd;
    juce::String statusText;
    juce::uint32 statusUntil = 0;

private:
    // The header's sample name, cut to fit; measured again only when the name changes.
    SampleNameFitter headerNameFitter;
    // Pictures of the controls, painted again only when their look changes.
    SpriteCache sprites;

    // The chord strip's chip windows and names, named again only when the notes, the view or
    // the tempo change (see paintChordStrip).
    ChordChipCache chordChipCache;

    // The about box of the settings menu, closed with the content.
    AboutBox aboutBox;

    // The published note list a note gesture or rubber band began on. Any replacement of
    // the notes publishes a new list (the tick after automation or a new analysis, undo, a
    // delete), so a gesture that finds another one drops itself instead of committing notes
    // built from the old list (see RollEditing.cpp).
    std::shared_ptr<const std::vector<mg::Note>> gestureList;
    std::shared_ptr<const std::vector<mg::Note>> currentPublishedList() const;
    bool noteGestureIsStale() const;
    void cancelNoteGesture();
    void showRollMenu (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};

// Drawing helpers shared by every painter of the surface.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);
// The chord strip's box, without its outline.
void fillChordStripBox (juce::Graphics& g);
// align 0: left end at x; 1: centred on x; otherwise right end at x.
void drawText (juce::Graphics& g, const juce::String& text, float x, float baselineY, const juce::Font& font,
               juce::Colour colour, int align);

} // namespace mgui
