// The content component: its construction, the shared fonts and images, the themes and the
// status message.
#include "EditorRig.h"

#include "processor/SettingsFolder.h"
#include "ui/Theme.h"

namespace
{
using mgtest::note;

// The tests here delete this file before they read it and again when done: a new processor takes
// its theme from it, so a leftover would carry into whatever is constructed next.
juce::File temaFile() { return mg::getSettingsFolder().getChildFile ("tema.txt"); }

TEST (Content, ANewContentStartsFromTheProcessorAsItIs)
{
    mgtest::EditorRig rig (1.0f);
    // With the timer stopped no tick can run between opening and the checks; the one tick of this
    // test is called by hand further down.
    rig.ed().stopTimer();
    auto& c = rig.content();
    EXPECT_TRUE (c.isOpaque());
    EXPECT_TRUE (c.getWantsKeyboardFocus());
    EXPECT_EQ (c.getLocalBounds(), juce::Rectangle<int> (0, 0, 1600, 1000));
    EXPECT_EQ (c.seenGeneration, rig.proc().generation.load());
    EXPECT_EQ (c.revealClock, -1.0);
    EXPECT_FALSE (c.revealDone);
    EXPECT_EQ (c.lastSettings.mode, -1);
    EXPECT_EQ (c.pitchLow, 40);
    EXPECT_EQ (c.pitchHigh, 84);
    EXPECT_EQ (c.viewStart, 0.0);
    EXPECT_EQ (c.viewLength, 2.0); // no sample: one second, one bar of 120 BPM
    EXPECT_EQ (c.backgroundScale, -1.0f);
    EXPECT_TRUE (c.backgroundCache.isNull());
    EXPECT_EQ (c.hoverId, -1);
    EXPECT_EQ (c.pressedId, -1);
    EXPECT_TRUE (c.statusText.isEmpty());
    EXPECT_TRUE (static_cast<bool> (c.onScale)); // the editor's scale setter

    // Opened on an analysed sample: the generation already seen, the reveal skipped, the
    // view fitted to the sample.
    rig.loadTone (7.9);
    rig.installNotes ({ note (60, 1.0, 2.0) });
    rig.closeEditor();
    rig.openEditor();
    rig.ed().stopTimer();
    // Fetched again because c refers to the content of the editor that was just closed.
    auto& opened = rig.content();
    EXPECT_EQ (opened.seenGeneration, rig.proc().generation.load());
    EXPECT_TRUE (opened.revealDone);
    EXPECT_EQ (opened.revealClock, 10.0);
    // The 7.9 s sample is rounded up to 8 s, which is four bars of 2 s.
    EXPECT_NEAR (opened.viewLength, 8.0, 1e-9);
    EXPECT_TRUE (opened.notes.empty());
    // The constructor leaves the notes empty and the first tick brings them in. Particles at that
    // point would mean an old result was being celebrated as a fresh one.
    opened.tick (1.0 / 60.0);
    EXPECT_EQ (opened.notes.size(), 1u);
    EXPECT_TRUE (opened.particles.empty()); // the first tick does not treat it as new
}

TEST (Content, ContentsAliveTogetherShareOneSetOfAssets)
{
    // Weak, so that watching the set does not keep it alive and expired() can tell when the last
    // content let go.
    std::weak_ptr<mgui::Assets> firstAssets;
    // A strong reference on purpose: while it is held, the old typeface's address cannot be
    // reused, so a different pointer later proves a new load.
    juce::Typeface::Ptr firstFont;
    {
        mgtest::EditorRig a (1.0f);
        mgtest::EditorRig b (0.6f);
        ASSERT_NE (a.content().assets, nullptr);
        EXPECT_EQ (a.content().assets, b.content().assets);
        // One owner per content. The cache must not hold a counted reference of its own, or the
        // set would outlive both editors; the reference taken below does not count either.
        EXPECT_EQ (a.content().assets.use_count(), 2);

        const auto& assets = *a.content().assets;
        EXPECT_NE (assets.juraLight, nullptr);
        EXPECT_NE (assets.juraMedium, nullptr);
        EXPECT_NE (assets.geistMono, nullptr);
        EXPECT_TRUE (assets.studioLogo.isValid());
        EXPECT_TRUE (assets.makerLogo.isValid());
        EXPECT_NE (assets.juraMedium, assets.geistMono);

        // A third content, for a while, takes the same set too.
        b.closeEditor();
        b.openEditor();
        EXPECT_EQ (a.content().assets, b.content().assets);

        firstAssets = a.content().assets;
        firstFont = assets.juraMedium;
    }
    // Both gone: the set is freed, and the next content loads its own.
    EXPECT_TRUE (firstAssets.expired());
    mgtest::EditorRig c (1.0f);
    const std::weak_ptr<mgui::Assets> next = c.content().assets;
    // owner_before compares control blocks, which works on an expired pointer too. Plain addresses
    // would not do, as a new set may be allocated where the freed one was. Two pointers share an
    // owner when neither orders before the other.
    EXPECT_TRUE (next.owner_before (firstAssets) || firstAssets.owner_before (next));
    EXPECT_NE (c.content().assets->juraMedium, firstFont); // the old typeface is still held here
    EXPECT_NE (c.content().assets->juraMedium, nullptr);
}

struct ResourceCase
{
    const char* name;
    bool typeface, image;
};

TEST (Content, ResourcesLoadAsTypefacesAndImagesOnlyWhenTheyAreThem)
{
    const ResourceCase cases[] = {
        { "JuraLight_ttf", true, false },
        { "JuraMedium_ttf", true, false },
        { "GeistMonoRegular_ttf", true, false },
        { "qn_png", false, true },
        { "ruvol_png", false, true },
        { "no_such_resource", false, false },
        { "", false, false },
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ (mgui::loadImage (k.name).isValid(), k.image) << k.name;
        if (! k.image)
        {
            EXPECT_TRUE (mgui::loadImage (k.name).isNull()) << k.name;
        }
        // Skips only the two PNG names, so nothing is checked here about loading an image as a
        // typeface.
        if (k.typeface || ! k.image)
        {
            EXPECT_EQ (mgui::loadTypeface (k.name) != nullptr, k.typeface) << k.name;
        }
    }
    // The family name is read from the loaded font itself, so two resources swapped under each
    // other's names would show up here.
    EXPECT_EQ (mgui::loadTypeface ("JuraMedium_ttf")->getName(), "Jura");
    EXPECT_EQ (mgui::loadTypeface ("GeistMonoRegular_ttf")->getName(), "Geist Mono");
}

TEST (Content, FontsTakeTheirHeightAndTrackingInDesignUnits)
{
    // Holding the pointer keeps the set alive for the whole test, which opens no editor.
    const auto assets = mgui::AssetCache::get();
    const auto medium = assets->mediumFont (20.0f, 2.0f);
    EXPECT_EQ (medium.getTypefacePtr(), assets->juraMedium);
    EXPECT_FLOAT_EQ (medium.getHeight(), 20.0f);
    // JUCE takes extra kerning as a proportion of the font height, so 2 units of tracking at
    // height 20 become 0.1.
    EXPECT_FLOAT_EQ (medium.getExtraKerningFactor(), 0.1f);

    const auto mono = assets->monoFont (12.0f);
    EXPECT_EQ (mono.getTypefacePtr(), assets->geistMono);
    EXPECT_FLOAT_EQ (mono.getHeight(), 12.0f);
    EXPECT_EQ (mono.getExtraKerningFactor(), 0.0f);

    // The tracking widens a word by about tracking per character.
    const auto plain = assets->mediumFont (20.0f).getStringWidthFloat ("ABRIR");
    const auto tracked = medium.getStringWidthFloat ("ABRIR");
    // Five letters at 2 units give 10. Tracking left out after one letter would give 8, outside
    // the tolerance.
    EXPECT_NEAR (tracked - plain, 5 * 2.0f, 1.0f);
}

struct ThemeCase
{
    juce::var stored;
    int theme;
};

// Whatever is stored ends up in 0 to 2: -3 gives 0, 7 gives 2, and text that is no number counts
// as 0. The 2.7 case gives 2 whether cut or rounded, since 3 would be clamped.
TEST (Content, TheThemeIndexIsReadWithinItsRange)
{
    const ThemeCase cases[] = {
        { {}, 0 },
        { 0, 0 },
        { 1, 1 },
        { 2, 2 },
        { -3, 0 },
        { 7, 2 },
        { 2.7, 2 },
        { "ORO", 0 },
        { "1", 1 },
    };
    mgtest::EditorRig rig (1.0f);
    for (const auto& k : cases)
    {
        // The void case means an absent property, so it is removed rather than stored as an empty
        // value.
        if (k.stored.isVoid())
            rig.proc().uiState.removeProperty ("theme", nullptr);
        else
            rig.proc().uiState.setProperty ("theme", k.stored, nullptr);
        EXPECT_EQ (rig.content().getTheme(), k.theme) << k.stored.toString();
    }
}

TEST (Content, SetThemeStoresTheIndexWritesTemaTxtAndDropsTheBackground)
{
    mgtest::EditorRig rig (1.0f);
    auto& c = rig.content();
    // The repeated 1 covers choosing the current theme again. Deleting the file each round makes
    // its content the work of this call alone.
    for (int index : { 2, 1, 1, 0 })
    {
        temaFile().deleteFile();
        // A valid image goes in first; with the cache already null, the last check of the loop
        // would pass without setTheme doing anything.
        c.backgroundCache = juce::Image (juce::Image::ARGB, 4, 4, true);
        c.setTheme (index);
        EXPECT_EQ ((int) rig.proc().uiState.getProperty ("theme"), index);
        EXPECT_EQ (c.getTheme(), index);
        EXPECT_EQ (temaFile().loadFileAsString(), juce::String (index)); // written even when unchanged
        // One byte: the digit alone, with no line end or byte order mark.
        EXPECT_EQ (temaFile().getSize(), 1);
        EXPECT_TRUE (c.backgroundCache.isNull());
    }

    // A new processor starts in the last theme chosen anywhere.
    c.setTheme (2);
    // Constructed after the write, since it picks up the theme at construction; 2 also differs
    // from the default 0.
    MelograProcessor other;
    EXPECT_EQ ((int) other.uiState.getProperty ("theme"), 2);
    temaFile().deleteFile();
}

struct ColourCase
{
    int theme;
    float t, alpha;
    juce::uint32 argb;
};

// Alpha is scaled to 255 and rounded: 0.5 gives 127.5, hence 0x80, and 0.25 gives 63.75, hence
// 0x40.
TEST (Content, ThemeColoursBlendTheirTwoEndsAndScaleTheAlpha)
{
    const ColourCase cases[] = {
        { 0, 0.0f, 1.0f, 0xffff3b5c },
        { 0, 1.0f, 1.0f, 0xff8a5cff },
        { 0, 2.0f, 1.0f, 0xff8a5cff }, // t clamped
        { 0, -1.0f, 1.0f, 0xffff3b5c },
        { 0, 0.0f, 0.5f, 0x80ff3b5c },
        { 0, 0.0f, 0.0f, 0x00ff3b5c },
        { 0, 0.0f, 3.0f, 0xffff3b5c }, // alpha at most 255
        { 1, 0.0f, 1.0f, 0xffffd36a },
        { 1, 1.0f, 0.25f, 0x40ff7a3d },
        { 2, 0.0f, 1.0f, 0xfff4f6ff },
        { 2, 1.0f, 1.0f, 0xff8f9bc2 },
    };
    mgtest::EditorRig rig (1.0f);
    for (const auto& k : cases)
    {
        rig.proc().uiState.setProperty ("theme", k.theme, nullptr);
        EXPECT_EQ (rig.content().themeColour (k.t, k.alpha).getARGB(), k.argb)
            << k.theme << " " << k.t << " " << k.alpha;
    }

    // Half way: each channel half way between the ends.
    rig.proc().uiState.setProperty ("theme", 0, nullptr);
    const auto mid = rig.content().themeColour (0.5f, 1.0f);
    // Red is (255 + 138) / 2 = 196.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR (mid.getRed(), (0xff + 0x8a) / 2.0, 1);
    EXPECT_NEAR (mid.getGreen(), (0x3b + 0x5c) / 2.0, 1);
    EXPECT_NEAR (mid.getBlue(), (0x5c + 0xff) / 2.0, 1);
}

TEST (Content, TheThemeGradientRunsHorizontallyBetweenTheEnds)
{
    mgtest::EditorRig rig (1.0f);
    for (int theme = 0; theme < 3; ++theme)
    {
        rig.proc().uiState.setProperty ("theme", theme, nullptr);
        const auto g = rig.content().themeGradient (100.0f, 700.0f);
        EXPECT_EQ (g.point1, juce::Point<float> (100.0f, 0.0f));
        EXPECT_EQ (g.point2, juce::Point<float> (700.0f, 0.0f));
        EXPECT_FALSE (g.isRadial);
        EXPECT_EQ (g.getColourAtPosition (0.0).getARGB(), mgui::themes[theme].colourA);
        EXPECT_EQ (g.getColourAtPosition (1.0).getARGB(), mgui::themes[theme].colourB);
    }
}

TEST (Content, ShowStatusHoldsTheMessageForFourSeconds)
{
    mgtest::EditorRig rig (1.0f);
    auto& c = rig.content();
    // The clock is read on both sides of the call, so the deadline is bracketed however long the
    // call takes.
    const auto before = juce::Time::getMillisecondCounter();
    c.showStatus ("Uno");
    const auto after = juce::Time::getMillisecondCounter();
    EXPECT_EQ (c.statusText, "Uno");
    EXPECT_GE (c.statusUntil, before + 4000u);
    EXPECT_LE (c.statusUntil, after + 4000u);

    // Cleared because the first message's deadline would already satisfy the final check.
    c.statusUntil = 0;
    c.showStatus (juce::String (juce::CharPointer_UTF8 ("Sample cargado \xc2\xb7 pulsa DECODIFICAR")));
    EXPECT_STREQ (c.statusText.toRawUTF8(), "Sample cargado \xc2\xb7 pulsa DECODIFICAR");
    EXPECT_GE (c.statusUntil, before + 4000u); // restarted
}

// The order matters as well as the names: uiState and tema.txt store only the index, so reordering
// the table would change what a saved choice means.
TEST (Content, TheThemesAreTheThreeNamedOnes)
{
    EXPECT_STREQ (mgui::themes[0].name, "PLASMA");
    EXPECT_STREQ (mgui::themes[1].name, "ORO");
    EXPECT_STREQ (mgui::themes[2].name, "CROMO");
}
} // namespace
