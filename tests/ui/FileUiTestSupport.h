#pragma once

// Helpers for the tests of menus, dialogs and the file browser: JUCE's own file dialog
// driven through its components, the open menus and modal windows, and a stand-in for
// xdg-open that records what it was given.
#include "EditorRig.h"

#include <cstdlib>

namespace mgtest
{

// The first component of type T in the tree under c (c included).
template <typename T>
T* findChild (juce::Component* c)
{
    if (c == nullptr)
        return nullptr;
    if (auto* t = dynamic_cast<T*> (c))
        return t;
    for (auto* child : c->getChildren())
        if (auto* t = findChild<T> (child))
            return t;
    return nullptr;
}

inline int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// The file browser of the JUCE file dialog that is open (the topmost modal one), or null.
inline juce::FileBrowserComponent* openFileBrowser()
{
    for (int i = modalCount(); --i >= 0;)
        if (auto* browser = findChild<juce::FileBrowserComponent> (juce::ModalComponentManager::getInstance()->getModalComponent (i)))
            return browser;
    return nullptr;
}

// Presses the button captioned `caption` of the topmost modal window; false when none.
inline bool pressModalButton (const juce::String& caption)
{
    if (modalCount() == 0)
        return false;
    std::function<juce::Button*(juce::Component*)> find = [&] (juce::Component* c) -> juce::Button* {
        if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getButtonText() == caption)
            return b;
        for (auto* child : c->getChildren())
            if (auto* b = find (child))
                return b;
        return nullptr;
    };
    auto* top = juce::ModalComponentManager::getInstance()->getModalComponent (modalCount() - 1);
    if (auto* button = find (top))
    {
        button->triggerClick();
        return true;
    }
    return false;
}

// The popup menu windows on the screen (JUCE names them "menu"); hidden ones are on their way out.
inline int visibleMenus()
{
    auto& desktop = juce::Desktop::getInstance();
    int n = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            ++n;
    return n;
}

inline int menuWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    int n = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i)->getName() == "menu")
            ++n;
    return n;
}

// Dismisses every open popup menu and waits until their windows are gone; true when one was
// showing.
inline bool closeMenus()
{
    const bool showing = visibleMenus() > 0;
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return menuWindows() == 0; });
    return showing;
}

// One entry of a menu, as a test compares it.
struct MenuEntry
{
    int id = 0;
    juce::String text;
    bool enabled = false;
    bool separator = false;
    bool header = false;
};

inline std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isSeparator, item.isSectionHeader });
    }
    return entries;
}

// For its lifetime the PATH is one folder holding (unless told otherwise) an "xdg-open"
// script that appends each argument it gets (one per line, then a line "--") to a log file;
// the real PATH comes back afterwards.
class FakeFileBrowser
{
public:
    explicit FakeFileBrowser (bool installed = true)
        : oldPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        bin.createDirectory();
        if (installed)
        {
            const auto script = bin.getChildFile ("xdg-open");
            script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.getFullPathName()
                                        + "'; done\nprintf -- '--\\n' >> '" + log.getFullPathName() + "'\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
        }
        setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
    }

    ~FakeFileBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
    }

    // The arguments of every run so far, one run per entry.
    std::vector<juce::StringArray> runs() const
    {
        std::vector<juce::StringArray> result;
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        juce::StringArray current;
        for (const auto& line : lines)
        {
            if (line == "--")
            {
                result.push_back (current);
                current.clear();
            }
            else
                current.add (line);
        }
        return result;
    }

    // Waits for the runs to reach n (the script runs in a process of its own).
    bool waitForRuns (size_t n) const
    {
        return pumpUntil ([&] { return runs().size() >= n; });
    }

private:
    TempFolder folder;
    juce::File bin { folder.file ("bin") };
    juce::File log { folder.file ("runs.log") };
    juce::String oldPath;
};

} // namespace mgtest
