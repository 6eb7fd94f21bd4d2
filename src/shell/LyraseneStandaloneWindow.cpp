/*
 * Builds the window in a fixed order: processor with its saved state, editor, scale, native
 * window, position, each step relying on the ones before. Afterwards sizes flow both ways: a
 * change of the editor's size resizes the content component and the window around it, while a
 * dragged window edge passes through the decorating constrainer and reaches the editor from the
 * content's resized(). Placement at the start and after display changes shares computePosition,
 * which reasons about the outer rectangle, frame included, but takes and returns a position
 * without the frame.
 */
#include "LyraseneStandaloneWindow.h"

#include "AudioPluginAudioProcessorEditor.h"

#include <limits>

namespace juce
{

//==============================================================================
/** Holds the processor's editor and keeps its own size equal to the editor's,
    transform included, so that the window always wraps the editor exactly. */
class LyraseneStandaloneWindow::MainContentComponent : public Component,
                                                       private ComponentListener
{
public:
    // The initialiser list already dereferences the window's processor, so the plugin holder must
    // have created one before this component is made.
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
            // Listening stops before the editor goes, so that its destruction cannot call back
            // into this component. The processor keeps a pointer to its active editor and has to
            // drop it while the editor still exists.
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
        // A component's position is applied before its transform, so the wanted top-left is taken
        // back through the inverse to make the transformed editor start at this component's
        // corner.
        const auto newPosition = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());

        // When the size came from the editor, only its position is corrected. Otherwise the size
        // came from the window, and the editor takes this area in its own coordinates: with a
        // transform of 1.5, a width of 900 here asks for 600.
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
        // The caller owns the editor in both cases, but only createEditorIfNeeded makes it the
        // processor's active editor. With the generic one, getActiveEditor() gives null and the
        // window's constructor skips the scale and the resizable setting.
        return processor.hasEditor() ? processor.createEditorIfNeeded()
                                     : new GenericAudioProcessorEditor (processor);
    }

    void componentMovedOrResized (Component&, bool, bool) override
    {
        handleMovedOrResized();
    }

    void handleMovedOrResized()
    {
        // setSize calls resized() before it returns, and the flag stops that call from sizing the
        // editor again from its own size. The setter restores the previous value, so a nested call
        // caused by moving the editor leaves the flag set for the outer one.
        const ScopedValueSetter<bool> scope (preventResizingEditor, true);

        if (editor != nullptr)
        {
            // An editor of 600 by 400 with a transform of 1.5 gives 900 by 600 here.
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
    // Worked out at each call, because the native frame is empty until the window has a peer that
    // reports one.
    return window.getNativeFrame().addedTo (window.getContentComponentBorder());
}

void LyraseneStandaloneWindow::DecoratorConstrainer::checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds,
                                                                  const Rectangle<int>& limits,
                                                                  bool isStretchingTop, bool isStretchingLeft,
                                                                  bool isStretchingBottom, bool isStretchingRight)
{
    // Without content or an editor constrainer, the limits set on this object itself apply to the
    // whole window.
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
    // Only the size is taken from the editor's constrainer, not any move it made. Say the top edge
    // is dragged from 100 to 80 on a window 630 high with a border of 30: the content asks for
    // 620, the constrainer allows 600, and the height returns to 630. At y 80 the bottom would
    // rise to 710, so the step below puts it back at 730, with the top at 100.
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
    // Set before the content is handed over, since that call sizes the window to the content. The
    // window owns the content; this pointer only borrows it.
    decoratorConstrainer.contentComponent = content.get();
    setContentOwned (content.release(), true);

    // Before the window is placed: the displays' logical areas depend on the scale.
    if (auto* settings = pluginHolder->settings.get())
        if (auto* editor = dynamic_cast<AudioPluginAudioProcessorEditor*> (getAudioProcessor()->getActiveEditor()))
            restoreScale (*settings, editor->getScalingBox());

    // Only now on the screen: while the editor is built and laid out off it,
    // no component has to ask the window system whether it is showing.
    addToDesktop();

    // Needs the peer that addToDesktop made, for the native frame, and the width and height that
    // the restored scale led to.
    const auto position = findInitialPosition();
    setBoundsConstrained ({ position.x, position.y, getWidth(), getHeight() });

    if (auto* editor = getAudioProcessor()->getActiveEditor())
        setResizable (editor->isResizable(), false);
}

LyraseneStandaloneWindow::~LyraseneStandaloneWindow()
{
    // The order matters: no postponed move may run any more, the constrainer forgets the content
    // before it is deleted, and the content goes before the holder because its destructor calls
    // the processor. The constrainer is a member, gone before the base class is destroyed, so the
    // base must let go of it too.
    cancelPendingUpdate();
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
    // Only asks the message loop to end; the application deletes the window in its shutdown, not
    // from inside this callback.
    JUCEApplicationBase::quit();
}

void LyraseneStandaloneWindow::parentSizeChanged()
{
    DocumentWindow::parentSizeChanged();

    // A new scale or a display gone. Later, because a new scale comes before
    // the editor has taken its size at that scale.
    triggerAsyncUpdate();
}

void LyraseneStandaloneWindow::handleAsyncUpdate()
{
    // The bounds in these states are not a place the user chose, so they are not corrected.
    if (isMinimised() || isFullScreen())
        return;

    const auto position = computePosition (getPosition(), getWidth(), getHeight(), getNativeFrame(),
                                           Desktop::getInstance().getDisplays().displays);

    if (position != getPosition())
        setTopLeftPosition (position);
}

BorderSize<int> LyraseneStandaloneWindow::getNativeFrame() const
{
    if (auto* peer = getPeer())
        if (const auto frameSize = peer->getFrameSizeIfPresent())
            return *frameSize;

    return {};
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
    // Without settings, or with either key absent, the marker remains and the window is centred.
    Point<int> stored { noStoredPosition, noStoredPosition };

    if (auto* settings = pluginHolder->settings.get())
        stored = { settings->getIntValue (windowXKey, noStoredPosition),
                   settings->getIntValue (windowYKey, noStoredPosition) };

    return computePosition (stored, getWidth(), getHeight(), getNativeFrame(), Desktop::getInstance().getDisplays().displays);
}

Point<int> LyraseneStandaloneWindow::computePosition (Point<int> topLeft, int width, int height, BorderSize<int> frame,
                                                      const Array<Displays::Display>& displays)
{
    // Everything below needs at least one display: the first one is the fallback for the main
    // display, and the searches must end with one found.
    if (displays.isEmpty())
        return {};

    const auto outerWidth = width + frame.getLeftAndRight();
    const auto outerHeight = height + frame.getTopAndBottom();
    Rectangle<int> outer;

    if (topLeft.x == noStoredPosition || topLeft.y == noStoredPosition)
    {
        auto* primary = &displays.getReference (0);

        for (auto& display : displays)
            if (display.isMain)
                primary = &display;

        // With a user area of 1920 by 1080 at the origin, a window of 800 by 600 and a frame of 4,
        // but 30 at the top, the outer size is 808 by 634. Its corner is at (556, 223), and the
        // position returned is (560, 253).
        outer = Rectangle<int> (outerWidth, outerHeight).withCentre (primary->userArea.getCentre());
    }
    else
    {
        // Far beyond any desktop, and small enough that no edge overflows.
        constexpr int farthest = 1 << 20;
        outer = { jlimit (-farthest, farthest, topLeft.x) - frame.getLeft(),
                  jlimit (-farthest, farthest, topLeft.y) - frame.getTop(),
                  outerWidth, outerHeight };
    }

    RectangleList<int> userAreas;

    for (auto& display : displays)
        userAreas.addWithoutMerging (display.userArea);

    // Wholly on the screens, even across two of them: where the user put it.
    if (userAreas.containsRectangle (outer))
        return outer.getTopLeft() + Point<int> (frame.getLeft(), frame.getTop());

    const Displays::Display* found = nullptr;
    auto largestOverlap = 0;

    for (auto& display : displays)
    {
        // Measured against the total area, so a window lying under a taskbar still belongs to that
        // display. An equal overlap keeps the earlier display, and no overlap leaves found null.
        const auto overlap = display.totalArea.getIntersection (outer);
        const auto area = overlap.getWidth() * overlap.getHeight();

        if (area > largestOverlap)
        {
            largestOverlap = area;
            found = &display;
        }
    }

    if (found == nullptr)
    {
        const auto centre = outer.getCentre().toDouble();
        auto smallestDistance = std::numeric_limits<double>::max();

        for (auto& display : displays)
        {
            // The distance runs from the window's centre to the closest point of the display: a
            // centre at (2500, 500) is 580 from a display that ends at x 1920.
            const auto distance = display.totalArea.toDouble().getConstrainedPoint (centre).getDistanceFrom (centre);

            if (distance < smallestDistance)
            {
                smallestDistance = distance;
                found = &display;
            }
        }
    }

    const auto area = found->userArea;
    // On an area from 0 to 1920, an outer width of 808 limits the left edge to 1112, so 1500
    // becomes 1112. An outer width of 2000 would put the upper limit at -80, below the lower one;
    // jmax raises it to 0, and the window starts at the area's left edge.
    return { jlimit (area.getX(), jmax (area.getX(), area.getRight() - outerWidth), outer.getX()) + frame.getLeft(),
             jlimit (area.getY(), jmax (area.getY(), area.getBottom() - outerHeight), outer.getY()) + frame.getTop() };
}

void LyraseneStandaloneWindow::restoreScale (const PropertySet& settings, ComboBox& scalingBox)
{
    // Compared as text with the box's items, so that only a value the
    // program itself could have stored ("150", never "150.0" or "0150") counts.
    const auto itemIdFor = [&scalingBox] (const String& percent)
    {
        for (int i = 0; i < scalingBox.getNumItems(); ++i)
            if (scalingBox.getItemText (i) == percent + "%")
                return scalingBox.getItemId (i);

        // A ComboBox reserves 0 for no selection, so it can stand for a scale that is not offered.
        return 0;
    };

    auto itemId = itemIdFor (settings.getValue (windowScaleKey).trim());

    if (itemId == 0)
        itemId = itemIdFor (String (defaultScalePercent));

    // Notified synchronously, so that the new scale is in force before the constructor goes on to
    // place the window. If the box lacks the default too, its selection stays as it was.
    if (itemId != 0)
        scalingBox.setSelectedId (itemId, sendNotificationSync);
}

} // namespace juce
