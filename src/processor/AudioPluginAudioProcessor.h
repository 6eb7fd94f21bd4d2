#pragma once

#include "DeviceNotifier.h"
#include "DeviceWatcher.h"
#include "HidControlThread.h"
#include "ParameterSet.h"
#include "SettingsHistory.h"
#include "StateReplacement.h"

class CommandService;

//==============================================================================
/**
    The program's model: the unit's settings as 35 parameters and the
    auto-connect option. Audio passes through untouched; the standalone
    program opens no audio device.
*/
class AudioPluginAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  public StateReplacement::Target
{
public:
    AudioPluginAudioProcessor();

    /** A processor whose link runs with the given options (tests step it themselves). */
    explicit AudioPluginAudioProcessor (HidControlThread::Options linkOptions);
    ~AudioPluginAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** A host's state load: the history starts afresh. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Installs the settings of a state document as one step of the history,
        which undo takes back; the setting not shown changes only if the
        document holds one. The unit chosen and the reconnect option stay as
        they are. Message thread.
    */
    void applyState (const juce::XmlElement& document);

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    void stateReplacementStarted() override;
    void stateReplacementFinished() override;

    //==============================================================================
    static constexpr const char* stateType = "Lyrasene";
    static constexpr const char* deviceNodeType = "DEVICE";
    static constexpr const char* deviceNameProperty = "device_name";
    static constexpr const char* autoConnectProperty = "auto_connect";
    static constexpr const char* noDeviceName = DeviceWatcher::noDeviceText;

    juce::AudioProcessorValueTreeState parameters;
    /** The mode's real value, read on any thread without looking the parameter up by name. */
    std::atomic<float>& modeValue = *parameters.getRawParameterValue (ParameterSet::modeId);
    HidControlThread controlThread;
    /** The undo history of the settings and the two settings compared, A and B. */
    SettingsHistory history { parameters,
                              { [this] { return controlThread.isApplyingUnitChangeOnThisThread(); },
                                [this] { applyRequestedCopy(); },
                                [this] { controlThread.supersedeUnitChanges(); } } };
    DeviceNotifier deviceNotifier;
    /** Follows the units with or without the editor, so that a unit switched
        off and on again is reopened while the window is closed. */
    DeviceWatcher deviceWatcher { controlThread };

    /** Tells its listeners on the message thread that the mode changed on
        another thread, a host's audio thread or a state load on a thread of its
        own; the parameter announces a change on the message thread itself.
        The link's requested job sends it, since nothing may post from a host's
        audio thread.
    */
    juce::ChangeBroadcaster modeChangedElsewhere;

    /** Whether loading a saved state reconnects to the unit it names. */
    bool autoConnect = false;

    /** Called on the message thread when a command loads a preset onto a
        channel ("left" or "right"; the preset's name as listed), so that an
        open editor's preset box shows it as if it had been picked there.
    */
    std::function<void (const juce::String& channel, const juce::String& name)> onPresetLoadedByCommand;

    /** The XML of state data, or nullptr when the data is not state data. */
    static std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

    /** From now on, while the link holds a unit, commands from the command
        line for that unit are carried out here (see CommandService): the
        program's window and the plug-ins do, a command's own processor does
        not. Message thread. The socket's folder and the preset folders are
        arguments so that tests use scratch ones.
    */
    void answerCommands();
    void answerCommands (const juce::File& runtimeFolder, const juce::File& presetFolder, const juce::File& logFolder);

    /** The socket commands reach this instance through; File() while there is none. */
    juce::File getCommandSocket() const;

private:
    void addInitialDeviceNode();
    HidControlThread::Options withCopyJob (HidControlThread::Options options);
    /** Asks for the right channel to start from the left; from any thread. */
    void copyLeftToRight();
    void applyRequestedCopy();
    int currentMode() const;
    void sendReplacedValues();
    bool isStereo() const;

    /** A host may install a saved state on a thread of its own while its
        audio thread applies automation. One replacement runs at a time, under
        this lock, held from start to finish; only the changes made on the
        replacing thread belong to it, and those it changed are sent together
        once it is in. Anything else changing meanwhile is a change of its own.
    */
    juce::CriticalSection replacementLock;
    std::atomic<juce::Thread::ThreadID> replacingThread { nullptr };
    int stateReplacementDepth = 0;
    std::array<bool, ParameterSet::numParameters> replacedParameters {};

    /** The mode last seen by the listener, so that only a real change copies the left channel. */
    std::atomic<int> lastMode { (int) ParameterSet::defaultMode };
    /** Numbers the copies asked for; a copy runs only if no later one, and no state, came since. */
    std::atomic<juce::uint32> copyGeneration { 0 };
    /** The copy asked for and not yet made; 0 when none is. */
    std::atomic<juce::uint32> copyRequested { 0 };
    /** The right-channel values set since the last mode change, which its copy leaves alone. */
    std::array<std::atomic<bool>, ParameterSet::numChannelControls> rightChangedSinceModeChange {};
    /** The thread making the copy, whose own right-channel changes are not newer than it. */
    std::atomic<juce::Thread::ThreadID> copyingThread { nullptr };

    /** Calls posted to the message thread run only while the processor lives. */
    LifetimeGuard postedCalls;

    std::unique_ptr<CommandService> commandService;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};

/** The factory through which the standalone shell creates the processor. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
