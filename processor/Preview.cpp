// The preview: the input passes through, and while the transport runs the loaded sample
// and/or the published notes (through a small 32-voice synthesiser) are added on top of
// channels 0 and 1. Runs on the audio thread: it never waits on dataLock (single try-locks
// only) and allocates nothing for blocks up to the size given to prepareToPlay.
#include "processor/MelograProcessor.h"

#include "processor/TempoRange.h"

#include <cmath>

namespace
{
constexpr int minScratchSize = 1024;
constexpr int maxLoopLapsPerBlock = 64; // a block never spans more laps of a real sample
constexpr int numPreviewVoices = 32;

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
} // namespace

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

    if (! playing || n == 0 || c == 0)
    {
        outputPeak = outputPeak * 0.85f;
        return;
    }

    std::shared_ptr<juce::AudioBuffer<float>> sample;
    if (! dataLock.tryEnter())
        return; // busy: skip the preview for this block
    sample = audioBuffer;
    dataLock.exit();
    if (sample == nullptr)
        return;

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
            return;
        }
    }

    const double dt = 1.0 / hostSampleRate;
    const double step = sampleRate / hostSampleRate;
    const auto* prev = parameters.getRawParameterValue ("prev");
    const float gain = finiteOrZero (juce::Decibels::decibelsToGain (prev != nullptr ? prev->load() : -6.0f));
    const int mode = listenMode;

    const bool playSample = (mode == 0 || mode == 2) && sample->getNumChannels() > 0;
    const float sampleLevel = mode == 2 ? 0.6f : 1.0f;
    const float* source0 = playSample ? sample->getReadPointer (0) : nullptr;
    const float* source1 = playSample ? sample->getReadPointer (sample->getNumChannels() > 1 ? 1 : 0) : nullptr;
    const int sourceLength = sample->getNumSamples();

    std::shared_ptr<const std::vector<mg::Note>> notes;
    if ((mode == 1 || mode == 2) && dataLock.tryEnter())
    {
        notes = publishedNotes;
        dataLock.exit();
    }

    float* out0 = buffer.getWritePointer (0);
    float* out1 = c >= 2 ? buffer.getWritePointer (1) : nullptr;

    double x = sampleRate * pos;   // fractional read index into the sample
    double lapBase = pos;          // time of block sample 0 within the current lap
    double windowStart = pos;      // notes starting from here on are still to be triggered
    int laps = 0;
    double newPos = pos + n * dt;
    float peak = 0.0f;

    const int scratchSize = (int) juce::jmin (previewLeft.size(), previewRight.size());
    for (int offset = 0; offset < n && scratchSize > 0; offset += scratchSize)
    {
        const int count = juce::jmin (scratchSize, n - offset);
        float* left = previewLeft.data();
        float* right = previewRight.data();
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);

        if (playSample)
        {
            for (int i = 0; i < count; ++i)
            {
                if (x >= 0.0 && x < (double) (sourceLength - 1))
                {
                    const int k = (int) x;
                    const float f = (float) (x - k);
                    left[i] += (source0[k] + (source0[k + 1] - source0[k]) * f) * sampleLevel;
                    right[i] += (source1[k] + (source1[k + 1] - source1[k]) * f) * sampleLevel;
                }
                x += step;
                if (x >= sourceLength - 1 && loop)
                    x = 0.0;
            }
        }

        if (notes != nullptr)
        {
            // The notes of this piece of the block, lap by lap: at the loop point the voices
            // are released and the notes from the start of the sample sound again.
            const int end = offset + count;
            int i = offset;
            for (;;)
            {
                const double endTime = lapBase + end * dt;
                if (! loop || endTime < duration || laps >= maxLoopLapsPerBlock)
                {
                    // Also with no samples left: the notes right after a wrap at the end of
                    // the piece are triggered now and sound from the next sample on.
                    renderMidiPreview (*notes, left + (i - offset), right + (i - offset), end - i, windowStart, endTime, dt);
                    windowStart = endTime;
                    break;
                }

                // The first sample of the next lap.
                int wrap = i;
                while (wrap < end && lapBase + wrap * dt < duration)
                    ++wrap;

                renderMidiPreview (*notes, left + (i - offset), right + (i - offset), wrap - i, windowStart, duration, dt);
                for (auto& voice : voices)
                    voice.released = true;

                lapBase -= duration;
                windowStart = 0.0;
                i = wrap;
                ++laps;
            }
        }

        for (int i = 0; i < count; ++i)
        {
            const float l = finiteOrZero (gain * left[i]);
            const float r = finiteOrZero (gain * right[i]);
            out0[offset + i] += l;
            if (out1 != nullptr)
                out1[offset + i] += r;
            peak = juce::jmax (peak, std::abs (l), std::abs (r));
        }
    }

    outputPeak = juce::jmax (peak, outputPeak * 0.85f);

    if (newPos >= duration)
    {
        if (loop)
        {
            // The same laps as the note timeline above; a block is never longer than a few.
            for (int lap = 0; newPos >= duration && lap < maxLoopLapsPerBlock; ++lap)
                newPos -= duration;
            if (newPos >= duration)
                newPos = 0.0;
            if (notes == nullptr)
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
