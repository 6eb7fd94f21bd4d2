// Renders every drawing and every look-and-feel state into one PNG, so that
// the look can be judged at a glance.
//
//     tq9_contact_sheet [output.png]

#include "BinaryData.h"
#include "ButtonLookAndFeel.h"
#include "ComboBoxLookAndFeel.h"
#include "KnobLookAndFeel.h"
#include "Palette.h"
#include "TextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    const juce::Colour background { 0xff2b2b2b };
    // The width is fixed and the height is measured, so wrapping comes out the same in both passes
    // of main. Cells may use x from 24 to 1936.
    constexpr int sheetWidth = 1960;
    constexpr int margin = 24;

    // One embedded drawing. The pointers refer to static data and own nothing.
    struct Drawing
    {
        const char* name;
        const char* data;
        int size;
    };

// Builds an entry from one identifier, so name, data and size cannot get out of step: title_svg
// gives "title_svg", BinaryData::title_svg and BinaryData::title_svgSize.
#define TQ9_DRAWING(id) Drawing { #id, BinaryData::id, BinaryData::id##Size }

    // The order here is the order on the sheet. A drawing appears in the artwork section only if
    // it is listed here.
    const Drawing drawings[] = {
        TQ9_DRAWING (switch_deact_svg), TQ9_DRAWING (switch_deact_over_svg),
        TQ9_DRAWING (switch_act_svg), TQ9_DRAWING (switch_act_over_svg),
        TQ9_DRAWING (switch_deact_red_svg), TQ9_DRAWING (switch_deact_red_over_svg),
        TQ9_DRAWING (switch_act_red_svg), TQ9_DRAWING (switch_act_red_over_svg),
        TQ9_DRAWING (switch_deact_green_svg), TQ9_DRAWING (switch_deact_green_over_svg),
        TQ9_DRAWING (switch_act_green_svg), TQ9_DRAWING (switch_act_green_over_svg),
        TQ9_DRAWING (switch_deact_magenta_svg), TQ9_DRAWING (switch_deact_magenta_over_svg),
        TQ9_DRAWING (switch_act_magenta_svg), TQ9_DRAWING (switch_act_magenta_over_svg),
        TQ9_DRAWING (stereo_button_svg), TQ9_DRAWING (dual_mono_button_svg), TQ9_DRAWING (mid_button_svg),
        TQ9_DRAWING (dropdown_button_left_svg), TQ9_DRAWING (dropdown_button_right_svg),
        TQ9_DRAWING (save_arrow_svg), TQ9_DRAWING (reset_arrow_svg), TQ9_DRAWING (settings_svg),
        TQ9_DRAWING (filter_divider_svg), TQ9_DRAWING (title_svg), TQ9_DRAWING (title_right_svg),
    };

#undef TQ9_DRAWING

    // Gives null when the data cannot be read as an image, which drawArtwork checks for.
    std::unique_ptr<juce::Drawable> load (const Drawing& d)
    {
        return juce::Drawable::createFromImageData (d.data, (size_t) d.size);
    }

    //==============================================================================
    /** Draws items left to right, wrapping to a new row when the sheet is full. */
    class Sheet
    {
    public:
        explicit Sheet (juce::Graphics& graphics) : g (graphics) {}

        // Closes the open row first, so that the text starts below its captions. It then moves y
        // down by 12 + 30 + 12 = 54 pixels: with y at 24 the text is at 36, the rule at 66 and the
        // next cells at 78.
        void heading (const juce::String& text)
        {
            newRow();
            y += 12;
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (20.0f, juce::Font::bold));
            g.drawText (text, margin, y, sheetWidth - 2 * margin, 26, juce::Justification::centredLeft);
            y += 30;
            g.setColour (Palette::panelGrey);
            g.fillRect (margin, y, sheetWidth - 2 * margin, 1);
            y += 12;
        }

        /** Reserves a cell of the given size with a caption under it; returns its area. */
        juce::Rectangle<int> cell (int width, int height, const juce::String& caption)
        {
            // Narrow items still get 130 pixels so that the caption has room. A 50-pixel button is
            // centred in its cell, 40 pixels from the left edge.
            const auto cellWidth = juce::jmax (width, 130);

            // Wraps before placing, so a cell is not split. With the 18-pixel gap, cells of 130
            // pixels start 148 apart and 13 fit: the last runs from 1800 to 1930, within the limit
            // of 1936.
            if (x + cellWidth > sheetWidth - margin)
                newRow();

            const juce::Rectangle<int> area (x + (cellWidth - width) / 2, y, width, height);

            g.setColour (juce::Colours::white.withAlpha (0.55f));
            g.setFont (juce::Font (11.0f));
            g.drawFittedText (caption, x, y + height + 4, cellWidth, 36, juce::Justification::centredTop, 3);

            x += cellWidth + 18;
            // The 46 pixels are the 4 above the caption, its 36 and 6 of space below. The tallest
            // cell sets the height of the whole row.
            rowHeight = juce::jmax (rowHeight, height + 46);
            return area;
        }

        // Moves down only if the row holds a cell, which shows in x having left the margin.
        // Calling it on an empty row, as heading() may after a wrap, therefore adds no blank
        // space.
        void newRow()
        {
            if (x > margin)
                y += rowHeight;

            x = margin;
            rowHeight = 0;
        }

        // Counts the row still being filled as well, so the result is right with or without a
        // newRow() before it.
        int bottom() const { return y + rowHeight; }

        // Callers pass cell() as the argument, so the caption is drawn and the position moved on
        // before this body runs. That leaves the 55 % caption colour set on the context, and
        // without the reset below the image would be faded too.
        void place (const juce::Image& image, juce::Rectangle<int> area)
        {
            // Images are drawn with the current colour's opacity.
            g.setOpacity (1.0f);
            g.drawImageAt (image, area.getX(), area.getY());
        }

        juce::Graphics& graphics() { return g; }

    private:
        // Not owned: the context must outlive the sheet.
        juce::Graphics& g;
        int x = margin;
        int y = margin;
        int rowHeight = 0;
    };

    //==============================================================================
    void drawArtwork (Sheet& sheet)
    {
        // The drawings are painted straight onto the sheet as vectors instead of through place(),
        // so the enlarged pass shows them truly redrawn at 150 % and not as stretched pixels.
        auto& g = sheet.graphics();

        for (const auto scale : { 1.0f, 1.5f })
        {
            sheet.heading (juce::String ("Artwork at ") + juce::String (juce::roundToInt (scale * 100.0f)) + " %");

            for (const auto& d : drawings)
            {
                const auto drawable = load (d);

                // An unreadable drawing is left out before a cell is reserved, so it leaves no gap
                // and the rest of the sheet still renders.
                if (drawable == nullptr)
                    continue;

                const auto bounds = drawable->getDrawableBounds();
                // Rounded up so that a fractional size still fits: 25 units at 1.5 make 37.5
                // pixels and reserve 38. The caption gives the unscaled size in both passes.
                const auto area = sheet.cell ((int) std::ceil (bounds.getWidth() * scale),
                                              (int) std::ceil (bounds.getHeight() * scale),
                                              juce::String (d.name).upToLastOccurrenceOf ("_svg", false, false)
                                                  + "\n" + juce::String (bounds.getWidth(), 1) + " x "
                                                  + juce::String (bounds.getHeight(), 1));
                // The order matters. The drawing's own top left corner goes to the origin first,
                // because its bounds need not start there; then it is scaled, then moved to the
                // cell. Scaling last would multiply the cell position too, putting a drawing meant
                // for x = 24 at 36.
                drawable->draw (g, 1.0f, juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                             .scaled (scale)
                                             .translated ((float) area.getX(), (float) area.getY()));
            }
        }
    }

    void drawKnobs (Sheet& sheet)
    {
        struct Look
        {
            const char* name;
            juce::Colour colour;
            // One of the KnobLookAndFeel arc constants, handed to its constructor together with
            // the colour.
            int arcMode;
        };

        const Look looks[] = {
            { "fromEnd (hi cut)", juce::Colours::white, KnobLookAndFeel::fromEnd },
            { "fromStart (lo cut)", juce::Colours::white, KnobLookAndFeel::fromStart },
            { "fromCentre (gain)", juce::Colours::white, KnobLookAndFeel::fromCentre },
            { "fromCentre (low gain)", Palette::lowBand, KnobLookAndFeel::fromCentre },
            { "fromCentre (mid gain)", Palette::midBand, KnobLookAndFeel::fromCentre },
            { "noArc (high freq)", Palette::highBand, KnobLookAndFeel::noArc },
        };

        // Each pass adds 6 looks times 3 values, 18 cells, so the knobs wrap onto a second row
        // under each heading.
        for (const auto enabled : { true, false })
        {
            sheet.heading (enabled ? "Knobs: minimum, middle, maximum" : "Knobs, disabled");

            for (const auto& look : looks)
            {
                // Shared by the three knobs of this look and declared outside their loop, so that
                // it outlives each of them.
                KnobLookAndFeel lookAndFeel (look.colour, look.arcMode);

                for (const auto value : { 0.0, 0.5, 1.0 })
                {
                    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
                    knob.setLookAndFeel (&lookAndFeel);
                    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, knob.getTextBoxHeight());
                    // The range has to be set before the value, because a slider limits a new
                    // value to the range it has at that moment.
                    knob.setRange (-12.0, 12.0, 1.0);
                    knob.setTextValueSuffix (" dB");
                    // Turns the proportion into decibels: 0.0 gives -12, 0.5 gives 0 and 1.0 gives
                    // 12, the two ends and the middle of the range.
                    knob.setValue (-12.0 + 24.0 * value, juce::dontSendNotification);
                    knob.setEnabled (enabled);
                    // The knob is never put in a window, so nothing else gives it a size; without
                    // this the snapshot area below would be empty.
                    knob.setBounds (0, 0, 100, 100);

                    const auto area = sheet.cell (100, 100, juce::String (look.name) + "\n" + juce::String (value, 1));
                    sheet.place (knob.createComponentSnapshot (knob.getLocalBounds()), area);
                    // Detached while both still exist, so that no component refers to the look
                    // when it is destroyed.
                    knob.setLookAndFeel (nullptr);
                }
            }
        }
    }

    //==============================================================================
    juce::Image snapshot (juce::Component& component)
    {
        // Paints the component off screen at its current size. Bounds, look and state must be set
        // before the call, since the image does not follow later changes.
        return component.createComponentSnapshot (component.getLocalBounds());
    }

    void drawTextButtons (Sheet& sheet)
    {
        sheet.heading ("Text buttons: off, on, over, down, disabled, connected");

        TextButtonLookAndFeel look;

        // The on, enabled and edges values are set on a real button, while over and down go
        // straight to the drawing calls, since no mouse is there to cause them.
        struct State
        {
            const char* name;
            bool on, over, down, enabled;
            // Button::ConnectedEdgeFlags joined with |, or 0 for a button standing alone.
            int edges;
        };

        const State states[] = {
            { "off", false, false, false, true, 0 },
            { "on", true, false, false, true, 0 },
            { "over", false, true, false, true, 0 },
            { "down", false, true, true, true, 0 },
            { "on, over", true, true, false, true, 0 },
            { "disabled off", false, false, false, false, 0 },
            { "disabled on", true, false, false, false, 0 },
            { "connected right", false, false, false, true, juce::Button::ConnectedOnRight },
            { "connected left, on", true, false, false, true, juce::Button::ConnectedOnLeft },
            { "connected both", false, false, false, true, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight },
        };

        for (const auto& state : states)
        {
            juce::TextButton button (state.on ? "INS" : "IN");
            button.setLookAndFeel (&look);
            button.setToggleState (state.on, juce::dontSendNotification);
            button.setEnabled (state.enabled);
            button.setConnectedEdges (state.edges);
            button.setBounds (0, 0, 50, 50);

            // Starts out transparent, so pixels the look leaves unpainted, such as those outside
            // rounded corners, show the sheet's background.
            juce::Image image (juce::Image::ARGB, 50, 50, true);
            {
                // The inner scope ends this context before the image is read, so that its drawing
                // is complete by then.
                juce::Graphics g (image);
                // Calls the look directly instead of taking a snapshot, which could not show the
                // over and down states. Background and text are separate calls and the text must
                // come second to lie on top.
                look.drawButtonBackground (g, button, {}, state.over, state.down);
                look.drawButtonText (g, button, state.over, state.down);
            }

            sheet.place (image, sheet.cell (50, 50, state.name));
            button.setLookAndFeel (nullptr);
        }
    }

    // The same as load() above, for tables that keep pointer and size in fields of their own.
    std::unique_ptr<juce::Drawable> load (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }

    void drawButtonsInPlace (Sheet& sheet)
    {
        sheet.heading ("Buttons in place: mode buttons, switches, preset row, settings");

        // The looks are declared before the components that use them, so they are destroyed after
        // them.
        TextButtonLookAndFeel textLook;
        ButtonLookAndFeel plainLook;
        ComboBoxLookAndFeel comboLook;

        struct Mode
        {
            const char* name;
            const char* data;
            int size;
            bool on;
        };

        const Mode modes[] = {
            { "dual mono, on", BinaryData::dual_mono_button_svg, BinaryData::dual_mono_button_svgSize, true },
            { "stereo", BinaryData::stereo_button_svg, BinaryData::stereo_button_svgSize, false },
            { "mid side", BinaryData::mid_button_svg, BinaryData::mid_button_svgSize, false },
        };

        for (const auto& mode : modes)
        {
            juce::DrawableButton button (mode.name, juce::DrawableButton::ImageOnButtonBackground);
            button.setLookAndFeel (&textLook);
            button.setClickingTogglesState (true);
            // The button keeps its own copy of the drawable, so the temporary returned by load()
            // may go at the end of this statement. The other setImages calls here rely on the
            // same.
            button.setImages (load (mode.data, mode.size).get());
            button.setToggleState (mode.on, juce::dontSendNotification);
            button.setBounds (0, 0, 50, 50);
            sheet.place (snapshot (button), sheet.cell (50, 50, mode.name));
            button.setLookAndFeel (nullptr);
        }

        // Both drawings of one switch, since the on state has artwork of its own and is not just a
        // different background.
        struct Switch
        {
            const char* name;
            const char* off;
            int offSize;
            const char* on;
            int onSize;
        };

        const Switch switches[] = {
            { "lo", BinaryData::switch_deact_red_svg, BinaryData::switch_deact_red_svgSize,
              BinaryData::switch_act_red_svg, BinaryData::switch_act_red_svgSize },
            { "mid", BinaryData::switch_deact_green_svg, BinaryData::switch_deact_green_svgSize,
              BinaryData::switch_act_green_svg, BinaryData::switch_act_green_svgSize },
            { "hi", BinaryData::switch_deact_magenta_svg, BinaryData::switch_deact_magenta_svgSize,
              BinaryData::switch_act_magenta_svg, BinaryData::switch_act_magenta_svgSize },
            { "cut", BinaryData::switch_deact_svg, BinaryData::switch_deact_svgSize,
              BinaryData::switch_act_svg, BinaryData::switch_act_svgSize },
        };

        for (const auto& s : switches)
        {
            for (const auto on : { false, true })
            {
                juce::DrawableButton button (s.name, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
                button.setLookAndFeel (&plainLook);
                button.setClickingTogglesState (true);
                // The arguments run normal, over, down, disabled, then normal while on, so the on
                // drawing has to be the fifth. The nulls leave those states without a drawing of
                // their own.
                button.setImages (load (s.off, s.offSize).get(), nullptr, nullptr, nullptr, load (s.on, s.onSize).get());
                button.setToggleState (on, juce::dontSendNotification);
                button.setBounds (0, 0, 50, 25);
                sheet.place (snapshot (button), sheet.cell (50, 25, juce::String (s.name) + (on ? " on" : " off")));
                button.setLookAndFeel (nullptr);
            }
        }

        // The preset row as the channel panel lays it out.
        juce::Component row;
        // The row's width is the sum of its children: 25 + 25 + 200 + 25 + 25 = 300. Changing a
        // width in the loop below means changing it here and in the cell too.
        row.setBounds (0, 0, 300, 25);

        juce::DrawableButton reload ("link", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
        juce::DrawableButton previous ("presetButtonLeft", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
        juce::ComboBox presets;
        juce::DrawableButton next ("presetButtonRight", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
        juce::DrawableButton save ("savePreset", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);

        reload.setImages (load (BinaryData::reset_arrow_svg, BinaryData::reset_arrow_svgSize).get());
        previous.setImages (load (BinaryData::dropdown_button_left_svg, BinaryData::dropdown_button_left_svgSize).get());
        next.setImages (load (BinaryData::dropdown_button_right_svg, BinaryData::dropdown_button_right_svgSize).get());
        save.setImages (load (BinaryData::save_arrow_svg, BinaryData::save_arrow_svgSize).get());
        // The arrows are marked as connected on the side facing the box, so that the look can draw
        // the three as one group.
        previous.setConnectedEdges (juce::Button::ConnectedOnRight);
        next.setConnectedEdges (juce::Button::ConnectedOnLeft);
        // Item ids start at 1 because a combo box uses 0 for nothing selected.
        presets.addItem ("Warm Vocal", 1);
        presets.setSelectedId (1, juce::dontSendNotification);
        presets.setJustificationType (juce::Justification::centred);

        auto x = 0;

        // The list type is spelled out because the elements point to different classes and none
        // could be deduced. Its order is the order from left to right: x is 0, 25, 50, 250 and
        // 275.
        for (auto* c : std::initializer_list<juce::Component*> { &reload, &previous, &presets, &next, &save })
        {
            const auto width = c == &presets ? 200 : 25;
            // The cast gives both branches a common type, which two unrelated look-and-feel
            // pointers would lack.
            c->setLookAndFeel (c == &presets ? static_cast<juce::LookAndFeel*> (&comboLook) : &textLook);
            c->setBounds (x, 0, width, 25);
            // The row does not take ownership; the children are locals declared after it, so they
            // are destroyed first and leave it by themselves.
            row.addAndMakeVisible (c);
            x += width;
        }

        // A snapshot of the parent paints its children too, so the joins between neighbours can be
        // seen.
        sheet.place (snapshot (row), sheet.cell (300, 25, "preset row: reload, previous, box, next, save"));

        juce::DrawableButton settings ("settingsButton", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
        settings.setLookAndFeel (&textLook);
        settings.setImages (load (BinaryData::settings_svg, BinaryData::settings_svgSize).get());
        settings.setConnectedEdges (juce::Button::ConnectedOnRight);
        settings.setBounds (0, 0, 25, 25);
        sheet.place (snapshot (settings), sheet.cell (25, 25, "settings"));
        settings.setLookAndFeel (nullptr);

        // Covers the five children given a look in the loop above; the settings button was never
        // in the row and is detached separately.
        for (auto* c : row.getChildren())
            c->setLookAndFeel (nullptr);
    }

    void drawTitlesInPlace (Sheet& sheet)
    {
        sheet.heading ("Titles and divider in their 500-pixel buttons");
        ButtonLookAndFeel plainLook;

        struct Image
        {
            const char* name;
            const char* data;
            int size;
            // Differs by drawing, 100 for the titles and 25 for the divider, and is used for both
            // button and cell.
            int height;
        };

        const Image images[] = {
            { "leftTitle", BinaryData::title_svg, BinaryData::title_svgSize, 100 },
            { "rightTitle", BinaryData::title_right_svg, BinaryData::title_right_svgSize, 100 },
            { "divider", BinaryData::filter_divider_svg, BinaryData::filter_divider_svgSize, 25 },
        };

        for (const auto& image : images)
        {
            juce::DrawableButton button (image.name, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
            button.setLookAndFeel (&plainLook);
            button.setImages (load (image.data, image.size).get());
            // At 500 pixels all three fit in one row, starting at x = 24, 542 and 1060. A fourth
            // would start at 1578 and end at 2078, past the limit, so it would wrap.
            button.setBounds (0, 0, 500, image.height);
            sheet.place (snapshot (button), sheet.cell (500, image.height, image.name));
            button.setLookAndFeel (nullptr);
        }
    }

    void drawBoxesAndMenus (Sheet& sheet)
    {
        sheet.heading ("Combo boxes and pop-up menu");

        ComboBoxLookAndFeel look;

        // The empty string stands for the box with nothing to choose and is shown as "None", since
        // a combo box item needs a text.
        for (const auto& text : { juce::String ("Vostrel_TQ9 0012AB"), juce::String ("100%"), juce::String() })
        {
            juce::ComboBox box;
            box.setLookAndFeel (&look);
            box.addItem (text.isEmpty() ? "None" : text, 1);
            box.setSelectedId (1, juce::dontSendNotification);
            box.setJustificationType (juce::Justification::centred);
            box.setBounds (0, 0, text == "100%" ? 60 : 160, 25);
            sheet.place (snapshot (box), sheet.cell (box.getWidth(), 25, "combo box"));
            box.setLookAndFeel (nullptr);
        }

        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked, subMenu;
            const char* shortcut;
        };

        // One row for each state the look is asked to draw. The flags follow the field order:
        // separator, active, highlighted, ticked, subMenu.
        const Item items[] = {
            { "Restore Hardware State", false, true, false, false, false, "" },
            { "Highlighted item", false, true, true, false, false, "" },
            { "Ticked item", false, true, false, true, false, "" },
            { "Inactive item", false, false, false, false, false, "" },
            { "", true, true, false, false, false, "" },
            { "Brightness", false, true, false, false, true, "" },
            { "Save Preset", false, true, false, false, false, "Ctrl+S" },
        };

        constexpr int menuWidth = 240;
        constexpr int itemHeight = 24;
        constexpr int separatorHeight = 10;
        // Starts with 4 pixels of border above and below. Six items of 24 and one separator of 10
        // bring it to 8 + 144 + 10 = 162.
        auto height = 8;

        for (const auto& item : items)
            height += item.separator ? separatorHeight : itemHeight;

        juce::Image menu (juce::Image::ARGB, menuWidth, height, true);
        {
            juce::Graphics g (menu);
            // The menu is painted through the look's own methods, because a real one would open in
            // a window of its own. The background goes first, as the items are drawn over it.
            look.drawPopupMenuBackground (g, menuWidth, height);
            auto y = 4;

            for (const auto& item : items)
            {
                // Must choose heights as the sum above does, or the last items would run out of
                // the image. Here y goes from 4 to 158, which leaves the lower border.
                const auto h = item.separator ? separatorHeight : itemHeight;
                // The two nulls are the icon and the text colour, so the look uses no icon and its
                // own colour.
                look.drawPopupMenuItem (g, { 0, y, menuWidth, h }, item.separator, item.active, item.highlighted,
                                        item.ticked, item.subMenu, item.text, item.shortcut, nullptr, nullptr);
                y += h;
            }
        }

        sheet.place (menu, sheet.cell (menuWidth, height, "pop-up menu"));
    }
}

//==============================================================================
int main (int argc, char* argv[])
{
    // Has to come first and last until main returns, because components and fonts need the
    // framework running.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // A relative argument is taken from the working directory, and an absolute path is used as it
    // is.
    const auto output = juce::File::getCurrentWorkingDirectory()
                            .getChildFile (argc > 1 ? juce::String (argv[1]) : juce::String ("contact-sheet.png"));

    // Draw once to find the height, then again into an image of that size.
    const auto render = [] (juce::Graphics& g)
    {
        // Each pass gets a new sheet starting at the margin, and the layout does not depend on the
        // size of the target, so both passes place everything alike.
        Sheet sheet (g);
        drawArtwork (sheet);
        drawKnobs (sheet);
        drawTextButtons (sheet);
        drawButtonsInPlace (sheet);
        drawTitlesInPlace (sheet);
        drawBoxesAndMenus (sheet);
        // Closes the last row, so that bottom() lies below its captions; the margin is then added
        // once more under it.
        sheet.newRow();
        return sheet.bottom() + margin;
    };

    // One pixel is enough: drawing outside it is clipped, while the positions still advance and
    // give the full height.
    juce::Image probe (juce::Image::ARGB, 1, 1, true);
    juce::Graphics probeGraphics (probe);
    const auto height = render (probeGraphics);

    juce::Image image (juce::Image::RGB, sheetWidth, height, true);
    {
        // Ends before the image is encoded, so that drawing is complete. The height returned by
        // the second pass is the one already known and is ignored.
        juce::Graphics g (image);
        g.fillAll (background);
        render (g);
    }

    // FileOutputStream writes at the end of an existing file, so without this a second run would
    // add its PNG behind the old one.
    output.deleteFile();
    juce::FileOutputStream stream (output);

    // The stream is checked first, so nothing is written to a file that failed to open. Either
    // failure ends with exit code 1.
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << output.getFullPathName() << std::endl;
    return 0;
}
