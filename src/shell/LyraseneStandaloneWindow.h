#pragma once

#include "LyrasenePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

//==============================================================================
/**
    The main window: the framework's own title bar with minimise and close on
    the right, and the processor's editor as its only content. It opens where
    it last was, pulled onto a display, or centred on the first start.
*/
class LyraseneStandaloneWindow : public DocumentWindow
{
public:
    static constexpr const char* windowXKey = "windowX";
    static constexpr const char* windowYKey = "windowY";
    static constexpr int noStoredPosition = -100;

    /** prepareProcessor, when given, gets the processor once its saved state
        is in and before its editor is made, so that the editor shows what it
        does to the processor from the start.
    */
    LyraseneStandaloneWindow (const String& title, Colour backgroundColour, PropertySet* settingsToUse,
                              std::function<void (AudioProcessor&)> prepareProcessor = nullptr);
    ~LyraseneStandaloneWindow() override;

    void resized() override;
    void closeButtonPressed() override;

    virtual LyrasenePluginHolder* getPluginHolder();

    AudioProcessor* getAudioProcessor() const noexcept;

    /** Where a window of the given size opens: the stored position pulled into
        the user area of the display it lies on (the one it overlaps most, or
        the last one when it overlaps none), or centred on the main display
        when either stored coordinate is the no-position marker.
    */
    static Point<int> computeInitialPosition (Point<int> stored, int width, int height,
                                              const Array<Displays::Display>& displays);

private:
    class MainContentComponent;

    /** Keeps any window size acceptable to the editor's own constrainer: a
        requested size less the title bar and frame goes to the editor's
        constrainer, and the border is added back. */
    class DecoratorConstrainer : public ComponentBoundsConstrainer
    {
    public:
        explicit DecoratorConstrainer (LyraseneStandaloneWindow& windowToDecorate);

        ComponentBoundsConstrainer* getWrappedConstrainer() const;
        BorderSize<int> getAdditionalBorder() const;

        void checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds, const Rectangle<int>& limits,
                          bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

        MainContentComponent* contentComponent = nullptr;

    private:
        LyraseneStandaloneWindow& window;
    };

    Point<int> findInitialPosition() const;

    std::unique_ptr<LyrasenePluginHolder> pluginHolder;
    DecoratorConstrainer decoratorConstrainer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraseneStandaloneWindow)
};

} // namespace juce
