// The processor's identity, programs, buses, theme file and first state.
#include "engine/Model.h"
#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

TEST (ProcessorCore, IdentityAndProgramsAreFixed)
{
    MelograProcessor p;
    EXPECT_EQ (p.getName(), "MELOGRA MIDI");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // The name doesn't depend on the index: 5 lies past the only program, yet gives the same text
    // as 0.
    EXPECT_EQ (p.getProgramName (0), "MELOGRA");
    EXPECT_EQ (p.getProgramName (5), "MELOGRA");

    // Selecting program 3 and renaming program 0 must both have no effect, so the index and the
    // name read the same afterwards.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "x");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "MELOGRA");

    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
}

TEST (ProcessorCore, StartsWithStereoBusesAndMemberDefaults)
{
    MelograProcessor p;
    // These are ASSERTs because getBus returns null for a bus that isn't there, and the lines
    // below dereference it.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getThreadName(), "MELOGRA");
    EXPECT_FALSE (p.isThreadRunning());

    EXPECT_TRUE (p.looping.load());
    EXPECT_FALSE (p.playing.load());
    EXPECT_EQ (p.listenMode.load(), 1);
    EXPECT_EQ (p.audioSampleRate.load(), 44100.0);
    EXPECT_EQ (p.hostSampleRate, 48000.0);
    EXPECT_EQ (p.generation.load(), 0);
    // MIDI notes run from 0 to 127, so -1 can't be mistaken for a sounding note, not even note 0.
    for (const auto& v : p.voices)
        EXPECT_EQ (v.note, -1);
    EXPECT_EQ (p.uiState.getType().toString(), "UI");
    EXPECT_EQ (p.parameters.state.getType().toString(), "MELOGRAPARAMS");
}

TEST (ProcessorCore, BusLayoutTable)
{
    struct Case
    {
        Set input, output;
        // False leaves outputBuses empty, which is a different layout from one holding a disabled
        // output bus.
        bool hasOutputBus;
        bool accepted;
    };
    // The accepted rows have a mono or stereo output and an input that is either the same set or
    // disabled. Matching sets alone aren't enough: 5.1 to 5.1 is refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::mono(), true, true },
        { Set::disabled(), Set::stereo(), true, true },
        { Set::disabled(), Set::mono(), true, true },
        { Set::mono(), Set::stereo(), true, false },
        { Set::stereo(), Set::mono(), true, false },
        { Set::create5point1(), Set::create5point1(), true, false },
        { Set::stereo(), Set::quadraphonic(), true, false },
        { Set::stereo(), Set::disabled(), false, false },
    };

    MelograProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        if (c.hasOutputBus)
            layout.outputBuses.add (c.output);
        // This only asks and leaves the current layout alone, so one processor serves all the
        // rows. JUCE itself refuses a layout whose bus counts differ from the processor's, as in
        // the row without an output bus.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (ProcessorCore, ThemeFileTable)
{
    struct Case
    {
        const char* text; // nullptr: no file
        int theme;
    };
    // Surrounding whitespace is ignored, digits are read up to the first other character ("1x"
    // gives 1, "x1" gives 0), and the number is held within 0 to 2, so "7" gives 2 and "-1" gives
    // 0. The twenty-digit row must end at 2 too, not wrap to some other value.
    const Case cases[] = {
        { " 2 \n", 2 },
        { "7", 2 },
        { "-1", 0 },
        { "1x", 1 },
        { "x1", 0 },
        { nullptr, 0 },
        { "", 0 },
        { "99999999999999999999", 2 },
        { "+1", 1 },
    };

    const auto file = mg::getSettingsFolder().getChildFile ("tema.txt");
    for (const auto& c : cases)
    {
        // Without this the nullptr row would still find the text of the row before it.
        file.deleteFile();
        if (c.text != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.text));
        }

        // Built anew for each row, after the file is written, because the theme is expected to be
        // set by construction alone.
        MelograProcessor p;
        // A missing property converts to 0, which would let the rows that expect 0 pass without
        // any theme set.
        ASSERT_TRUE (p.uiState.hasProperty ("theme"));
        EXPECT_EQ ((int) p.uiState["theme"], c.theme) << (c.text != nullptr ? c.text : "(no file)");
    }
    file.deleteFile();
}

TEST (ProcessorCore, ConstructionCreatesTheSettingsFolder)
{
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // A folder left by an earlier processor would make the final check pass whatever the
    // constructor does.
    docs.getChildFile ("QN-STUDIO").deleteRecursively();
    ASSERT_FALSE (docs.getChildFile ("QN-STUDIO").exists());

    MelograProcessor p;
    EXPECT_TRUE (docs.getChildFile ("QN-STUDIO").getChildFile ("MELOGRA").isDirectory());
}

TEST (ProcessorCore, ANewProcessorHasNoSample)
{
    MelograProcessor p;
    EXPECT_EQ (p.audioNumSamples.load(), 0);
    // With zero samples the call must return without raising analysing or starting the thread.
    p.startAnalysis();
    EXPECT_FALSE (p.analysing.load());
    EXPECT_FALSE (p.isThreadRunning());
    EXPECT_EQ (p.getResult(), nullptr);
    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (p.getAudioFileName().isEmpty());
}

TEST (ProcessorCore, TheModelIsLoadedOnceAndShared)
{
    MelograProcessor first;
    auto& model = mgnn::getModel();
    ASSERT_TRUE (model.loaded);
    ASSERT_FALSE (model.tensors.empty());
    // The address identifies the tensor's storage, so it can show a replacement even when the
    // values are equal.
    const auto* firstConstant = model.tensors[0].get();

    MelograProcessor second;
    EXPECT_TRUE (model.loaded);
    EXPECT_EQ (model.tensors[0].get(), firstConstant); // not read again
}
} // namespace
