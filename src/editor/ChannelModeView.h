#pragma once

#include "AudioPluginAudioProcessor.h"
#include "ChannelPanel.h"
#include "ModeSelector.h"

//==============================================================================
/**
    Keeps the mode buttons, the "mode" parameter and the right channel in step:
    a click on a button sets the mode, a change of the mode lights its button,
    and in Stereo the right channel, which follows the left, is greyed and
    unlinked, its tooltips saying why. The channels' titles say what they set
    in Mid Side.
*/
class ChannelModeView : private juce::Button::Listener,
                        private juce::AudioProcessorValueTreeState::Listener,
                        private juce::ChangeListener
{
public:
    ChannelModeView (AudioPluginAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                     ModeSelector& selector, ChannelPanel& rightPanel, juce::Button& leftTitle, juce::Button& rightTitle);
    ~ChannelModeView() override;

    /** Adds the mode buttons, with their artwork, to the parent and shows the stored mode. */
    void setUp (juce::Component& parent);

    /** Called when the right channel's preset row should show its own tooltips again. */
    std::function<void()> onRightChannelFree;

private:
    void buttonClicked (juce::Button*) override;
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void showMode (int mode);
    void explainMode (int mode);
    void setRightChannelEnabled (bool shouldBeEnabled);

    AudioPluginAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    ModeSelector& selector;
    ChannelPanel& rightPanel;
    juce::Button& leftTitle;
    juce::Button& rightTitle;

    /** The thread the view was made on, asked about without a lock from a host's audio thread. */
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelModeView)
};
