/*
 * Checks a captioned percentage slider: its starting state, its range and rounding, typed text,
 * dragging and layout. Values enter by setValue, through the slider's text box or by made-up mouse
 * events, and are read back from the slider. A listener that counts calls shows when a change is
 * announced and with what value.
 */
#include "LabeledSlider.h"

#include <gtest/gtest.h>

namespace
{
    struct CountingListener : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider* s) override
        {
            ++calls;
            lastValue = s->getValue();
        }

        int calls = 0;
        double lastValue = 0.0;
    };
}

TEST (LabeledSlider, startsAtOneHundredPercentWithoutNotifying)
{
    CountingListener listener;
    // The listener is handed to the constructor, so a notification sent while the starting value
    // is set would be counted.
    LabeledSlider labeled ("Brightness", &listener);

    EXPECT_EQ (labeled.slider.getValue(), 100.0);
    EXPECT_EQ (labeled.slider.getTextFromValue (labeled.slider.getValue()), "100 %");
    EXPECT_EQ (labeled.captionLabel.getText(), "Brightness");
    EXPECT_EQ (labeled.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (labeled.slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_TRUE (labeled.slider.isTextBoxEditable());
    EXPECT_EQ (listener.calls, 0);
}

TEST (LabeledSlider, valuesStayWholePercentsFromOneToOneHundred)
{
    CountingListener listener;
    LabeledSlider labeled ("Brightness", &listener);

    struct Case { double requested; double expected; };
    // 0 and -5 are raised to 1, 49.6 is rounded to 50, and 250 is cut to 100.
    const Case cases[] { { 0.0, 1.0 }, { -5.0, 1.0 }, { 1.0, 1.0 }, { 49.6, 50.0 }, { 250.0, 100.0 } };

    for (auto& c : cases)
    {
        labeled.slider.setValue (c.requested, juce::sendNotificationSync);
        EXPECT_EQ (labeled.slider.getValue(), c.expected) << c.requested;
    }

    // The last case asked for 250, so the listener is told the limited value and not the requested
    // one.
    EXPECT_EQ (listener.lastValue, 100.0);
    EXPECT_EQ (labeled.slider.getValueFromText ("42 %"), 42.0);
}

// A mistype keeps the brightness rather than dropping it to 1 %; text that
// starts with a number is that number, limited to the range.
TEST (LabeledSlider, typedTextWithoutANumberKeepsTheValue)
{
    CountingListener listener;
    LabeledSlider labeled ("Brightness", &listener);
    auto& slider = labeled.slider;

    juce::Label* box = nullptr;

    // The slider does not expose its text box, so it is found among the children by type.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            box = label;

    ASSERT_NE (box, nullptr);

    struct Case { const char* typed; double expected; };
    // "1e999" is a number too large for a double and ends at the maximum, while "inf %" has no
    // digits and counts as no number.
    const Case cases[] {
        { "abc", 60.0 }, { "nan", 60.0 }, { "inf %", 60.0 }, { "", 60.0 }, { "%", 60.0 }, { "-", 60.0 },
        { "42 %", 42.0 }, { "30abc", 30.0 }, { "+7", 7.0 }, { "1e999", 100.0 }, { "-5", 1.0 },
    };

    for (auto& c : cases)
    {
        // Each case starts from 60 without a notification, so the count covers the typed text
        // alone.
        slider.setValue (60.0, juce::dontSendNotification);
        listener.calls = 0;

        // The notification is what makes the slider read the text, as it would after typing.
        box->setText (c.typed, juce::sendNotificationSync);

        EXPECT_EQ (slider.getValue(), c.expected) << c.typed;
        // An expected 60 stands for "unchanged", so no case here may type a number that ends at
        // 60.
        EXPECT_EQ (listener.calls, c.expected == 60.0 ? 0 : 1) << c.typed;
        // The box is rewritten in the slider's format even when the text was rejected: "abc" turns
        // back into "60 %" and "30abc" becomes "30 %".
        EXPECT_EQ (box->getText(), slider.getTextFromValue (c.expected)) << c.typed;
    }
}

TEST (LabeledSlider, dragToTheLeftEndGivesOne)
{
    LabeledSlider labeled ("Brightness", nullptr);
    labeled.setBounds (0, 0, 300, 24);

    auto& slider = labeled.slider;
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    // Far outside the slider, so the drag overshoots the end and the result depends on the limit,
    // not on hitting an exact pixel.
    const auto left = juce::Point<float> (-500.0f, centre.y);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (juce::Point<float> position)
    {
        // Each event carries the centre as its mouse-down position, so all three belong to one
        // drag that began there.
        return juce::MouseEvent (source, position, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &slider, &slider, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
    };

    slider.mouseDown (event (centre));
    slider.mouseDrag (event (left));
    slider.mouseUp (event (left));

    EXPECT_EQ (slider.getValue(), 1.0);
}

TEST (LabeledSlider, captionSitsLeftOfTheSliderInsideTheComponent)
{
    LabeledSlider labeled ("Brightness", nullptr);
    labeled.setBounds (0, 0, 250, 24);

    // The slider spans 86 to 236, which leaves 14 of the 250 pixels free on the right; the caption
    // must end at 86, where the slider begins.
    EXPECT_EQ (labeled.slider.getBounds(), juce::Rectangle<int> (86, 0, 150, 24));
    EXPECT_EQ (labeled.captionLabel.getParentComponent(), &labeled);
    EXPECT_TRUE (labeled.captionLabel.isVisible());
    EXPECT_EQ (labeled.captionLabel.getRight(), labeled.slider.getX());
    EXPECT_EQ (labeled.captionLabel.getY(), 0);
}
