// Mouse input on the controls of the surface: hover and cursors, knob and tempo gestures,
// seeking and scrolling on the timeline, the click rule and the click action of every
// control. Presses, drags and releases on the roll go to the roll editing, drags on the
// MIDI card to its drag-out.
#include "ui/Content.h"

#include "processor/MelograProcessor.h"
#include "ui/PointerRules.h"

#include <algorithm>
#include <utility>

namespace mgui
{

namespace
{
// The index is a control's id minus knobSens, so this order has to follow the order of the knob
// ids.
const char* const knobParameterIds[4] = { "sens", "quant", "minnote", "human" };

const char* const noSampleText = "Primero carga un sample (ABRIR o arrastralo)";
const char* const tempoDetectedText = "BPM detectado";
const char* const cleanOnText = "LIMPIAR encendido: quita armónicos y golpecitos sueltos";
const char* const cleanOffText = "LIMPIAR apagado: todas las notas que encontró la IA";

juce::String text (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

// Relies on the knob ids being consecutive; an id added between the first and the last would be
// treated as a knob.
bool isKnob (int id) noexcept { return id >= ControlId::knobSens && id <= ControlId::knobHuman; }

juce::RangedAudioParameter* knobParameter (MelograProcessor& p, int knobIndex)
{
    // An index of -1 means that no gesture is open. It gives null here, so callers test only the
    // pointer.
    if (knobIndex < 0 || knobIndex > 3)
        return nullptr;
    return p.parameters.getParameter (knobParameterIds[knobIndex]);
}

double sampleDuration (const MelograProcessor& p)
{
    // The rate is held to at least 1, which keeps the division finite while no sample rate is set.
    // For example, 441000 samples at 44100 give 10 seconds, and no samples give 0.
    return (double) p.audioNumSamples.load() / std::max (p.audioSampleRate.load(), 1.0);
}

juce::MouseCursor cursorFor (int id)
{
    switch (id)
    {
        case ControlId::none: return juce::MouseCursor::NormalCursor;
        case ControlId::bpmBox: return juce::MouseCursor::UpDownResizeCursor;
        default: return juce::MouseCursor::PointingHandCursor;
    }
}
} // namespace

//==============================================================================
void Content::endKnobGesture()
{
    // The index is cleared before the parameter is looked up, so a second call finds -1 and does
    // nothing. This lets both mouseDown and mouseUp call it without checking whether a gesture is
    // open.
    const int knob = std::exchange (gestureKnob, -1);
    if (auto* parameter = knobParameter (processor, knob))
        parameter->endChangeGesture();
}

void Content::mouseMove (const juce::MouseEvent& e)
{
    hoverId = controlAt (e.position);
    if (hoverId == ControlId::pianoRoll)
        setMouseCursor (revealDone ? rollCursorAt (e.position) : juce::MouseCursor (juce::MouseCursor::NormalCursor));
    else
        setMouseCursor (cursorFor (hoverId));
}

void Content::mouseExit (const juce::MouseEvent&)
{
    hoverId = -1;
}

void Content::mouseDown (const juce::MouseEvent& e)
{
    // A gesture whose release was lost (the window lost the pointer) ends before a new one.
    endKnobGesture();

    // The control under the press owns the whole gesture: drags and the release go by pressedId,
    // even when the pointer has left that control.
    pressedId = controlAt (e.position);
    dragStartY = e.position.y;
    midiDragActive = false;
    midiDragStarted = false;

    if (isKnob (pressedId))
    {
        const int knob = pressedId - ControlId::knobSens;
        if (auto* parameter = knobParameter (processor, knob))
        {
            // The host is told of the gesture before any value changes, so it can take the whole
            // drag as one change. endKnobGesture sends the matching end, and gestureKnob is set
            // only when a begin was sent.
            parameter->beginChangeGesture();
            gestureKnob = knob;
            dragStartValue = parameter->getValue();
        }
        return;
    }

    switch (pressedId)
    {
        case ControlId::bpmBox:
            // The same field serves both kinds of drag: it holds BPM here and a normalised value
            // for a knob. pressedId tells mouseDrag which one it is.
            dragStartValue = (float) processor.getEffectiveBpm();
            return;

        case ControlId::timeline:
            seekToPointer (e);
            return;

        case ControlId::pianoRoll:
            // When this press is refused, pressedId still names the roll, but no note drag or
            // lasso is started, so the drags and the release that follow change nothing.
            if (revealDone && processor.getResult() != nullptr)
                rollMouseDown (e);
            return;

        default:
            return;
    }
}

void Content::seekToPointer (const juce::MouseEvent& e)
{
    // Without samples the duration is 0 and there is nothing to seek in, so the play position is
    // left alone.
    if (processor.audioNumSamples.load() >= 1)
        processor.playPosition = seekTimeAt (viewStart, viewLength, e.position.x, sampleDuration (processor));
}

void Content::mouseDrag (const juce::MouseEvent& e)
{
    if (isKnob (pressedId))
    {
        // The value comes from the start value and the total travel, not from the previous event.
        // A parameter that snaps to few values would otherwise swallow each small movement.
        // gestureKnob is -1 when the press found no parameter, and then nothing is set.
        if (auto* parameter = knobParameter (processor, gestureKnob))
            parameter->setValueNotifyingHost (knobDragValue (dragStartValue, dragStartY - e.position.y, e.mods.isShiftDown()));
        return;
    }

    switch (pressedId)
    {
        case ControlId::bpmBox:
            // Worked out from the tempo at the press, so rounding to whole BPM does not add up
            // over the drag. The notes are published again on each event.
            processor.bpmOverride = tempoDragBpm (dragStartValue, dragStartY - e.position.y);
            processor.publishNotes();
            return;

        case ControlId::timeline:
            seekToPointer (e);
            return;

        case ControlId::pianoRoll:
            rollMouseDrag (e);
            return;

        case ControlId::midiCard:
            midiCardDrag (e);
            return;

        default:
            return;
    }
}

void Content::mouseUp (const juce::MouseEvent& e)
{
    // pressedId is cleared first, so each return below leaves no press behind. The roll's
    // right-click menu sets it to -1 itself, which makes the release after it do nothing here.
    const int id = std::exchange (pressedId, -1);

    if (isKnob (id))
    {
        endKnobGesture();
        // Unlike a tempo drag, a knob drag publishes the notes here once, at its end, and not on
        // each movement.
        processor.publishNotes();
        return;
    }

    // A release that ends a drag-out of the MIDI card must not count as a click, or it would open
    // the card's menu as well.
    if (midiDragActive || midiDragStarted)
    {
        midiDragActive = false;
        midiDragStarted = false;
        return;
    }

    if (id == ControlId::pianoRoll)
    {
        rollMouseUp (e);
        return;
    }

    // The click rule: the release must be over the control that was pressed, so sliding off a
    // button before letting go cancels it.
    if (id >= 0 && controlAt (e.position) == id)
        controlClicked (id);
}

void Content::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int id = controlAt (e.position);

    if (isKnob (id))
    {
        if (auto* parameter = knobParameter (processor, id - ControlId::knobSens))
        {
            // The reset is a complete gesture of its own, with begin and end around the single
            // change.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
        return;
    }

    if (id == ControlId::bpmBox)
    {
        // The analysed tempo is stored as an override like any other tempo; the override is not
        // removed.
        processor.bpmOverride = detectedTempo (processor.getResult().get());
        processor.publishNotes();
        showStatus (text (tempoDetectedText));
        return;
    }

    if (id == ControlId::pianoRoll && revealDone && processor.getResult() != nullptr)
        rollDoubleClick (e);
}

void Content::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int id = controlAt (e.position);

    if (isKnob (id))
    {
        if (auto* parameter = knobParameter (processor, id - ControlId::knobSens))
        {
            // A wheel has no press or release to mark a gesture, so each event opens and closes
            // its own.
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (
                knobWheelValue (parameter->getValue(), wheel.deltaY, wheel.isSmooth, parameter->getNumSteps()));
            parameter->endChangeGesture();
        }
        return;
    }

    if (id == ControlId::bpmBox)
    {
        // A purely horizontal movement would otherwise write the current tempo as an override and
        // publish the notes for no change.
        if (wheel.deltaY == 0.0f)
            return;
        processor.bpmOverride = tempoWheelBpm (processor.getEffectiveBpm(), wheel.deltaY);
        processor.publishNotes();
        return;
    }

    if (id == ControlId::timeline || id == ControlId::pianoRoll)
    {
        if (e.mods.isCtrlDown())
            zoomBy (wheelZoomFactor (wheel.deltaY));
        else
            viewStart = scrolledViewStart (viewStart, viewLength, sampleDuration (processor), wheel.deltaX, wheel.deltaY);
    }
}

//==============================================================================
void Content::controlClicked (int controlId)
{
    // The space key also comes through here for play, so a rule placed in a case holds for the
    // mouse and the keyboard alike.
    switch (controlId)
    {
        case ControlId::open:
            openSampleDialog();
            return;

        case ControlId::samples:
            showRecentMenu();
            return;

        case ControlId::settings:
            showSettingsMenu();
            return;

        case ControlId::modeMono:
        case ControlId::modePoly:
        case ControlId::modeChords:
        case ControlId::modeBass:
            // The parameter's value is the distance from modeMono, so the mode ids must stay
            // consecutive and in the order of the parameter's values.
            processor.setParameterValue ("mode", (float) (controlId - ControlId::modeMono));
            return;

        case ControlId::decode:
        {
            if (processor.audioNumSamples.load() < 1)
            {
                showStatus (text (noSampleText));
                return;
            }
            // A reveal is running while its clock is at 0 or more and it is not done; -1 stands
            // for no reveal. A click during an analysis or a reveal is ignored, so it cannot start
            // a second run.
            const bool revealing = revealClock >= 0.0 && ! revealDone;
            if (processor.analysing.load() || revealing)
                return;

            // The state of the last reveal is dropped before the new analysis starts. With
            // revealDone false, the roll's mouse editing and the MIDI menu stay closed until the
            // new notes have been revealed.
            revealClock = -1.0;
            revealDone = false;
            particles.clear();
            revealNotes.clear();
            // The new analysis replaces the edited notes; this keeps them one undo away.
            if (processor.hasEdits())
                processor.clearEdits();
            // A restored project's analysis that ended while no editor was open leaves its
            // flag set; this run is the user's own and is revealed.
            processor.restoredDecode = false;
            processor.startAnalysis();
            return;
        }

        case ControlId::midiCard:
            if (revealDone && ! notes.empty())
                showMidiMenu();
            return;

        case ControlId::play:
            if (processor.audioNumSamples.load() > 0)
            {
                const bool wasPlaying = processor.playing.load();
                // Play at the end of the sample starts over from 0. A seek to the far right can
                // leave the position exactly at the duration, which is why equality counts.
                // Pausing keeps the position.
                if (! wasPlaying && processor.playPosition.load() >= sampleDuration (processor))
                    processor.playPosition = 0.0;
                processor.playing = ! wasPlaying;
            }
            return;

        case ControlId::stop:
            processor.playing = false;
            processor.playPosition = 0.0;
            return;

        case ControlId::loop:
            processor.looping = ! processor.looping.load();
            return;

        case ControlId::listenAudio:
        case ControlId::listenMidi:
        case ControlId::listenMix:
            // Stored as the distance from listenAudio: 0 for audio, then the others in id order.
            processor.listenMode = controlId - ControlId::listenAudio;
            return;

        case ControlId::zoomOut:
            // A factor above 1 lengthens the view and one below shortens it. The two buttons use
            // reciprocal factors, so one click each way multiplies to 1.
            zoomBy (1.5);
            return;

        case ControlId::zoomIn:
            zoomBy (2.0 / 3.0);
            return;

        case ControlId::theme0:
        case ControlId::theme1:
        case ControlId::theme2:
            setTheme (controlId - ControlId::theme0);
            return;

        case ControlId::clean:
        {
            const auto* raw = processor.parameters.getRawParameterValue ("clean");
            const bool wasOn = raw != nullptr && raw->load() > 0.5f;
            processor.setParameterValue ("clean", wasOn ? 0.0f : 1.0f);
            // Read again after the change, so that the message tells what the parameter now holds
            // and not what was asked for.
            const bool isOn = raw != nullptr && raw->load() > 0.5f;
            showStatus (text (isOn ? cleanOnText : cleanOffText));
            return;
        }

        default:
            return;
    }
}

} // namespace mgui
