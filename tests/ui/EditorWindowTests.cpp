// The editor window: its opening scale, its size rules, what it remembers, the GPU switch
// and the clock it hands to the content. Real editors of real processors in real windows.
#include "EditorRig.h"

#include "processor/AnalysisTestHooks.h"
#include "processor/SettingsFolder.h"
#include "ui/GpuSetting.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
juce::File settingsFile (const char* name) { return mg::getSettingsFolder().getChildFile (name); }

double now() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

// Every test starts without the editor's settings files and leaves none behind.
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        for (auto* name : { "size.txt", "gpu.txt" })
        {
            auto f = settingsFile (name);
            if (f.isDirectory())
                f.deleteRecursively();
            else
                f.deleteFile();
        }
    }

    static void write (const char* name, const juce::String& text) { settingsFile (name).replaceWithText (text, false, false, "\r\n"); }
    static juce::String read (const char* name) { return settingsFile (name).loadFileAsString(); }

    // A rig on a fresh processor whose UI state holds scale (a void var: no property).
    static std::unique_ptr<mgtest::EditorRig> open (const juce::var& scale)
    {
        auto p = std::make_unique<MelograProcessor>();
        if (! scale.isVoid())
            p->uiState.setProperty ("scale", scale, nullptr);
        return std::make_unique<mgtest::EditorRig> (std::move (p));
    }
};

TEST_F (EditorWindow, OpensAtTheSavedScaleWithItsContentScaled)
{
    for (float scale : mgtest::uiTestScales)
    {
        mgtest::EditorRig rig (scale);
        EXPECT_EQ (rig.ed().getWidth(), juce::roundToInt (1600.0f * scale));
        EXPECT_EQ (rig.ed().getHeight(), juce::roundToInt (1000.0f * scale));
        EXPECT_EQ (rig.content().getWidth(), 1600);
        EXPECT_EQ (rig.content().getHeight(), 1000);
        const auto corner = rig.toPeer ({ 1600.0f, 1000.0f });
        EXPECT_NEAR (corner.x, 1600.0f * scale, 0.5f);
        EXPECT_NEAR (corner.y, 1000.0f * scale, 0.5f);
        EXPECT_NE (rig.ed().getPeer(), nullptr);
        EXPECT_EQ (rig.proc().getActiveEditor(), &rig.ed());
    }
}

struct OpeningCase
{
    juce::var saved;      // uiState "scale"; void: absent
    const char* sizeText; // "size.txt"; nullptr: absent
    int width, height;
};

TEST_F (EditorWindow, TheOpeningScaleComesFromTheStateThenTheSizeFileThenTheDefault)
{
    const OpeningCase cases[] = {
        { {}, nullptr, 1280, 800 },
        { 0.25, "1.150", 1840, 1150 }, // below 0.3: the file decides
        { 2.0, "1.150", 2400, 1500 },  // clamped
        { 0.4, nullptr, 960, 600 },
        { 1.25, "0.700", 2000, 1250 }, // the state wins over the file
        { {}, "not a number", 1280, 800 },
        { {}, "1.2", 1920, 1200 },
        { {}, "0.29", 1280, 800 },
        { {}, "0.45", 960, 600 },
        { {}, "9", 2400, 1500 },
        { {}, "", 1280, 800 },
        { "garbage", "1.000", 1600, 1000 },
        { std::numeric_limits<double>::quiet_NaN(), "1.100", 1760, 1100 },
    };
    for (const auto& k : cases)
    {
        clear();
        if (k.sizeText != nullptr)
            write ("size.txt", k.sizeText);
        auto rig = open (k.saved);
        // (JUCE's text form of a NaN double is undefined behaviour: name it here.)
        const auto savedText = k.saved.isDouble() && std::isnan ((double) k.saved) ? juce::String ("NaN") : k.saved.toString();
        const auto what = savedText + " / " + (k.sizeText != nullptr ? k.sizeText : "(none)");
        EXPECT_EQ (rig->ed().getWidth(), k.width) << what;
        EXPECT_EQ (rig->ed().getHeight(), k.height) << what;

        // The opening scale is remembered at once, in the state and in the file.
        const auto scale = (float) k.width / 1600.0f;
        EXPECT_FLOAT_EQ (rig->ed().getUiScale(), scale) << what;
        EXPECT_NEAR ((double) rig->proc().uiState.getProperty ("scale"), scale, 1e-6) << what;
        EXPECT_EQ (read ("size.txt"), juce::String (scale, 3)) << what;
    }
}

TEST_F (EditorWindow, TheSizeFileHoldsThreeDecimalsAndNoLineEnd)
{
    auto rig = open ({});
    EXPECT_EQ (read ("size.txt"), "0.800");
    EXPECT_EQ ((double) rig->proc().uiState.getProperty ("scale"), (double) 0.8f);
    rig->content().onScale (1.15f);
    EXPECT_EQ (read ("size.txt"), "1.150");
    EXPECT_EQ (settingsFile ("size.txt").getSize(), 5);
    EXPECT_FALSE (rig->content().backgroundHeld); // a menu choice is final at once
}

struct MenuScaleCase
{
    float asked;
    int width;
};

TEST_F (EditorWindow, TheMenuScaleIsClampedAndRememberedAtOnce)
{
    const MenuScaleCase cases[] = { { 1.2f, 1920 }, { 3.0f, 2400 }, { 0.1f, 960 }, { 0.8f, 1280 }, { 1.5f, 2400 } };
    mgtest::EditorRig rig (1.0f);
    for (const auto& k : cases)
    {
        rig.content().onScale (k.asked);
        EXPECT_EQ (rig.ed().getWidth(), k.width) << k.asked;
        EXPECT_EQ (rig.ed().getHeight(), k.width * 10 / 16) << k.asked;
        EXPECT_EQ (rig.ed().getScreenPosition(), juce::Point<int> (0, 0)) << k.asked;
        EXPECT_EQ (read ("size.txt"), juce::String ((float) k.width / 1600.0f, 3)) << k.asked;
        EXPECT_NEAR (rig.toPeer ({ 1600.0f, 1000.0f }).x, (float) k.width, 0.5f);
    }
}

struct BoundsCase
{
    int askedWidth, askedHeight;
};

TEST_F (EditorWindow, EveryResizeKeepsTheAspectRatioWithinTheLimits)
{
    const BoundsCase cases[] = { { 3000, 1000 }, { 500, 300 }, { 1700, 1000 }, { 2000, 1400 }, { 960, 1500 }, { 100, 2000 } };
    mgtest::EditorRig rig (1.0f);
    for (const auto& k : cases)
    {
        rig.ed().setBoundsConstrained ({ 0, 0, k.askedWidth, k.askedHeight });
        const int w = rig.ed().getWidth(), h = rig.ed().getHeight();
        const auto what = juce::String (k.askedWidth) + " x " + juce::String (k.askedHeight);
        EXPECT_GE (w, 960) << what;
        EXPECT_LE (w, 2400) << what;
        EXPECT_GE (h, 600) << what;
        EXPECT_LE (h, 1500) << what;
        EXPECT_NEAR ((double) w / (double) h, 1.6, 0.003) << what;
        EXPECT_FLOAT_EQ (rig.ed().getUiScale(), (float) w / 1600.0f) << what;
        EXPECT_NEAR ((double) rig.proc().uiState.getProperty ("scale"), (double) w / 1600.0, 1e-6) << what;
    }
}

TEST_F (EditorWindow, DraggingTheResizeCornerScalesTheCanvasAndWritesTheSizeOnceItSettles)
{
    for (float scale : mgtest::uiTestScales)
    {
        clear();
        mgtest::EditorRig rig (scale);
        rig.ed().stopTimer(); // the settling is driven by the test
        const auto before = read ("size.txt");
        ASSERT_EQ (before, juce::String (scale, 3));

        const auto w0 = (float) rig.ed().getWidth(), h0 = (float) rig.ed().getHeight();
        const juce::Point<float> grip (w0 - 3.0f, h0 - 3.0f);
        // Outwards, or inwards from the largest size.
        const float direction = scale >= 1.5f ? -1.0f : 1.0f;
        const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        rig.mouseInWindow (grip, {}, 1000);
        rig.mouseInWindow (grip, down);
        for (int step = 1; step <= 5; ++step)
            rig.mouseInWindow (grip + juce::Point<float> (40.0f, 20.0f) * (direction * (float) step), down);
        rig.mouseInWindow (grip + juce::Point<float> (200.0f, 100.0f) * direction, {});

        const int w = rig.ed().getWidth(), h = rig.ed().getHeight();
        EXPECT_EQ (w > (int) w0, direction > 0.0f) << scale;
        EXPECT_NE (w, (int) w0) << scale;
        EXPECT_GE (w, 960);
        EXPECT_NEAR ((double) w / (double) h, 1.6, 0.003) << scale;
        EXPECT_LE (w, 2400);
        // The canvas follows at once; the state holds the new scale at once.
        EXPECT_NEAR (rig.toPeer ({ 1600.0f, 1000.0f }).x, (float) w, 0.5f) << scale;
        EXPECT_NEAR ((double) rig.proc().uiState.getProperty ("scale"), (double) w / 1600.0, 1e-6);

        // The file and the background wait until the size has stayed put for a moment.
        EXPECT_TRUE (rig.content().backgroundHeld);
        EXPECT_FALSE (rig.ed().persistSettledScale (now()));
        EXPECT_EQ (read ("size.txt"), before);
        EXPECT_TRUE (rig.content().backgroundHeld);
        EXPECT_TRUE (rig.ed().persistSettledScale (now() + MelograEditor::scaleSettleSeconds + 0.01));
        EXPECT_EQ (read ("size.txt"), juce::String ((float) w / 1600.0f, 3)) << scale;
        EXPECT_FALSE (rig.content().backgroundHeld);
        EXPECT_FALSE (rig.ed().persistSettledScale (now() + 10.0)); // written once
    }
}

TEST_F (EditorWindow, TheTimerWritesTheSettledSize)
{
    mgtest::EditorRig rig (1.0f);
    rig.ed().setBoundsConstrained ({ 0, 0, 1920, 1200 });
    EXPECT_TRUE (mgtest::pumpUntil ([] { return read ("size.txt") == "1.200"; }, 5000));
}

TEST_F (EditorWindow, ClosingRightAfterAResizeStillRemembersIt)
{
    auto rig = open ({});
    rig->ed().stopTimer();
    rig->ed().setBoundsConstrained ({ 0, 0, 2080, 1300 });
    EXPECT_EQ (read ("size.txt"), "0.800");
    rig->closeEditor();
    EXPECT_EQ (read ("size.txt"), "1.300");

    // The next editor of this processor opens at its state's scale; one of a new processor
    // at the file's.
    rig->openEditor();
    EXPECT_EQ (rig->ed().getWidth(), 2080);
}

TEST_F (EditorWindow, TheLastResizeOfAnyEditorWinsForEditorsOpenedLater)
{
    auto first = open ({});
    auto second = open ({});
    first->ed().setBoundsConstrained ({ 0, 0, 1440, 900 });
    second->ed().setBoundsConstrained ({ 0, 0, 1760, 1100 });
    first->closeEditor(); // resized first, closed first
    second->closeEditor();
    auto third = open ({});
    EXPECT_EQ (third->ed().getWidth(), 1760);
}

struct IntervalCase
{
    double last, now, expected;
};

TEST_F (EditorWindow, TheTickIntervalIsClampedToATenthOfASecond)
{
    const IntervalCase cases[] = {
        { 10.0, 10.016, 0.016 },
        { 10.0, 10.25, 0.1 },
        { 10.0, 9.5, 0.0 },
        { 10.0, 10.0, 0.0 },
        { 10.0, 10.1, 0.1 },
        { 0.0, 1e6, 0.1 },
    };
    for (const auto& k : cases)
        EXPECT_NEAR (MelograEditor::tickInterval (k.last, k.now), k.expected, 1e-9) << k.last << " -> " << k.now;
}

TEST_F (EditorWindow, TheTimerDrivesTheContentClock)
{
    mgtest::EditorRig rig (1.0f);
    const auto start = rig.content().animTime;
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return rig.content().animTime > start + 0.05; }, 5000));
    EXPECT_TRUE (rig.ed().isTimerRunning());
    EXPECT_EQ (rig.ed().getTimerInterval(), 16);
}

TEST_F (EditorWindow, TheViewClosesAndReopensWhileTheProcessorAnalysesAndPlays)
{
    mgtest::HeldAnalysisScope analysis;
    mgtest::EditorRig rig (1.0f);
    auto& p = rig.proc();
    rig.loadTone (4.0);
    p.setPlayConfigDetails (2, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    p.playing = true;

    // The host's audio thread plays on throughout, a block every 2 ms (faster than real time:
    // a 512-sample block lasts 10.7 ms at 48 kHz).
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    p.startAnalysis();
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return analysis.state.entered.load() > 0; }));
    for (int round = 0; round < 4; ++round)
    {
        rig.closeEditor();
        const int blocksWhileClosed = blocks.load();
        rig.openEditor();
        // The new editor's own timer ticks while the audio thread goes on playing.
        const auto opened = rig.content().animTime;
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return rig.content().animTime > opened + 0.03 && blocks.load() > blocksWhileClosed; }))
            << round;
        EXPECT_EQ (rig.content().revealClock, -1.0) << round;
    }
    const int before = p.generation.load();
    analysis.state.release = true;
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return p.generation.load() > before && ! p.analysing.load(); }));

    // The open editor sees the result and reveals it; closed during the reveal and opened
    // again, the next one shows the notes at once.
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return rig.content().revealClock >= 0.0; }));
    EXPECT_FALSE (rig.content().revealNotes.empty());
    rig.closeEditor();
    rig.openEditor();
    EXPECT_TRUE (rig.content().revealDone);
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return ! rig.content().notes.empty(); }));
    EXPECT_GT (p.playPosition.load(), 0.0);

    stop = true;
    audio.join();
    p.playing = false;
}

//==============================================================================
struct GpuCase
{
    const char* text; // nullptr: no file
    bool on;
};

TEST_F (EditorWindow, GpuTxtIsReadAsItsPlatformAsks)
{
    const GpuCase cases[] = {
#if JUCE_LINUX
        { nullptr, false }, // the file must ask for it
#else
        { nullptr, true },
#endif
        { "1", true },
        { "0", false },
        { " 0 ", false },
        { "0\r\n", false },
        { "\t0\n", false },
        { "false", true },
        { "00", true },
        { "", true },
        { "1\r\n", true },
    };
    for (const auto& k : cases)
    {
        clear();
        if (k.text != nullptr)
            write ("gpu.txt", k.text);
        EXPECT_EQ (mgui::readGpuSetting(), k.on) << (k.text != nullptr ? k.text : "(none)");
    }

    // A folder in the file's place cannot be read as the file.
    clear();
    ASSERT_TRUE (settingsFile ("gpu.txt").createDirectory());
#if JUCE_LINUX
    EXPECT_FALSE (mgui::readGpuSetting());
#else
    EXPECT_TRUE (mgui::readGpuSetting());
#endif
}

TEST_F (EditorWindow, WriteGpuSettingWritesOneDigit)
{
    mgui::writeGpuSetting (true);
    EXPECT_EQ (read ("gpu.txt"), "1");
    EXPECT_TRUE (mgui::readGpuSetting());
    mgui::writeGpuSetting (false);
    EXPECT_EQ (read ("gpu.txt"), "0");
    EXPECT_FALSE (mgui::readGpuSetting());
}

TEST_F (EditorWindow, TheGpuContextAttachesOnlyWhenGpuTxtAsksForIt)
{
    ASSERT_TRUE (mgui::displayOffersOpenGL()) << "this display offers no GLX";

    {
        mgtest::EditorRig rig (1.0f);
        EXPECT_FALSE (rig.ed().isGpuAttached());
        mgtest::pumpMessages (100);
        EXPECT_FALSE (rig.ed().isGpuRendering());
    }

    write ("gpu.txt", "1");
    for (float scale : mgtest::uiTestScales)
    {
        mgtest::EditorRig rig (scale);
        EXPECT_TRUE (rig.ed().isGpuAttached()) << scale;
        EXPECT_TRUE (mgtest::pumpUntil ([&] { return rig.ed().isGpuRendering(); }, 5000)) << scale;
        // Frames go on being drawn (the timer repaints) until the view closes.
        mgtest::pumpMessages (150);
        EXPECT_TRUE (rig.ed().isGpuRendering());
    }
}

TEST_F (EditorWindow, ApplyGpuSettingFollowsTheFile)
{
    mgtest::EditorRig rig (1.0f);
    ASSERT_FALSE (rig.ed().isGpuAttached());

    write ("gpu.txt", "1");
    rig.ed().applyGpuSetting();
    EXPECT_TRUE (rig.ed().isGpuAttached());
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return rig.ed().isGpuRendering(); }, 5000));

    rig.ed().applyGpuSetting(); // unchanged: stays attached
    EXPECT_TRUE (rig.ed().isGpuAttached());

    write ("gpu.txt", "0");
    rig.ed().applyGpuSetting();
    EXPECT_FALSE (rig.ed().isGpuAttached());
    EXPECT_FALSE (rig.ed().isGpuRendering());
    mgtest::pumpMessages (100); // painted by software again

    clear();
    write ("gpu.txt", "1");
    rig.ed().applyGpuSetting();
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return rig.ed().isGpuRendering(); }, 5000));
    clear(); // absent again: off
    rig.ed().applyGpuSetting();
    EXPECT_FALSE (rig.ed().isGpuAttached());
}

TEST_F (EditorWindow, ClosingAnEditorThatRendersWithOpenGLIsClean)
{
    write ("gpu.txt", "1");
    mgtest::EditorRig rig (1.0f);
    rig.loadTone (2.0);
    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE (mgtest::pumpUntil ([&] { return rig.ed().isGpuRendering(); }, 5000)) << round;
        mgtest::pumpMessages (120); // the timer ticks, and every tick repaints
        rig.closeEditor();
        EXPECT_EQ (rig.proc().getActiveEditor(), nullptr);
        rig.openEditor();
    }
    // Closed mid-frame: right after a repaint request.
    rig.content().repaint();
    rig.closeEditor();
}
} // namespace
