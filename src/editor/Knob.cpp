#include "Knob.h"

#include "ParameterSet.h"
#include "TypedValue.h"

#include <algorithm>

Knob::Knob()
{
    setWantsKeyboardFocus (true);
    // Tab goes on to the next control, not into the knob's own value box.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Return opens the value box for a typed value.
    if (key == juce::KeyPress::returnKey && isEnabled())
    {
        showTextBox();
        return true;
    }

    const auto direction = (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)   ? 1
                         : (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey) ? -1
                                                                                               : 0;

    if (direction == 0 || ! isEnabled())
        return false;

    // Through the attachment, as one gesture like a drag.
    setValue (stepFrom (getName(), getValue(), direction), juce::sendNotificationSync);
    return true;
}

double Knob::getValueFromText (const juce::String& text)
{
    const auto* control = ParameterSet::findControl (getName());

    if (control == nullptr)
        return juce::Slider::getValueFromText (text);

    const auto reading = TypedValue::read (*control, text);

    if (! reading.value.has_value())
    {
        if (onTextRefused != nullptr)
            onTextRefused (juce::String (control->name) + ": \"" + text.trim() + "\" " + reading.problem);

        return getValue();
    }

    return *reading.value;
}

void Knob::childrenChanged()
{
    juce::Slider::childrenChanged();

    // The slider makes its value box afresh with each look.
    for (auto* child : getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            box->addListener (this);
}

void Knob::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    // Return and Escape leave the focus with the box's editor, which is about
    // to go; focus taken elsewhere by a click stays there.
    if (editor.hasKeyboardFocus (false) && isShowing())
        grabKeyboardFocus();
}

double Knob::stepFrom (const juce::String& prefix, double value, int direction)
{
    const auto* control = ParameterSet::findControl (prefix);

    if (control == nullptr)
        return value;

    if (control->kind == ParameterSet::ControlKind::frequency)
    {
        const auto& entries = control->table().entries;

        if (direction > 0)
        {
            const auto next = std::upper_bound (entries.begin(), entries.end(), (int) std::floor (value));
            return next != entries.end() ? *next : entries.back();
        }

        const auto previous = std::lower_bound (entries.begin(), entries.end(), (int) std::ceil (value));
        return previous != entries.begin() ? *std::prev (previous) : entries.front();
    }

    return juce::jlimit ((double) control->start, (double) control->end,
                         value + direction * (double) control->interval);
}
