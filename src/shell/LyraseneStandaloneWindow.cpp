#include "LyraseneStandaloneWindow.h"

namespace juce
{

//==============================================================================
/** Holds the processor's editor and keeps its own size equal to the editor's,
    transform included, so that the window always wraps the editor exactly. */
class LyraseneStandaloneWindow::MainContentComponent : public Component,
                                                       private ComponentListener
{
public:
    explicit MainContentComponent (LyraseneStandaloneWindow& window)
        : owner (window),
          editor (createEditorFor (*window.getAudioProcessor()))
    {
        if (editor != nullptr)
        {
            editor->addComponentListener (this);
            handleMovedOrResized();
            addAndMakeVisible (editor.get());
        }
    }

    ~MainContentComponent() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            owner.getAudioProcessor()->editorBeingDeleted (editor.get());
            editor = nullptr;
        }
    }

    void resized() override
    {
        if (editor == nullptr)
            return;

        const auto r = getLocalBounds();
        const auto newPosition = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());

        if (preventResizingEditor)
            editor->setTopLeftPosition (newPosition.roundToInt());
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (newPosition).toNearestInt());
    }

    ComponentBoundsConstrainer* getEditorConstrainer() const
    {
        return editor != nullptr ? editor->getConstrainer() : nullptr;
    }

private:
    static AudioProcessorEditor* createEditorFor (AudioProcessor& processor)
    {
        return processor.hasEditor() ? processor.createEditorIfNeeded()
                                     : new GenericAudioProcessorEditor (processor);
    }

    void componentMovedOrResized (Component&, bool, bool) override
    {
        handleMovedOrResized();
    }

    void handleMovedOrResized()
    {
        const ScopedValueSetter<bool> scope (preventResizingEditor, true);

        if (editor != nullptr)
        {
            const auto size = getLocalArea (editor.get(), editor->getLocalBounds());
            setSize (size.getWidth(), size.getHeight());
        }
    }

    LyraseneStandaloneWindow& owner;
    std::unique_ptr<AudioProcessorEditor> editor;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

//==============================================================================
LyraseneStandaloneWindow::DecoratorConstrainer::DecoratorConstrainer (LyraseneStandaloneWindow& windowToDecorate)
    : window (windowToDecorate)
{
}

ComponentBoundsConstrainer* LyraseneStandaloneWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    return contentComponent != nullptr ? contentComponent->getEditorConstrainer() : nullptr;
}

BorderSize<int> LyraseneStandaloneWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    const auto nativeFrame = [this]() -> BorderSize<int>
    {
        if (auto* peer = window.getPeer())
            if (const auto frameSize = peer->getFrameSizeIfPresent())
                return *frameSize;

        return {};
    }();

    return nativeFrame.addedTo (window.getContentComponentBorder());
}

void LyraseneStandaloneWindow::DecoratorConstrainer::checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds,
                                                                  const Rectangle<int>& limits,
                                                                  bool isStretchingTop, bool isStretchingLeft,
                                                                  bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();

    if (wrapped == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits,
                                                 isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = getAdditionalBorder();
    const auto requested = bounds;

    border.subtractFrom (bounds);
    wrapped->checkBounds (bounds, border.subtractedFrom (previousBounds), limits,
                          isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
    border.addTo (bounds);
    bounds = bounds.withPosition (requested.getPosition());

    // Keep the edges that are not being dragged where they were.
    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());

    if (! isStretchingTop && isStretchingBottom)
        bounds = bounds.withY (previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());

    if (! isStretchingLeft && isStretchingRight)
        bounds = bounds.withX (previousBounds.getX());
}

//==============================================================================
LyraseneStandaloneWindow::LyraseneStandaloneWindow (const String& title, Colour backgroundColour, PropertySet* settingsToUse,
                                                    std::function<void (AudioProcessor&)> prepareProcessor)
    : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, false)
{
    setConstrainer (&decoratorConstrainer);
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    pluginHolder = std::make_unique<LyrasenePluginHolder> (settingsToUse, false);

    if (prepareProcessor != nullptr && pluginHolder->processor != nullptr)
        prepareProcessor (*pluginHolder->processor);

    auto content = std::make_unique<MainContentComponent> (*this);
    decoratorConstrainer.contentComponent = content.get();
    setContentOwned (content.release(), true);

    // Only now on the screen: while the editor is built and laid out off it,
    // no component has to ask the window system whether it is showing.
    addToDesktop();

    const auto position = findInitialPosition();
    setBoundsConstrained ({ position.x, position.y, getWidth(), getHeight() });

    if (auto* editor = getAudioProcessor()->getActiveEditor())
        setResizable (editor->isResizable(), false);
}

LyraseneStandaloneWindow::~LyraseneStandaloneWindow()
{
    decoratorConstrainer.contentComponent = nullptr;
    clearContentComponent();
    setConstrainer (nullptr);
    pluginHolder = nullptr;
}

void LyraseneStandaloneWindow::resized()
{
    DocumentWindow::resized();
}

void LyraseneStandaloneWindow::closeButtonPressed()
{
    JUCEApplicationBase::quit();
}

LyrasenePluginHolder* LyraseneStandaloneWindow::getPluginHolder()
{
    return pluginHolder.get();
}

AudioProcessor* LyraseneStandaloneWindow::getAudioProcessor() const noexcept
{
    return pluginHolder->processor.get();
}

Point<int> LyraseneStandaloneWindow::findInitialPosition() const
{
    Point<int> stored { noStoredPosition, noStoredPosition };

    if (auto* settings = pluginHolder->settings.get())
        stored = { settings->getIntValue (windowXKey, noStoredPosition),
                   settings->getIntValue (windowYKey, noStoredPosition) };

    return computeInitialPosition (stored, getWidth(), getHeight(), Desktop::getInstance().getDisplays().displays);
}

Point<int> LyraseneStandaloneWindow::computeInitialPosition (Point<int> stored, int width, int height,
                                                             const Array<Displays::Display>& displays)
{
    if (displays.isEmpty())
        return {};

    if (stored.x != noStoredPosition && stored.y != noStoredPosition)
    {
        const Rectangle<int> window { stored.x, stored.y, width, height };
        const Displays::Display* found = nullptr;
        auto largestOverlap = -1;

        for (auto& display : displays)
        {
            const auto overlap = display.totalArea.getIntersection (window);
            const auto area = overlap.getWidth() * overlap.getHeight();

            if (area >= largestOverlap)
            {
                largestOverlap = area;
                found = &display;
            }
        }

        const auto area = found->userArea;
        return { jlimit (area.getX(), jmax (area.getX(), area.getRight() - width), stored.x),
                 jlimit (area.getY(), jmax (area.getY(), area.getBottom() - height), stored.y) };
    }

    auto* primary = &displays.getReference (0);

    for (auto& display : displays)
        if (display.isMain)
            primary = &display;

    const auto centre = primary->userArea.getCentre();
    return { centre.x - width / 2, centre.y - height / 2 };
}

} // namespace juce
