// The preview: the input passes through, and while the transport runs the loaded sample
// and/or the published notes (through a small 32-voice synthesiser) are added on top of
// channels 0 and 1. Runs on the audio thread: it never waits on dataLock (single try-locks
// only), allocates nothing for blocks up to the size given to prepareToPlay, and frees
// nothing: the sample and note list it stops using go back to the message thread.
#include "processor/MelograProcessor.h"

#include "processor/PreviewHook.h"
#include "processor/TempoRange.h"

#include <cmath>

namespace
{
constexpr int minScratchSize = 1024;
constexpr int maxLoopLapsPerBlock = 64; // a block never spans more laps of a real sample
constexpr int numPreviewVoices = 32;

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

// Adds the scratch signals times the gain to the output channels (the right one may be
// missing); returns the piece's peak, which counts the right signal in any case.
float addToOutput (const float* left, const float* right, int count, float gain, float* out0, float* out1) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float l = finiteOrZero (gain * left[i]);
        const float r = finiteOrZero (gain * right[i]);
        out0[i] += l;
        if (out1 != nullptr)
            out1[i] += r;
        peak = juce::jmax (peak, std::abs (l), std::abs (r));
    }
    return peak;
}
} // namespace

std::atomic<mg::detail::PreviewBlockHook> mg::detail::previewBlockHook { nullptr };

// One playing block: what it plays, and how far it has got in the sample and in the note
// timeline. A block larger than the scratch signals is played in pieces that carry this on.
struct MelograProcessor::PreviewBlock
{
    int numSamples = 0;
    double duration = 0.0; // of the sample, in seconds
    bool loop = false;
    double dt = 0.0; // seconds per output sample
    float gain = 0.0f;

    // The sample as heard (no source when the listen mode leaves it out).
    const float* source0 = nullptr;
    const float* source1 = nullptr;
    int sourceLength = 0;
    double step = 0.0; // sample frames per output sample
    float sampleLevel = 1.0f;
    double readIndex = 0.0; // fractional frame of the next output sample

    // The notes as heard (none when the listen mode leaves them out).
    const std::vector<mg::Note>* notes = nullptr;
    double lapStart = 0.0;  // time of the block's first sample within the current lap
    double notesFrom = 0.0; // notes starting from here on are still to be triggered
    int laps = 0;

    double endPosition = 0.0; // the transport's position after the block, before any wrap
};

void MelograProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate that isn't a positive number would turn every time step into NaN.
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        hostSampleRate = sampleRate;

    for (auto& voice : voices)
        voice.reset();

    // Sized here so that processBlock never allocates; larger blocks are rendered in pieces.
    const auto size = (size_t) juce::jmax (samplesPerBlock, minScratchSize);
    previewLeft.assign (size, 0.0f);
    previewRight.assign (size, 0.0f);
}

void MelograProcessor::storeHostTempo (double bpm) noexcept
{
    // Non-finite tempi count as absent; a tempo outside the range the program works in
    // means no usable host tempo.
    if (! std::isfinite (bpm))
        return;
    hostBpm = mg::isUsableBpm (bpm) ? bpm : 0.0;
}

void MelograProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int c = buffer.getNumChannels();

    // Channels that carry input keep it; the preview is added on top.
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels() && ch < c; ++ch)
        buffer.clear (ch, 0, n);

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                storeHostTempo (*bpm);

    // Also while stopped, so that a replaced sample or note list goes back to the message
    // thread soon and is not kept alive until the next playing block.
    const bool snapshotsCurrent = takePreviewSnapshots();

    if (! playing || n == 0 || c == 0)
    {
        outputPeak = outputPeak * 0.85f;
        return;
    }
    if (! snapshotsCurrent)
        return; // dataLock busy, or no room to hand the old snapshots back: no preview this block

    if (const auto hook = mg::detail::previewBlockHook.load())
        hook (*this);

    PreviewBlock block;
    if (! beginPreviewBlock (block, n))
        return;

    float* out0 = buffer.getWritePointer (0);
    float* out1 = c >= 2 ? buffer.getWritePointer (1) : nullptr;
    float peak = 0.0f;

    const int scratchSize = (int) juce::jmin (previewLeft.size(), previewRight.size());
    for (int offset = 0; offset < n && scratchSize > 0; offset += scratchSize)
    {
        const int count = juce::jmin (scratchSize, n - offset);
        float* left = previewLeft.data();
        float* right = previewRight.data();
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);

        mixSample (block, left, right, count);
        renderNotesAcrossLoop (block, left, right, offset, count);
        peak = juce::jmax (peak, addToOutput (left, right, count, block.gain, out0 + offset,
                                              out1 != nullptr ? out1 + offset : nullptr));
    }

    outputPeak = juce::jmax (peak, outputPeak * 0.85f);
    advanceTransport (block);
}

bool MelograProcessor::takePreviewSnapshots() noexcept
{
    if (! dataLock.tryEnter())
        return false;

    // The audio side keeps what it plays from block to block; a snapshot the message thread
    // or the analysis has replaced since is handed back to the message thread whole (both or
    // neither), as this side may hold its last reference.
    const bool sampleChanged = previewSample != audioBuffer;
    const bool notesChanged = previewNotes != publishedNotes;
    const bool current = retiredSnapshots.hasRoomFor ((sampleChanged ? 1 : 0) + (notesChanged ? 1 : 0));
    if (current)
    {
        if (sampleChanged && retiredSnapshots.retire (previewSample))
            previewSample = audioBuffer;
        if (notesChanged && retiredSnapshots.retire (previewNotes))
            previewNotes = publishedNotes;
    }
    dataLock.exit();
    return current;
}

bool MelograProcessor::beginPreviewBlock (PreviewBlock& block, int numSamples) noexcept
{
    if (previewSample == nullptr)
        return false;

    const double sampleRate = audioSampleRate;
    const double duration = audioNumSamples / juce::jmax (sampleRate, 1.0);
    const bool loop = looping;
    double pos = playPosition;
    if (! (pos >= 0.0) || ! std::isfinite (pos))
        pos = 0.0;

    if (! (duration > 0.0) || ! std::isfinite (duration) || pos >= duration)
    {
        if (loop && duration > 0.0 && std::isfinite (duration))
        {
            pos = 0.0;
        }
        else
        {
            playing = false;
            playPosition = 0.0;
            return false;
        }
    }

    block.numSamples = numSamples;
    block.duration = duration;
    block.loop = loop;
    block.dt = 1.0 / hostSampleRate;
    block.gain = finiteOrZero (juce::Decibels::decibelsToGain (previewVolumeDb != nullptr ? previewVolumeDb->load() : -6.0f));

    const int mode = listenMode;
    const auto& sample = *previewSample;
    if ((mode == 0 || mode == 2) && sample.getNumChannels() > 0)
    {
        block.source0 = sample.getReadPointer (0);
        block.source1 = sample.getReadPointer (sample.getNumChannels() > 1 ? 1 : 0);
        block.sourceLength = sample.getNumSamples();
        block.step = sampleRate / hostSampleRate;
        block.sampleLevel = mode == 2 ? 0.6f : 1.0f;
        block.readIndex = sampleRate * pos;
    }

    if (mode == 1 || mode == 2)
        block.notes = previewNotes.get();
    block.lapStart = pos;
    block.notesFrom = pos;

    block.endPosition = pos + numSamples * block.dt;
    return true;
}

void MelograProcessor::mixSample (PreviewBlock& block, float* left, float* right, int count) const noexcept
{
    if (block.source0 == nullptr)
        return;

    const float* source0 = block.source0;
    const float* source1 = block.source1;
    const int length = block.sourceLength;
    double x = block.readIndex;
    for (int i = 0; i < count; ++i)
    {
        if (x >= 0.0 && x < (double) (length - 1))
        {
            const int k = (int) x;
            const float f = (float) (x - k);
            left[i] += (source0[k] + (source0[k + 1] - source0[k]) * f) * block.sampleLevel;
            right[i] += (source1[k] + (source1[k + 1] - source1[k]) * f) * block.sampleLevel;
        }
        x += block.step;
        if (x >= length - 1 && block.loop)
            x = 0.0;
    }
    block.readIndex = x;
}

void MelograProcessor::renderNotesAcrossLoop (PreviewBlock& block, float* left, float* right, int offset, int count)
{
    if (block.notes == nullptr)
        return;

    // The notes of this piece of the block, lap by lap: at the loop point the voices are
    // released and the notes from the start of the sample sound again.
    const double dt = block.dt;
    const int end = offset + count;
    int i = offset;
    for (;;)
    {
        const double endTime = block.lapStart + end * dt;
        if (! block.loop || endTime < block.duration || block.laps >= maxLoopLapsPerBlock)
        {
            // Also with no samples left: the notes right after a wrap at the end of the
            // piece are triggered now and sound from the next sample on.
            renderMidiPreview (*block.notes, left + (i - offset), right + (i - offset), end - i, block.notesFrom, endTime, dt);
            block.notesFrom = endTime;
            return;
        }

        // The first sample of the next lap.
        int wrap = i;
        while (wrap < end && block.lapStart + wrap * dt < block.duration)
            ++wrap;

        renderMidiPreview (*block.notes, left + (i - offset), right + (i - offset), wrap - i, block.notesFrom, block.duration, dt);
        for (auto& voice : voices)
            voice.released = true;

        block.lapStart -= block.duration;
        block.notesFrom = 0.0;
        i = wrap;
        ++block.laps;
    }
}

void MelograProcessor::advanceTransport (const PreviewBlock& block) noexcept
{
    double newPos = block.endPosition;
    if (newPos >= block.duration)
    {
        if (block.loop)
        {
            // The same laps as the note timeline; a block is never longer than a few.
            for (int lap = 0; newPos >= block.duration && lap < maxLoopLapsPerBlock; ++lap)
                newPos -= block.duration;
            if (newPos >= block.duration)
                newPos = 0.0;
            if (block.notes == nullptr) // the note timeline released them at the wrap already
                for (auto& voice : voices)
                    voice.released = true;
        }
        else
        {
            playing = false;
            newPos = 0.0;
        }
    }
    playPosition = newPos;
}

void MelograProcessor::renderMidiPreview (const std::vector<mg::Note>& notes, float* left, float* right,
                                          int numSamples, double startTime, double endTime, double dt)
{
    static_assert (sizeof (voices) / sizeof (voices[0]) == numPreviewVoices);

    // Trigger the notes that start in [startTime, endTime): the first free voice, or else
    // the quietest one (the lowest index among equals).
    for (const auto& note : notes)
    {
        if (! (startTime <= note.start && note.start < endTime))
            continue;

        int chosen = -1;
        for (int v = 0; v < numPreviewVoices; ++v)
            if (voices[v].note < 0)
            {
                chosen = v;
                break;
            }
        if (chosen < 0)
        {
            chosen = 0;
            for (int v = 1; v < numPreviewVoices; ++v)
                if (voices[v].level < voices[chosen].level)
                    chosen = v;
        }

        auto& voice = voices[chosen];
        voice.reset();
        // Kept inside the ranges the synthesiser is made for, so no voice can turn into
        // NaN (and then never fade out and free itself).
        voice.note = juce::jlimit (0, 127, (int) note.pitch);
        voice.velocity = std::isfinite (note.velocity) ? juce::jlimit (0.0f, 1.0f, note.velocity) : 0.0f;
        voice.endTime = std::isnan (note.end) ? note.start : note.end;
    }

    const float attack = (float) (1.0 - std::exp (-dt / 0.004));
    const float decay = (float) std::exp (-dt / 1.2);
    const float release = (float) std::exp (-dt / 0.09);

    for (auto& voice : voices)
    {
        if (voice.note < 0)
            continue;

        const float frequency = 440.0f * std::pow (2.0f, (float) (voice.note - 69) / 12.0f);
        const float inc = (float) (frequency * dt);

        double t = startTime;
        for (int i = 0; i < numSamples; ++i)
        {
            if (! voice.released && t >= voice.endTime)
                voice.released = true;

            if (voice.released)
            {
                voice.level *= release;
            }
            else
            {
                if (voice.level < 0.999f && voice.attackDone < 0.5f)
                    voice.level += (1.0f - voice.level) * attack;
                else
                    voice.level *= decay;
                if (voice.level > 0.98f)
                    voice.attackDone = 1.0f;
            }

            voice.trianglePhase += inc;
            if (voice.trianglePhase >= 1.0f)
                voice.trianglePhase -= std::floor (voice.trianglePhase);
            voice.sinePhase += 2.0f * inc;
            if (voice.sinePhase >= 1.0f)
                voice.sinePhase -= std::floor (voice.sinePhase);

            const float s = (0.7f * (4.0f * std::abs (voice.trianglePhase - 0.5f) - 1.0f)
                             + 0.3f * std::sin (6.2831855f * voice.sinePhase))
                            * voice.level * voice.velocity * 0.16f;
            left[i] += s;
            right[i] += s;
            t += dt;
        }

        if (voice.released && voice.level < 0.0001f)
            voice.note = -1;
    }
}
