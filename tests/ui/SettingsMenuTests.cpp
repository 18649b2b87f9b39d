// The settings menu: its items as built, its handler with each id on the real editor (window
// size, GPU context, preview level, MIDI folder, about box), and a real pop-up closed by
// closing the editor.
#include "EditorRig.h"

#include "processor/SettingsFolder.h"
#include "ui/GpuSetting.h"
#include "ui/SettingsMenu.h"

namespace
{
// A juce::String built straight from a char pointer expects plain ASCII, so the labels with
// accents, such as "Tamaño de la ventana", have to come through here.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

juce::File settingsFile (const char* name) { return mg::getSettingsFolder().getChildFile (name); }

// A plain copy of one menu entry. Because it holds values and no pointers into JUCE's menu, it can
// be kept and compared after the temporary PopupMenu it was read from is gone.
struct Item
{
    juce::String text;
    int id = 0;
    bool enabled = false, ticked = false, separator = false;
    std::vector<Item> subMenu;
};

// Walks one level of the menu in order and calls itself for each submenu, so the result has the
// same tree shape as the menu. Separators are kept as items of their own and count in the indices
// the tests use.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    // With false the iterator stays on this level. With true it would also step into the submenus,
    // and their items would turn up twice: flattened here and again under subMenu.
    juce::PopupMenu::MenuItemIterator it (menu, false);
    while (it.next())
    {
        const auto& source = it.getItem();
        Item item;
        item.text = source.text;
        item.id = source.itemID;
        item.enabled = source.isEnabled;
        item.ticked = source.isTicked;
        item.separator = source.isSeparator;
        if (source.subMenu != nullptr)
            item.subMenu = itemsOf (*source.subMenu);
        items.push_back (std::move (item));
    }
    return items;
}

// Checks a plain, enabled leaf entry. A submenu parent or a separator fails here, so those are
// checked by hand in the test.
void expectItem (const Item& item, const juce::String& text, int id, bool ticked)
{
    EXPECT_EQ (item.text, text);
    EXPECT_EQ (item.id, id) << text;
    EXPECT_TRUE (item.enabled) << text;
    EXPECT_EQ (item.ticked, ticked) << text;
    EXPECT_FALSE (item.separator) << text;
    EXPECT_TRUE (item.subMenu.empty()) << text;
}

// The raw value is in the parameter's own unit, dB, and not in the normalised 0..1 range, so it
// can be compared directly with the levels in the menu.
float previewLevel (MelograProcessor& p) { return p.parameters.getRawParameterValue ("prev")->load(); }

// Puts gpu.txt into a known state: nullptr removes the file, which stands for a setting never
// chosen, and other text becomes its whole content, without a byte order mark.
void setGpuFile (const char* text)
{
    if (text == nullptr)
        settingsFile ("gpu.txt").deleteFile();
    else
        settingsFile ("gpu.txt").replaceWithText (text, false, false, "\r\n");
}

//==============================================================================
TEST (SettingsMenu, ItemsInOrderWithThePreviewLevelTicked)
{
    setGpuFile (nullptr);
    mgtest::EditorRig rig (1.0f);
    struct Case
    {
        float prev;
        int tickedId; // 0: none
        const char* gpuFile;
        bool gpuTicked;
    };
    // A level is ticked when the parameter lies less than 0.5 dB from it: -6.3 is 0.3 away from -6
    // and ticks 344, while -6.6 is 0.6 away and ticks nothing. The first row reads the GPU default
    // here, after gpu.txt was deleted above, so it expects whatever the setting is without a file.
    const Case cases[] = {
        { -6.3f, 344, nullptr, mgui::readGpuSetting() },
        { -6.6f, 0, "1", true },
        { -6.0f, 344, "0", false },
        { -18.0f, 332, " 0\r\n", false },
        { -17.6f, 332, "1", true },
        { 0.0f, 350, "1", true },
        { -12.4f, 338, "1", true },
        { -11.5f, 0, "1", true }, // exactly half a step away: not ticked
        { -9.0f, 0, "1", true },
        { 6.0f, 0, "1", true },
    };
    for (const auto& c : cases)
    {
        // One editor serves all the rows, so the GPU tick has to follow the file as it is when the
        // menu is built. The row with " 0\r\n" shows that white space around the digit does not
        // matter.
        setGpuFile (c.gpuFile);
        rig.proc().setParameterValue ("prev", c.prev);
        // If the parameter snapped to a step, -11.5 would become a whole number and the half-step
        // row would test something else, so the stored value is confirmed first.
        ASSERT_NEAR (previewLevel (rig.proc()), c.prev, 1.0e-4f);

        const auto items = itemsOf (rig.content().buildSettingsMenu());
        // The sizes are asserted, here and for the submenus, because the lines after them index
        // into the vectors.
        ASSERT_EQ (items.size(), 6u);

        EXPECT_EQ (items[0].text, utf8 ("Tamaño de la ventana"));
        EXPECT_TRUE (items[0].enabled);
        ASSERT_EQ (items[0].subMenu.size(), 6u);
        const char* const sizes[] = { "60 %", "70 %", "80 %", "90 %", "100 %", "115 %" };
        // A size id is 100 plus the percentage, so 115 % is 215. No size is ever ticked, not even
        // the 100 % this editor is opened at.
        const int sizeIds[] = { 160, 170, 180, 190, 200, 215 };
        for (int i = 0; i < 6; ++i)
            expectItem (items[0].subMenu[(size_t) i], sizes[i], sizeIds[i], false);

        EXPECT_EQ (items[1].text, "Volumen de la vista previa");
        EXPECT_TRUE (items[1].enabled);
        ASSERT_EQ (items[1].subMenu.size(), 4u);
        const char* const levels[] = { "-18 dB", "-12 dB", "-6 dB", "0 dB" };
        // A level id is 350 plus the level in dB: -18 dB gives 332 and 0 dB gives 350. A tickedId
        // of 0 equals none of them, so such a row expects four items without a tick.
        const int levelIds[] = { 332, 338, 344, 350 };
        for (int i = 0; i < 4; ++i)
            expectItem (items[1].subMenu[(size_t) i], levels[i], levelIds[i], levelIds[i] == c.tickedId);

        EXPECT_TRUE (items[2].separator);
        expectItem (items[3], "Abrir la carpeta de MIDI", 2, false);
        expectItem (items[4], utf8 ("Aceleración gráfica (GPU)"), 4, c.gpuTicked);
        expectItem (items[5], "Acerca de MELOGRA MIDI", 3, false);
    }
    setGpuFile (nullptr);
}

TEST (SettingsMenu, SizeItemsResizeTheWindowAndPersistTheScale)
{
    struct Case
    {
        int id;
        int width, height;
        const char* sizeText;
    };
    // The window is the 1600 x 1000 design times (id - 100) percent: 215 gives 1.15, hence 1840 x
    // 1150. 299 asks for 199 % and is held at 150 %, 101 asks for 1 % and is held at 60 %. The
    // rows run one after another in the same editor, so each starts from the size the row before
    // it left.
    const Case cases[] = {
        { 160, 960, 600, "0.600" },
        { 170, 1120, 700, "0.700" },
        { 180, 1280, 800, "0.800" },
        { 190, 1440, 900, "0.900" },
        { 200, 1600, 1000, "1.000" },
        { 215, 1840, 1150, "1.150" },
        { 299, 2400, 1500, "1.500" }, // beyond the presets, the editor's limits hold
        { 101, 960, 600, "0.600" },
    };
    for (float scale : mgtest::uiTestScales)
    {
        mgtest::EditorRig rig (scale);
        for (const auto& c : cases)
        {
            // Taken before the choice, since it gives both the position that must not move and the
            // width that decides below whether a change was due at all.
            const auto before = rig.ed().getBounds();
            // With the old file gone, a file found afterwards can only come from this choice.
            settingsFile ("size.txt").deleteFile();
            rig.content().settingsMenuChosen (c.id);

            EXPECT_EQ (rig.ed().getWidth(), c.width) << c.id << " from " << scale;
            EXPECT_EQ (rig.ed().getHeight(), c.height) << c.id << " from " << scale;
            EXPECT_EQ (rig.peer().getBounds().getWidth(), c.width) << "the window itself, " << c.id;
            EXPECT_EQ (rig.ed().getPosition(), before.getPosition()) << "the window stays where it is";
            EXPECT_NEAR (rig.ed().getUiScale(), (float) c.width / 1600.0f, 1.0e-6f);

            if (before.getWidth() == c.width)
            {
                // Already that size: nothing changes and nothing new is written.
                EXPECT_FALSE (settingsFile ("size.txt").exists()) << c.id << " from " << scale;
            }
            else
            {
                // The scale is kept in two places, the processor's uiState and size.txt. The first
                // is checked at once, the second may be written only after the call has returned,
                // so messages are pumped until it has the expected text. That wait also keeps a
                // late write from landing after the next row has deleted the file.
                EXPECT_NEAR ((double) rig.proc().uiState.getProperty ("scale"), (double) c.width / 1600.0, 1.0e-6) << c.id;
                EXPECT_TRUE (mgtest::pumpUntil ([&] { return settingsFile ("size.txt").loadFileAsString() == c.sizeText; }))
                    << c.id << ": " << settingsFile ("size.txt").loadFileAsString();
            }
            // The content keeps its design size, scaled to the window.
            EXPECT_EQ (rig.content().getWidth(), 1600);
            // The right edge of the design has to land on the right edge of the window: at 60 %
            // design x 1600 maps to 960.
            EXPECT_NEAR (rig.toPeer ({ 1600.0f, 1000.0f }).x, (float) c.width, 0.5f);
        }
    }
    settingsFile ("size.txt").deleteFile(); // later editors of this process open as if new
}

TEST (SettingsMenu, GpuItemAttachesAndDetachesTheOpenGLContext)
{
    if (! mgui::displayOffersOpenGL())
        GTEST_SKIP() << "the display has no GLX";

    for (float scale : mgtest::uiTestScales)
    {
        setGpuFile (nullptr);
        mgtest::EditorRig rig (scale);
        // An editor attaches the context on opening according to the setting. The rounds below
        // expect their first choice to switch the GPU on, so they need the setting to be off while
        // there is no file.
        ASSERT_EQ (rig.ed().isGpuAttached(), mgui::readGpuSetting());
        // Index 4 is the GPU item. The menu is built anew on each call, so the tick is never a
        // stale one.
        auto gpuTicked = [&] { return itemsOf (rig.content().buildSettingsMenu())[4].ticked; };

        // The second round shows that a context can be attached again after it has been detached
        // in the same editor.
        for (int round = 0; round < 2; ++round)
        {
            rig.content().settingsMenuChosen (4);
            EXPECT_EQ (settingsFile ("gpu.txt").loadFileAsString(), "1");
            EXPECT_TRUE (rig.ed().isGpuAttached()) << scale;
            EXPECT_TRUE (gpuTicked());
            mgtest::pumpMessages (50); // a few frames through the context

            rig.content().settingsMenuChosen (4);
            EXPECT_EQ (settingsFile ("gpu.txt").loadFileAsString(), "0");
            EXPECT_FALSE (rig.ed().isGpuAttached()) << scale;
            EXPECT_FALSE (gpuTicked());
        }

        // The choice holds for the next editor, and closing one with the context attached is safe.
        rig.content().settingsMenuChosen (4);
        // gpu.txt holds "1" at this point. The new editor has only the file to learn that from,
        // and it is itself closed with the context attached when the rig goes out of scope.
        rig.closeEditor();
        rig.openEditor();
        EXPECT_TRUE (rig.ed().isGpuAttached());
        mgtest::pumpMessages (50);
    }
    setGpuFile (nullptr);
}

// Here the content is built directly on a processor, with no editor around it to attach a context
// or resize a window. The GPU item must still flip the stored setting both ways.
TEST (SettingsMenu, GpuItemWithoutAnEditorOnlyWritesTheFile)
{
    setGpuFile ("0");
    MelograProcessor processor;
    mgui::Content content (processor);
    content.settingsMenuChosen (4);
    EXPECT_EQ (settingsFile ("gpu.txt").loadFileAsString(), "1");
    content.settingsMenuChosen (4);
    EXPECT_EQ (settingsFile ("gpu.txt").loadFileAsString(), "0");
    // No editor, no scale setter: the size items do nothing.
    content.settingsMenuChosen (215);
    EXPECT_EQ (content.getWidth(), 1600);
    setGpuFile (nullptr);
}

// Records the parameter index of each gesture start and end. The first two overrides are empty but
// needed, since the listener interface declares them pure virtual.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }
    std::vector<int> begins, ends;
};

TEST (SettingsMenu, LevelItemsSetThePreviewLevelInOneGesture)
{
    mgtest::EditorRig rig (1.0f);
    int prevIndex = -1;
    // The listener reports parameters by index while the code knows "prev" by its id, so the index
    // is looked up first. If no parameter has that id, it stays -1 and the assertion below ends
    // the test.
    for (auto* parameter : rig.proc().getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == "prev")
            prevIndex = parameter->getParameterIndex();
    ASSERT_GE (prevIndex, 0);

    for (int id : { 332, 338, 350, 344, 300, 399 })
    {
        GestureCounter gestures;
        // A fresh counter is used for each id, so its lists start empty. It has to be removed
        // again before the end of the loop body, because the processor keeps a pointer to it and
        // it lives on the stack.
        static_cast<juce::AudioProcessor&> (rig.proc()).addListener (&gestures);
        rig.content().settingsMenuChosen (id);
        static_cast<juce::AudioProcessor&> (rig.proc()).removeListener (&gestures);

        // 300 and 399 lie beyond the parameter's -30..6 dB and are held at its ends.
        EXPECT_NEAR (previewLevel (rig.proc()), juce::jlimit (-30.0f, 6.0f, (float) (id - 350)), 1.0e-4f) << id;
        // Comparing whole vectors demands exactly one gesture, and on this parameter only. A
        // second begin or one for another index would fail as well.
        EXPECT_EQ (gestures.begins, std::vector<int> { prevIndex }) << id;
        EXPECT_EQ (gestures.ends, std::vector<int> { prevIndex }) << id;
    }
}

TEST (SettingsMenu, OtherIdsDoNothing)
{
    setGpuFile (nullptr);
    mgtest::EditorRig rig (1.0f);
    rig.proc().setParameterValue ("prev", -6.0f);
    const auto bounds = rig.ed().getBounds();
    // These ids lie around the ones the handler acts on: 2 to 4 are single commands, 101 to 299
    // are sizes and 300 to 399 are levels. 100 and 400 are therefore the nearest misses, and 0 is
    // what a JUCE menu returns when it is dismissed without a choice.
    for (int id : { 0, 1, 5, 99, 100, 400, -1, 1000 })
    {
        rig.content().settingsMenuChosen (id);
        EXPECT_EQ (rig.ed().getBounds(), bounds) << id;
        EXPECT_FLOAT_EQ (previewLevel (rig.proc()), -6.0f) << id;
        EXPECT_FALSE (settingsFile ("gpu.txt").exists()) << id;
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << id;
    }
}

TEST (SettingsMenu, MidiFolderItemCreatesTheFolder)
{
    const auto folder = settingsFile ("MIDI");
    // The folder is removed first, so that finding it afterwards proves the handler made it.
    folder.deleteRecursively();
    mgtest::EditorRig rig (1.0f);
    rig.content().settingsMenuChosen (2);
    EXPECT_TRUE (folder.isDirectory());

    // A file in the folder's place: nothing can be opened, nothing breaks.
    folder.deleteRecursively();
    // A directory cannot be created where a file has the same name. The file must survive the
    // attempt, and it is deleted at the end so that the path is free again.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    rig.content().settingsMenuChosen (2);
    EXPECT_TRUE (folder.existsAsFile());
    folder.deleteFile();
}

//==============================================================================
juce::AlertWindow* openAlert() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

// Counts the boxes on the desktop whether or not they are modal. openAlert sees only the front
// modal component, so it could not tell one box from two.
int alertWindowsOnDesktop()
{
    int n = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++n;
    return n;
}

// Looks at direct children only, in child order, which is where an AlertWindow keeps its buttons.
juce::StringArray buttonTexts (juce::Component& box)
{
    juce::StringArray texts;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

TEST (SettingsMenu, AboutBoxOpensAndGoesWithTheEditor)
{
    mgtest::EditorRig rig (1.0f);
    rig.content().settingsMenuChosen (3);
    // The box may appear only after the handler has returned, so messages are pumped until it is
    // there. The assertion guards the pointer used right below.
    ASSERT_TRUE (mgtest::pumpUntil ([] { return openAlert() != nullptr; }));
    auto* box = openAlert();
    EXPECT_EQ (box->getName(), "MELOGRA MIDI");
    EXPECT_EQ (box->getNumButtons(), 1);
    EXPECT_EQ (buttonTexts (*box), juce::StringArray { "OK" });
    EXPECT_TRUE (box->isShowing());
    // The maker's address is plain text in the message; nothing in the box can be followed.
    EXPECT_TRUE (mgui::AboutBox::message().containsIgnoreCase ("ruvol"));
    for (auto* child : box->getChildren())
        EXPECT_EQ (dynamic_cast<juce::HyperlinkButton*> (child), nullptr);

    // Chosen again: still one box.
    rig.content().settingsMenuChosen (3);
    // Gives a second box time to appear before counting. Without the pause the count could be 1
    // only because the box was still to come.
    mgtest::pumpMessages (50);
    EXPECT_EQ (alertWindowsOnDesktop(), 1);

    // Its button closes it; a second box then closes with the editor.
    for (auto* child : openAlert()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->triggerClick();
    // triggerClick only posts a message, so the box is still there while the loop walks its
    // children and closes once messages are pumped.
    EXPECT_TRUE (mgtest::pumpUntil ([] { return alertWindowsOnDesktop() == 0; }));

    rig.content().settingsMenuChosen (3);
    ASSERT_TRUE (mgtest::pumpUntil ([] { return openAlert() != nullptr; }));
    rig.closeEditor();
    // Checked without pumping: the box must be gone by the time closeEditor returns. The modal
    // state may take a few more messages to clear, hence the wait after it.
    EXPECT_EQ (alertWindowsOnDesktop(), 0);
    EXPECT_TRUE (mgtest::pumpUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
    mgtest::pumpMessages (50);

    // A new editor opens as usual afterwards.
    rig.openEditor();
    EXPECT_EQ (rig.content().getWidth(), 1600);
}

//==============================================================================
juce::Component* openMenuWindow()
{
    // JUCE's menu window class is private and cannot be cast to, so a modal component that is not
    // an AlertWindow is taken to be the menu.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && dynamic_cast<juce::AlertWindow*> (modal) == nullptr ? modal : nullptr;
}

TEST (SettingsMenu, RealMenuOpensAtTheButtonAndGoesWithTheEditor)
{
    // The window is moved so that design x 1490 lands on screen x 600 at each scale. At 1.5 its
    // left edge goes to -1635, and -1635 + 1490 * 1.5 is 600 again.
    for (float scale : { 1.0f, 0.6f, 1.5f })
    {
        setGpuFile (nullptr);
        mgtest::EditorRig rig (scale);
        // Put the settings button on the screen (Xvfb's is 1280 wide; no window manager moves us).
        rig.ed().setTopLeftPosition (juce::roundToInt (600.0f - 1490.0f * scale), 40);
        rig.proc().setParameterValue ("prev", -6.0f);
        const auto scaleBefore = (double) rig.proc().uiState.getProperty ("scale");

        // A click on the settings button, as the user opens it.
        rig.click (mgui::controlBounds (mgui::ControlId::settings).getCentre());
        ASSERT_TRUE (mgtest::pumpUntil ([] { return openMenuWindow() != nullptr && openMenuWindow()->isShowing(); })) << scale;

        // Both rectangles are compared in screen coordinates, since the content is scaled and the
        // menu is a window of its own. The menu may open below the button or, when it does not fit
        // there, above it, so either edge may touch.
        const auto button = rig.content().localAreaToGlobal (mgui::controlBounds (mgui::ControlId::settings));
        const auto menu = openMenuWindow()->getScreenBounds().toFloat();
        EXPECT_NEAR (menu.getX(), button.getX(), 4.0f) << scale;
        EXPECT_TRUE (std::abs (menu.getY() - button.getBottom()) <= 4.0f || std::abs (menu.getBottom() - button.getY()) <= 4.0f)
            << "menu " << menu.toString() << ", button " << button.toString();

        // The view closes with the menu open: the menu goes, its result does nothing.
        rig.closeEditor();
        EXPECT_TRUE (mgtest::pumpUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; })) << scale;
        // Leaves time for a late menu result to arrive. The level, gpu.txt and the scale would
        // each show it if that result still acted.
        mgtest::pumpMessages (50);
        EXPECT_FLOAT_EQ (previewLevel (rig.proc()), -6.0f);
        EXPECT_FALSE (settingsFile ("gpu.txt").exists());
        EXPECT_EQ ((double) rig.proc().uiState.getProperty ("scale"), scaleBefore);
    }
}

TEST (SettingsMenu, HandlerOutlivingItsContentDoesNothing)
{
    setGpuFile (nullptr);
    mgtest::EditorRig rig (1.0f);
    rig.proc().setParameterValue ("prev", -6.0f);
    // The handler is held on its own, as an open menu would hold it, so that it can be called
    // after its content has been destroyed.
    auto handler = mgui::settingsMenuHandler (rig.content());

    handler (338); // while the content lives the handler acts
    EXPECT_FLOAT_EQ (previewLevel (rig.proc()), -12.0f);

    const auto scaleBefore = (double) rig.proc().uiState.getProperty ("scale");
    rig.closeEditor();
    // One or more ids for each kind of action. A stray effect would show below as a changed level,
    // a gpu.txt, a new scale or an about box, the last only after pumping.
    for (int id : { 2, 3, 4, 160, 215, 332, 350 })
        handler (id);
    mgtest::pumpMessages (50);
    EXPECT_FLOAT_EQ (previewLevel (rig.proc()), -12.0f);
    EXPECT_FALSE (settingsFile ("gpu.txt").exists());
    EXPECT_EQ ((double) rig.proc().uiState.getProperty ("scale"), scaleBefore);
    EXPECT_EQ (alertWindowsOnDesktop(), 0);
}
} // namespace
