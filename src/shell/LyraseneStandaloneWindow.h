#pragma once

#include "LyrasenePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{

//==============================================================================
/**
    The main window: the framework's own title bar with minimise and close on
    the right, and the processor's editor as its only content. It opens at the
    display scale and where it last was, pulled wholly onto a display, or
    centred on the first start; a change of scale or of the displays while it
    runs pulls it back onto its display in the same way.
*/
class LyraseneStandaloneWindow : public DocumentWindow,
                                 private AsyncUpdater
{
public:
    static constexpr const char* windowXKey = "windowX";
    static constexpr const char* windowYKey = "windowY";
    /** The display scale in percent, as the editor's scaling box offers it. */
    static constexpr const char* windowScaleKey = "windowScale";
    static constexpr int noStoredPosition = -100;
    static constexpr int defaultScalePercent = 100;

    /** prepareProcessor, when given, gets the processor once its saved state
        is in and before its editor is made, so that the editor shows what it
        does to the processor from the start.
    */
    LyraseneStandaloneWindow (const String& title, Colour backgroundColour, PropertySet* settingsToUse,
                              std::function<void (AudioProcessor&)> prepareProcessor = nullptr);
    ~LyraseneStandaloneWindow() override;

    void resized() override;
    void closeButtonPressed() override;
    void parentSizeChanged() override;

    virtual LyrasenePluginHolder* getPluginHolder();

    AudioProcessor* getAudioProcessor() const noexcept;

    /** Where a window with this top-left and size (both without the window
        system's frame) goes: where it is while all of it, frame included,
        lies in the displays' user areas; otherwise into the user area of one
        display, the one it overlaps most or the nearest when it overlaps
        none, moved as little as possible. One larger than that area keeps
        its top-left inside it, so that its title bar can be reached. Either
        coordinate being the no-position marker centres it on the main display.

        Window and displays are in the same logical coordinates, as the
        framework gives them: physical pixels divided by the scale.
    */
    static Point<int> computePosition (Point<int> topLeft, int width, int height, BorderSize<int> frame,
                                       const Array<Displays::Display>& displays);

    /** Chooses the scale the settings hold in the editor's scaling box, which
        applies it at once. A value the box does not offer, which the program
        never stores, counts as damage, and the box gets 100%: the nearest
        offered value would make a broken 1000 the largest window there is.
    */
    static void restoreScale (const PropertySet& settings, ComboBox& scalingBox);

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

    void handleAsyncUpdate() override;
    BorderSize<int> getNativeFrame() const;
    Point<int> findInitialPosition() const;

    std::unique_ptr<LyrasenePluginHolder> pluginHolder;
    DecoratorConstrainer decoratorConstrainer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyraseneStandaloneWindow)
};

} // namespace juce
