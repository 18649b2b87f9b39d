#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace mgui
{

// Closes the popup menus that are open when a component goes. JUCE 7.0.5 keeps a menu open
// after its target component is deleted (the menu and its options both hold the target by
// weak reference, so its own check compares null with null). Hold one in the menu's result
// callback, and detach it when the result arrives:
//   auto closer = std::make_shared<MenuCloser> (*this);
//   menu.showMenuAsync (options, [closer, ...] (int id) { closer->detach(); ... });
class MenuCloser : private juce::ComponentListener
{
public:
    explicit MenuCloser (juce::Component& owner)
        : watched (&owner)
    {
        owner.addComponentListener (this);
    }

    ~MenuCloser() override { detach(); }

    // The menu has ended: the component's later deletion concerns it no more.
    void detach()
    {
        if (watched != nullptr)
            watched->removeComponentListener (this);
        watched = nullptr;
    }

private:
    void componentBeingDeleted (juce::Component&) override
    {
        detach();
        juce::PopupMenu::dismissAllActiveMenus();
    }

    juce::Component* watched;

    JUCE_DECLARE_NON_COPYABLE (MenuCloser)
};

} // namespace mgui
