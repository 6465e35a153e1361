#pragma once

#include "editor/Editor.h"
#include "plugin/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <stdexcept>
#include <vector>

// The window's inner editor: its one child.
inline vandrell::Vandrell_Editor& innerEditorOf (juce::Component& window)
{
    auto* editor = dynamic_cast<vandrell::Vandrell_Editor*> (window.getChildComponent (0));
    if (editor == nullptr)
        throw std::runtime_error ("the window holds no editor");
    return *editor;
}

// Every component under the root, depth first in child order.
inline std::vector<juce::Component*> allDescendants (juce::Component& root)
{
    std::vector<juce::Component*> found;
    const std::function<void (juce::Component&)> walk = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            found.push_back (child);
            walk (*child);
        }
    };
    walk (root);
    return found;
}

// The one descendant of the given type that matches.
template <typename Type>
Type& findDescendant (
    juce::Component& root, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
{
    Type* result = nullptr;
    for (auto* component : allDescendants (root))
        if (auto* typed = dynamic_cast<Type*> (component); typed != nullptr && matches (*typed))
        {
            if (result != nullptr)
                throw std::runtime_error ("more than one component matches");
            result = typed;
        }
    if (result == nullptr)
        throw std::runtime_error ("no component matches");
    return *result;
}

// The editor's button with this accessibility title.
template <typename Type>
Type& buttonTitled (juce::Component& root, const juce::String& title)
{
    return findDescendant<Type> (root, [&] (Type& button) { return button.getTitle() == title; });
}
