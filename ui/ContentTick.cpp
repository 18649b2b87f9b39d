// The content's clock: polling the processor for new samples, results and settings, the
// reveal animation of freshly detected notes, the flash, following the playhead, repainting
// what changed, and the time and pitch windows.
#include "ui/Content.h"

#include "processor/MelograProcessor.h"
#include "ui/TimeAxis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mgui
{

namespace
{
// Timetable of the reveal, in seconds of revealClock.
constexpr double sweepDelay = 0.45;   // the sweep starts moving
constexpr double sweepDuration = 3.0; // and crosses the waveform in this time
constexpr double showAllAfter = 3.6;  // every note not shown yet appears
constexpr double revealEndsAfter = 3.75;
constexpr double particleFlight = 0.62;  // a particle reaches its note after this long
constexpr float particleLifetime = 1.4f; // in flights; it fades out after arriving
constexpr float flashDecayPerSecond = 1.2f;

// The nominal time per waveform peak the overview is built with.
constexpr double secondsPerPeak = 256.0 / 22050.0;

// The pitch window never reaches beyond the piano's keys; pitchHigh is the exclusive bound.
constexpr int lowestPitch = 21;
constexpr int highestPitch = 108;
constexpr int minimumRows = 30;

const char* const settingsRebuiltText = "Ajustes nuevos: se rehicieron las notas (Ctrl+Z vuelve a tu edición)";

// Two pointers name the same object's lifetime: compared by control block, which a later
// object can never share while one of them is held.
template <typename A, typename B>
bool sameOwner (const A& a, const B& b) noexcept
{
    return ! a.owner_before (b) && ! b.owner_before (a);
}

// The sample's duration in seconds, at least 1, and the length of one 4/4 bar.
double sampleSeconds (const MelograProcessor& p)
{
    const double rate = std::max (p.audioSampleRate.load(), 1.0);
    return std::max ((double) p.audioNumSamples.load() / rate, 1.0);
}

double barSeconds (const MelograProcessor& p)
{
    const double bpm = p.getEffectiveBpm();
    return 240.0 / (bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0);
}

// Folds values into one 64-bit number; a change in any one value always changes it.
class Digest
{
public:
    void bits (juce::uint64 v) noexcept { state = (state ^ v) * 0x100000001b3ull; }
    void number (double v) noexcept
    {
        juce::uint64 b = 0;
        std::memcpy (&b, &v, sizeof (b));
        bits (b);
    }
    void integer (juce::int64 v) noexcept { bits ((juce::uint64) v); }
    void pointer (const void* p) noexcept { bits ((juce::uint64) (juce::pointer_sized_uint) p); }
    void point (juce::Point<float> p) noexcept
    {
        number (p.x);
        number (p.y);
    }
    juce::uint64 value() const noexcept { return state; }

private:
    juce::uint64 state = 0xcbf29ce484222325ull;
};

// Everything the painters show, except the motion that animTime drives: the processor's
// sample, analysis, transport, tempo and parameters, the content's reveal, notes, view,
// selection, drags, hover and status, and the pointer's events (hover looks and drags
// follow it).
juce::uint64 pictureSignature (const Content& c)
{
    auto& p = c.processor;
    Digest d;

    d.integer (p.generation.load());
    d.integer (p.analysing.load());
    d.number (p.progress.load());
    d.integer (p.playing.load());
    d.integer (p.looping.load());
    d.integer (p.listenMode.load());
    d.number (p.playPosition.load());
    d.number (p.outputPeak.load());
    d.number (p.bpmOverride.load());
    d.number (p.hostBpm.load());
    d.integer (p.audioNumSamples.load());
    for (auto* parameter : p.getParameters())
        d.number (parameter->getValue());
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        d.pointer (p.result.get());
        d.pointer (p.waveform.get());
        d.pointer (p.publishedNotes.get());
        d.pointer (p.editedNotes.get());
    }
    d.integer (c.getTheme());

    d.number (c.revealClock);
    d.integer (c.revealDone);
    d.number (c.revealProgress);
    d.number (c.flash);
    d.integer (c.revealedCount);
    d.integer ((juce::int64) c.particles.size());
    for (const auto& particle : c.particles)
        d.number (particle.age);
    d.integer ((juce::int64) c.notes.size());
    for (const auto& n : c.notes)
    {
        d.integer (n.pitch);
        d.number (n.start);
        d.number (n.end);
        d.number (n.velocity);
    }
    d.integer ((juce::int64) c.selection.size());
    for (int index : c.selection)
        d.integer (index);
    d.number (c.viewStart);
    d.number (c.viewLength);
    d.integer (c.pitchLow);
    d.integer (c.pitchHigh);
    d.integer (c.hoverId);
    d.integer (c.pressedId);
    d.integer (c.fileDragOver);
    d.integer (c.midiDragActive);
    d.point (c.midiDragPos);
    d.integer (c.dragMode);
    d.integer (c.notesMoved);
    d.integer (c.lassoActive);
    d.point (c.lassoStart);
    d.point (c.lassoEnd);

    const auto now = juce::Time::getMillisecondCounter();
    d.bits ((juce::uint64) c.statusText.hashCode64());
    d.integer (now < c.statusUntil);
    d.integer ((juce::int32) (c.statusUntil - now) > 0);

    d.integer (c.backgroundCache.isNull());
    d.number (c.backgroundScale);

    d.integer (c.pointerWatch.events);
    return d.value();
}
} // namespace

void Content::tick (double dt)
{
    // 1. A new sample or a new analysis result.
    const int generation = processor.generation.load();
    if (generation != seenGeneration)
    {
        seenGeneration = generation;
        particles.clear();
        revealedCount = 0;
        flash = 0.0f;
        selection.clear();

        // The undo history belongs to one sample: a new one starts afresh, while decoding the
        // same sample again keeps the user's edits reachable with undo.
        {
            std::weak_ptr<juce::AudioBuffer<float>> sample;
            {
                const juce::SpinLock::ScopedLockType lock (processor.dataLock);
                sample = processor.audioBuffer;
            }
            if (! sameOwner (sample, historySample))
            {
                processor.undoStack.clear();
                processor.redoStack.clear();
                historySample = sample;
            }
        }

        // A failed analysis leaves the previous result in place and says why.
        const auto error = processor.getAnalysisError();
        if (error.isNotEmpty())
            showStatus (error);

        if (const auto result = processor.getResult())
        {
            resetView();
            revealNotes = processor.buildNotes();
            revealTimes.assign (revealNotes.size(), -1.0f);
            sweptFlags.assign (revealNotes.size(), false);
            fitPitchRange (revealNotes);

            const bool restored = processor.restoredDecode.exchange (false);
            // Notes already shown before (the result did not change, as after a failed
            // analysis) are not revealed again as if they were new.
            const bool seenBefore = sameOwner (result, generationResult);
            generationResult = result;
            if (restored || seenBefore)
            {
                revealDone = true;
                revealClock = 10.0;
            }
            else
            {
                revealDone = false;
                revealClock = 0.0;
            }
        }
        else
        {
            generationResult.reset();
            showEmptyRoll();
        }
    }

    // 2. Notes follow the settings and the result.
    {
        const auto settings = processor.getNoteSettings();
        const auto result = processor.getResult();
        const bool settingsChanged = settings != lastSettings;
        const bool resultChanged = ! sameOwner (result, lastResult);

        // lastSettings.mode < 0: the first build of this content, which must keep the edits
        // a restored state brought.
        if (settingsChanged && ! resultChanged && lastSettings.mode >= 0 && processor.hasEdits())
        {
            processor.clearEdits();
            selection.clear();
            showStatus (juce::String (juce::CharPointer_UTF8 (settingsRebuiltText)));
        }

        if (settingsChanged || resultChanged)
        {
            selection.clear();
            lastResult = result;
            lastSettings = settings;
            // One note build: the list just published is the one shown.
            processor.publishNotes();
            std::shared_ptr<const std::vector<mg::Note>> published;
            {
                const juce::SpinLock::ScopedLockType lock (processor.dataLock);
                published = processor.publishedNotes;
            }
            notes = published != nullptr ? *published : processor.buildNotes();
            if (revealDone)
                fitPitchRange (notes);
        }
    }

    // 3. The reveal: the sweep crosses the waveform and sends a particle from each note's start.
    if (revealClock >= 0.0 && ! revealDone)
    {
        revealClock += dt;
        revealProgress = (float) juce::jlimit (0.0, 1.0, (revealClock - sweepDelay) / sweepDuration);
        const float sweep = waveformArea.getX() + waveformArea.getWidth() * revealProgress;

        const auto* peaks = waveformPeaks.get();
        for (size_t i = 0; i < revealNotes.size() && i < sweptFlags.size(); ++i)
        {
            if (sweptFlags[i])
                continue;
            const float x = timeToX (revealNotes[i].start, viewStart, viewLength);
            if (x > sweep)
                continue;

            sweptFlags[i] = true;
            const double t = xToTime (x, viewStart, viewLength);
            float peak = 0.0f;
            if (peaks != nullptr && t >= 0.0)
            {
                const auto k = (size_t) (t / secondsPerPeak);
                if (k < peaks->size())
                    peak = (*peaks)[k];
            }
            const float y = waveformArea.getY() + waveformArea.getHeight() * 0.5f
                            - peak * waveformArea.getHeight() * 0.45f;
            particles.push_back ({ (int) i, 0.0f, x, y });
        }

        if (revealProgress >= 1.0f && revealClock > showAllAfter)
            for (auto& shownAt : revealTimes)
                if (shownAt < 0.0f)
                    shownAt = (float) revealClock;

        if (revealClock > revealEndsAfter)
        {
            revealDone = true;
            flash = 1.0f;
        }
    }

    // 4. Particles fly on, also after the reveal; a note shows when its particle arrives.
    for (auto& particle : particles)
    {
        particle.age += (float) (dt / particleFlight);
        if (particle.age >= 1.0f && particle.noteIndex >= 0 && (size_t) particle.noteIndex < revealTimes.size()
            && revealTimes[(size_t) particle.noteIndex] < 0.0f)
        {
            revealTimes[(size_t) particle.noteIndex] = (float) revealClock;
            ++revealedCount;
        }
    }
    particles.erase (std::remove_if (particles.begin(), particles.end(),
                                     [] (const Particle& p) { return p.age > particleLifetime; }),
                     particles.end());

    // 5. The flash fades.
    if (flash > 0.0f)
        flash = std::max (flash - flashDecayPerSecond * (float) dt, 0.0f);

    // 6. The view follows the playhead when it leaves the window.
    if (processor.playing.load())
    {
        const double position = processor.playPosition.load();
        if (position < viewStart || position > viewStart + viewLength)
            viewStart = std::max (position - 0.05 * viewLength, 0.0);
    }

    animTime += dt;

    // 8. Repaint: everything when anything shown has changed (or the surface is busy), else
    // only what moves by itself: the chord strip's shimmer and the MIDI card's pulse.
    juce::RectangleList<int> areas;
    const auto signature = pictureSignature (*this);
    const bool busy = processor.analysing.load() || (revealClock >= 0.0 && ! revealDone);
    if (signature != paintedSignature || busy)
    {
        paintedSignature = signature;
        areas.add (getLocalBounds());
    }
    else if (revealDone)
    {
        areas.add (chordStripArea.expanded (2.0f).getSmallestIntegerContainer());
        if (! notes.empty())
            areas.add (controlBounds (ControlId::midiCard).expanded (3.0f).getSmallestIntegerContainer());
    }
    for (const auto& area : areas)
        repaint (area);
    lastTickRepaint = std::move (areas);
}

void Content::showEmptyRoll()
{
    revealClock = -1.0;
    revealDone = false;
    particles.clear();
    revealNotes.clear();
    revealTimes.clear();
    sweptFlags.clear();
    resetView();
    pitchLow = 38;
    pitchHigh = 87;
}

void Content::resetView()
{
    const double duration = sampleSeconds (processor);
    const double bar = barSeconds (processor);

    // Whole bars when the last one is filled by more than 0.35 of a bar, else the sample's
    // exact end. The small allowance keeps an exact 0.35 from rounding up by float error.
    const double bars = std::max (std::ceil (duration / bar - 0.35 - 1e-9), 1.0);
    viewStart = 0.0;
    viewLength = std::max (bars * bar, duration);
}

void Content::zoomBy (double factor)
{
    if (! (factor > 0.0) || ! std::isfinite (factor))
        return;

    const double duration = sampleSeconds (processor);
    const double bar = barSeconds (processor);

    auto length = viewLength * factor;
    if (length < 0.5)
        length = 0.5;
    else
        length = std::min (length, std::max (bar + 1.05 * duration, 1.0));

    const double start = viewStart + viewLength / 2.0 - length / 2.0;
    viewLength = length;
    viewStart = start < 0.0 ? 0.0 : std::min (start, std::max (duration - length / 2.0, 0.0));
}

void Content::fitPitchRange (const std::vector<mg::Note>& list)
{
    if (list.empty())
    {
        pitchLow = 38;
        pitchHigh = 87;
        return;
    }

    // Edited or restored notes may lie beyond the keyboard; the window works on the keys.
    int lowest = highestPitch, highest = lowestPitch;
    for (const auto& n : list)
    {
        const int pitch = juce::jlimit (lowestPitch, highestPitch, (int) n.pitch);
        lowest = std::min (lowest, pitch);
        highest = std::max (highest, pitch);
    }

    int lo = lowest - 2;
    int hi = highest + 3;
    while (hi - lo < minimumRows)
    {
        lo -= 1;
        if (hi - lo < minimumRows)
            hi += 1;
    }

    // pitchHigh is exclusive: the top key, 108, keeps its row.
    pitchLow = std::max (lo, lowestPitch);
    pitchHigh = std::min (hi, highestPitch + 1);
}

} // namespace mgui
