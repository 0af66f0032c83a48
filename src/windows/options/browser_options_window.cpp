/*
 * Builds the Browser Options sheet and binds each control to one member of the user's browser
 * choices through Option and SetOption. Layout places the controls and attaches their handlers.
 * Each control's Open handler loads its choice, its Action reacts to the user, and its Close
 * handler writes the choice back, so the sheet itself keeps no copy of the choices.
 * m_showingChoices is true from Layout until Event_Open clears it, and the radios tick the
 * background box only once it is false. PaintGrid draws the picture-position grid into
 * Position_Picture, which Event_Open sizes to the grid canvas.
 */
#include "windows/options/browser_options_window.h"

#include "app/file_types.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/xml/browser.h"
#include "engine/xml/browser_text.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/variables_buttons.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "kit/toggles/ui_radiobutton.h"
#include "messages/messages.h"
#include "platform/base/text.h"
#include "platform/pictures/graphics.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/combobox.h"
#include "platform/widgets/groupbox.h"
#include "platform/widgets/label.h"
#include "platform/widgets/textfield.h"
#include "windows/layout/stored_layout.h"
#include "windows/options/main_window_link.h"
#include "windows/options/option_rules.h"

#include <QFontDatabase>

#include <algorithm>
#include <type_traits>

namespace {

using layout::Place;
using layout::PlaceKitLabel;
using layout::PlaceToggle;

// Also fills PaintGrid's picture behind its squares, through BackColor().
const platform::Color kBackColor{0x33, 0x35, 0x38};

// Shown as the help tag of the Force checkbox.
const char kForceHelp[] =
    "If unchecked, the browser color is changed using the \"Flood fill\" method (Pot of "
    "paint). This usually results in better looking graphics.\r"
    "Flood fill doesn't work on some skins so check this box to delete the browser background "
    "and then fill it with the chosen color.";

// The dialog shows and changes the user's choices for the next job; a job that runs keeps the
// options it started with. Options are named by member, since the choices are reached afresh.
using Options = jobrun::Request::Browser;

// Returns a reference into the shared choices, reached again through mainwindowlink::Choices() on
// each call; for example, Option(&Options::color) is Choices().browser.color, and writing through
// it changes the choices directly.
template <typename T>
T& Option(T Options::*option) {
    return mainwindowlink::Choices().browser.*option;
}

// std::type_identity_t keeps the value out of deduction, so T comes from the member pointer alone.
// A string literal for backgroundPicture or an int for a bool member then converts instead of
// clashing with T.
template <typename T>
void SetOption(T Options::*option, std::type_identity_t<T> value) {
    Option(option) = std::move(value);
}

// Only the first value is shown: {480, 320} gives "480".
std::string FirstElementText(const std::vector<std::int32_t>& values) {
    // A skin without a browser element leaves the readouts empty.
    return values.empty() ? std::string() : platform::Str(static_cast<long long>(values[0]));
}

}  // namespace

Browser_Options_Window::Browser_Options_Window()
    : platform::Window(Frame::Sheet) {
}

Browser_Options_Window& Browser_Options_Window::Instance() {
    // Asks platform::Instance for the sheet with WhenMade::Shown; OpenOverMain asks for
    // WhenMade::Built instead.
    return platform::Instance<Browser_Options_Window>(platform::WhenMade::Shown);
}

Browser_Options_Window& Browser_Options_Window::OpenOverMain() {
    // Built, not shown, before it goes over the main window: a window already shown stays where
    // it came up, at the screen's corner, whatever its owner.
    auto& dialog = platform::Instance<Browser_Options_Window>(platform::WhenMade::Built);
    dialog.ShowOverMain();
    return dialog;
}

void Browser_Options_Window::Layout() {
    // Until the window's Open event has run, the controls show the choices.
    m_showingChoices = true;
    SetTitle("Browser Options");
    setObjectName("Browser_Options_Window");
    SetHasBackColor(true);
    SetBackColor(kBackColor);
    SetWidth(652);
    SetHeight(397);
    SetResizeable(false);
    AddOffWindowControls();
    AddBackgroundControls();
    AddTextControls();
}

void Browser_Options_Window::AddOffWindowControls() {
    // Four colour fields and their swatches lie right of the window's width, where neither the
    // pointer nor, unlike in the stored layout, the Tab key reaches them: a field that the
    // focus could enter would apply its stale text again when the focus left it, over a
    // colour the user had confirmed in a picker.
    const auto colourField = [this](platform::TextField& f, platform::Color Options::*option,
                                    bool selectsColorRadio) {
        f.setFocusPolicy(Qt::NoFocus);
        // Each field shows its colour as Variables::StrColor text whenever the sheet opens.
        f.Open = [&f, option] { f.SetText(Variables::StrColor(Option(option))); };
        f.LostFocus = [this, &f, option, selectsColorRadio] {
            // The text is held in a variable because ColourFieldOnLeave is given it and may
            // rewrite it. The field takes the new text only when it differs, so unchanged text is
            // not set again.
            std::string text = f.Text();
            SetOption(option, optionrules::ColourFieldOnLeave(text));
            if (text != f.Text())
                f.SetText(text);
            // Only the browser colour field passes true, so only it selects the "Use a color"
            // radio. The three text colour fields leave the radios alone.
            if (selectsColorRadio)
                m_colorRadio->SetValue(true);
        };
    };
    const auto fieldLook = [](platform::TextField& f) {
        f.SetLimitText(7);
        f.SetAlignment(2);
    };
    // Each swatch is 23 × 22 at the given position, under the name that the stored layout knows it
    // by.
    const auto swatch = [](platform::Canvas& c, const char* name, int left, int top) {
        Place(c, name, {left, top, 23, 22}, 1);
        c.SetHelpTag("Pick a color");
    };

    m_group1 = &AddControl<platform::GroupBox>(this, [](platform::GroupBox& g) {
        // A left of 798, and of 857 for the second group, lies past the width of 652 that Layout
        // sets. That is what keeps these groups and their contents off the window.
        Place(g, "GroupBox1", {798, 43, 280, 104}, 1);
        g.SetCaption("   ");
    });
    m_colorCanvas = &AddControl<platform::Canvas>(
        m_group1, [&swatch](platform::Canvas& c) { swatch(c, "Browser_Color_Canvas", 914, 70); });
    m_colorField = &AddControl<platform::TextField>(
        m_group1,
        [&fieldLook](platform::TextField& f) {
            Place(f, "Browser_Color_EditField", {940, 70, 61, 22}, 1);
            fieldLook(f);
        },
        [&colourField](platform::TextField& f) { colourField(f, &Options::color, true); });
    m_group2 = &AddControl<platform::GroupBox>(this, [](platform::GroupBox& g) {
        Place(g, "GroupBox2", {857, 269, 280, 158}, 1);
        g.SetCaption("   ");
    });
    AddControl<platform::Canvas>(
        m_group2, [&swatch](platform::Canvas& c) { swatch(c, "b_text_color_canvas", 991, 292); });
    AddControl<platform::Canvas>(m_group2, [&swatch](platform::Canvas& c) {
        swatch(c, "b_selected_color_canvas", 991, 316);
    });
    AddControl<platform::Canvas>(m_group2, [&swatch](platform::Canvas& c) {
        swatch(c, "b_stripes_color_canvas", 991, 341);
    });
    m_textColorField = &AddControl<platform::TextField>(
        m_group2,
        [&fieldLook](platform::TextField& f) {
            Place(f, "Browser_Text_Color_EditField", {1017, 292, 61, 22}, 1);
            fieldLook(f);
        },
        [&colourField](platform::TextField& f) { colourField(f, &Options::textColor, false); });
    m_selectedField = &AddControl<platform::TextField>(
        m_group2,
        [&fieldLook](platform::TextField& f) {
            Place(f, "Browser_Selected_Color_EditField", {1017, 316, 61, 22}, 10);
            fieldLook(f);
        },
        [&colourField](platform::TextField& f) { colourField(f, &Options::selectedColor, false); });
    m_stripesField = &AddControl<platform::TextField>(
        m_group2,
        [&fieldLook](platform::TextField& f) {
            Place(f, "Browser_Stripes_Color_EditField", {1017, 340, 61, 22}, 11);
            fieldLook(f);
        },
        [&colourField](platform::TextField& f) { colourField(f, &Options::stripesColor, false); });
}

void Browser_Options_Window::AddBackgroundControls() {
    // Captioned Close here; Event_Open renames it to the translated "Apply" when the language is
    // not English. Either way its action only closes the sheet, and the controls' Close handlers
    // write the choices.
    m_apply = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            Place(b, "Apply_Button", {552, 350, 80, 29}, 6);
            b.SetCaption("Close");
        },
        [this](UI_Button& b) { b.Action = [this] { Close(); }; });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "UI_Label1", {20, 14, 130, 20}, 9, "Browser Size");
    });
    m_heightField = &AddControl<UI_TextField>(
        this,
        [](UI_TextField& f) {
            // Disabled, so the size is shown but never edited. It is read from
            // Browser::Browser_Height, not from the choices.
            Place(f, "Browser_height_Editfield", {243, 43, 65, 31}, 10);
            f.Alignment = 2;
            f.SetEnabled(false);
        },
        [](UI_TextField& f) {
            f.Open = [&f] { f.SetText(FirstElementText(Browser::Browser_Height)); };
        });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText9", {177, 43, 64, 31}, 11, "Height:");
    });
    m_widthField = &AddControl<UI_TextField>(
        this,
        [](UI_TextField& f) {
            Place(f, "Browser_width_Editfield", {90, 43, 65, 31}, 12);
            f.Alignment = 2;
            f.SetEnabled(false);
        },
        [](UI_TextField& f) {
            f.Open = [&f] { f.SetText(FirstElementText(Browser::Browser_Width)); };
        });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText8", {20, 43, 64, 31}, 13, "Width:");
    });
    m_background = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Browser_Background_Checkbox", {20, 86, 225, 20}, 14,
                        "Browser background");
        },
        [this](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(Option(&Options::change)); };
            // Unticking writes change=false at once and clears both radios, so no colour or
            // picture choice remains set. Ticking writes nothing until Close.
            b.Action = [this, &b] {
                if (b.Value())
                    return;
                SetOption(&Options::change, false);
                m_colorRadio->SetValue(false);
                m_pictureRadio->SetValue(false);
            };
            // On close the box's value wins, including a tick set by a radio, picker or picture
            // button.
            b.Close = [&b] { SetOption(&Options::change, b.Value()); };
        });
    const auto radio = [this](UI_RadioButton& r, bool Options::*option) {
        r.Open = [&r, option] { r.SetValue(Option(option)); };
        // A radio shown as chosen is no choice of the user's: the background box shows its own
        // value, or the close would write another one.
        r.Action = [this] {
            if (!m_showingChoices)
                m_background->SetValue(true);
        };
        // Each radio writes its own member, so colorChange and pictureChange are stored apart.
        // Both end false after the background box was unticked, unless a radio was chosen again.
        r.Close = [&r, option] { SetOption(option, r.Value()); };
    };
    m_pictureRadio = &AddControl<UI_RadioButton>(
        this,
        [](UI_RadioButton& r) {
            PlaceToggle(r, "Picture_Radio", {20, 161, 190, 31}, 15, "Use a picture");
        },
        [&radio](UI_RadioButton& r) { radio(r, &Options::pictureChange); });
    m_colorRadio = &AddControl<UI_RadioButton>(
        this,
        [](UI_RadioButton& r) {
            PlaceToggle(r, "Color_radio", {20, 118, 100, 31}, 16, "Use a color");
        },
        [&radio](UI_RadioButton& r) { radio(r, &Options::colorChange); });
    m_picker1 = &AddControl<UI_ColorPicker>(
        this,
        [](UI_ColorPicker& p) {
            Place(p, "UI_ColorPicker1", {141, 118, 123, 31}, 17);
        },
        [this](UI_ColorPicker& p) {
            p.ChooserPrompt = [] { return Language::Lng("Select a Color"); };
            p.Open = [&p] { p.SetMyColor(Option(&Options::color)); };
            // A picked colour is stored at once and ticks the background box, but it does not
            // select the "Use a color" radio.
            p.ColorChange = [this](platform::Color c) {
                SetOption(&Options::color, c);
                m_background->SetValue(true);
            };
        });
    m_force = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "CheckBox1", {268, 118, 63, 31}, 18, "Force");
            b.SetHelpTag(kForceHelp);
        },
        [](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(Option(&Options::forceColor)); };
            b.Close = [&b] { SetOption(&Options::forceColor, b.Value()); };
        });
    m_pictureButton = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            Place(b, "Browser_Picture_Button", {251, 204, 49, 29}, 19);
            b.SetCaption("...");
        },
        [this](UI_Button& b) {
            b.Open = [&b] {
                // Drawn at the control's width: at the caption's, "..." and its padding would
                // run past the narrowed control and lose the box's right side.
                b.MyStyle.WidthMode = 0;
                // Placed at left 251 and 49 wide, the button ends up 32 wide at left 248.
                b.SetWidth(32);
                b.SetLeft(b.Left() - 3);
            };
            b.Action = [this] {
                platform::FileDialogSpec spec;
                spec.filter = FileTypes1::bmp().Filter();
                spec.filterName = FileTypes1::bmp().Name;
                spec.offerAllFiles = true;
                // This window's, whichever window is active when it opens.
                spec.parent = this;
                // Cancelling the dialog leaves the field and the background box as they were.
                const auto chosen = platform::CurrentDialogs().GetOpenFile(spec);
                if (!chosen)
                    return;
                // Only the field receives the path; the field's Close handler later writes it to
                // backgroundPicture.
                m_pictureField->SetText(*chosen);
                m_background->SetValue(true);
            };
        });
    m_pictureField = &AddControl<UI_TextField>(
        this,
        [](UI_TextField& f) {
            Place(f, "Browser_Picture_EditField", {20, 204, 218, 31}, 20);
        },
        [](UI_TextField& f) {
            f.Open = [&f] { f.SetText(Option(&Options::backgroundPicture)); };
            f.Close = [&f] { SetOption(&Options::backgroundPicture, f.Text()); };
        });
    m_grid = &AddControl<platform::Canvas>(
        this,
        [](platform::Canvas& c) {
            Place(c, "Browser_Picture_Position_Canvas", {182, 270, 77, 77}, 21);
        },
        [this](platform::Canvas& c) {
            // Paint draws whatever cell m_pictureCell holds, so a click shows on the next repaint.
            c.Paint = [this](platform::Graphics& g) { PaintGrid(g); };
            c.MouseDown = [this, &c](int x, int y) {
                // The clicked cell is written to the choices at once, as well as kept for
                // PaintGrid. Refresh(false) then asks for that repaint.
                m_pictureCell = optionrules::GridCellAt(x, y);
                SetOption(&Options::picturePosition, m_pictureCell);
                c.Refresh(false);
                return false;
            };
        });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText1", {20, 327, 146, 20}, 22, "Picture Position:");
        l.TextAlign = 2;
    });
    // It has no handlers: disabled, it neither reads nor writes a choice.
    m_transparent = &AddControl<UI_Checkbox>(this, [](UI_Checkbox& b) {
        PlaceToggle(b, "Transparent_White_Checkbox", {20, 296, 144, 20}, 23, "Transparent White");
        b.SetEnabled(false);
    });
    // The partner is a reference to the member pointer, not a copy of it. m_tile's handlers are
    // attached before m_adapt is assigned, and the reference reads m_adapt's value only when the
    // action fires.
    const auto exclusive = [](UI_Checkbox& b, bool Options::*option, UI_Checkbox* const& partner) {
        b.Open = [&b, option] { b.SetValue(Option(option)); };
        // Ticking one box unticks its partner; unticking leaves the partner as it is. Each box
        // still writes only its own member on close.
        b.Action = [&b, &partner] {
            if (b.Value())
                partner->SetValue(false);
        };
        b.Close = [&b, option] { SetOption(option, b.Value()); };
    };
    m_tile = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "tile_picture_checkbox", {20, 267, 144, 20}, 24, "Tile picture");
        },
        [this, &exclusive](UI_Checkbox& b) { exclusive(b, &Options::tilePicture, m_adapt); });
    m_adapt = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Adapt_picture_checkbox", {20, 238, 146, 20}, 25, "Adapt picture");
        },
        [this, &exclusive](UI_Checkbox& b) { exclusive(b, &Options::adaptPicture, m_tile); });
}

void Browser_Options_Window::AddTextControls() {
    m_textOptions = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Browser_Options_Checkbox", {380, 86, 225, 20}, 26,
                        "Browser Text Options");
        },
        // Closes before the size field, whose close step may turn the text options on again.
        [](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(Option(&Options::xmlChange)); };
            b.Close = [&b] { SetOption(&Options::xmlChange, b.Value()); };
        });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText5", {380, 204, 117, 31}, 27, "Stripes color");
    });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText4", {380, 161, 117, 31}, 28, "Selected color");
    });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText3", {380, 118, 117, 31}, 29, "Text color");
    });
    // A text colour from any of the three pickers is stored at once and ticks the text options
    // box. The colour fields off the window do not tick it.
    const auto textPicker = [this](UI_ColorPicker& p, platform::Color Options::*option) {
        p.ChooserPrompt = [] { return Language::Lng("Select a Color"); };
        p.Open = [&p, option] { p.SetMyColor(Option(option)); };
        p.ColorChange = [this, option](platform::Color c) {
            SetOption(option, c);
            m_textOptions->SetValue(true);
        };
    };
    m_picker2 = &AddControl<UI_ColorPicker>(
        this,
        [](UI_ColorPicker& p) {
            Place(p, "UI_ColorPicker2", {509, 118, 123, 31}, 30);
        },
        [&textPicker](UI_ColorPicker& p) { textPicker(p, &Options::textColor); });
    m_picker3 = &AddControl<UI_ColorPicker>(
        this,
        [](UI_ColorPicker& p) {
            Place(p, "UI_ColorPicker3", {509, 161, 123, 31}, 31);
        },
        [&textPicker](UI_ColorPicker& p) { textPicker(p, &Options::selectedColor); });
    m_picker4 = &AddControl<UI_ColorPicker>(
        this,
        [](UI_ColorPicker& p) {
            Place(p, "UI_ColorPicker4", {509, 204, 123, 31}, 32);
        },
        [&textPicker](UI_ColorPicker& p) { textPicker(p, &Options::stripesColor); });
    m_fonts = &AddControl<platform::ComboBox>(
        this,
        [](platform::ComboBox& c) {
            Place(c, "FontMenu_ComboBox", {509, 293, 117, 20}, 33);
            // Hidden and disabled as placed, yet its handlers still load and write textFont on
            // open and close.
            c.SetVisible(false);
            c.SetEnabled(false);
        },
        [this](platform::ComboBox& c) {
            c.Open = [&c] {
                std::vector<std::string> names;
                // Family names that begin with "@" are left out of the list.
                for (const QString& family : QFontDatabase::families()) {
                    const std::string name = family.toStdString();
                    if (platform::Left(name, 1) != "@")
                        names.push_back(name);
                }
                // Sorted so that lower_bound can find where the skin's font belongs among the rows
                // added below.
                std::sort(names.begin(), names.end());
                for (const auto& name : names)
                    c.AddRow(name);
                // A skin's font need not be installed here (skins are made on other systems):
                // the list holds it all the same, or its close would write no font at all.
                const std::string& font = Option(&Options::textFont);
                const auto at = std::lower_bound(names.begin(), names.end(), font);
                // For example, with names {"Arial", "Verdana"} and font "Tahoma", at points to
                // "Verdana" and the font is inserted as row 1, between them. An empty font adds no
                // row.
                if (!font.empty() && (at == names.end() || *at != font))
                    c.InsertRow(static_cast<int>(at - names.begin()), font);
                c.SetText(font);
            };
            // A pick from the list ticks the text options box and also shows the name in the
            // label's own font.
            c.Change = [this, &c] {
                m_textOptions->SetValue(true);
                m_fontLabel->SetTextFont(c.Text());
                SetOption(&Options::textFont, c.Text());
            };
            // Typing stores the name without ticking the box; KeyDown does the ticking.
            c.TextChanged = [&c] { SetOption(&Options::textFont, c.Text()); };
            c.KeyDown = [this](const std::string&) {
                m_textOptions->SetValue(true);
                return false;
            };
            c.Close = [&c] { SetOption(&Options::textFont, c.Text()); };
        });
    // Hidden and disabled like the menu; only the menu's Change restyles it.
    m_fontLabel = &AddControl<platform::Label>(this, [](platform::Label& l) {
        Place(l, "StaticText7", {392, 294, 80, 20}, 34);
        l.SetText("Text font");
        l.SetVisible(false);
        l.SetEnabled(false);
    });
    m_size = &AddControl<UI_TextField>(
        this,
        [](UI_TextField& f) {
            Place(f, "B_text_size_editfield", {509, 247, 45, 31}, 36);
            f.Alignment = 2;
        },
        [this](UI_TextField& f) {
            f.Open = [&f] {
                // The stored size is shown as a whole number.
                f.SetText(platform::Str(static_cast<long long>(Option(&Options::textSize))));
            };
            f.KeyDown = [this](const std::string&) {
                // Every key counts, whether or not it changes the text.
                m_textOptions->SetValue(true);
                return false;
            };
            // TextSizeOnClose weighs the text against the stored size. Only a change writes the
            // new size and sets xmlChange, and because the text options box closed first, that
            // true is not overwritten.
            f.Close = [&f] {
                const auto store =
                    optionrules::TextSizeOnClose(f.Text(), Option(&Options::textSize));
                if (!store.changed)
                    return;
                SetOption(&Options::textSize, store.size);
                SetOption(&Options::xmlChange, true);
            };
        });
    AddControl<UI_Label>(this, [](UI_Label& l) {
        PlaceKitLabel(l, "StaticText6", {380, 247, 117, 31}, 37, "Text size");
    });
}

void Browser_Options_Window::Event_Open() {
    // Loaded before the grid is painted, so the stored cell is highlighted from the first paint.
    m_pictureCell = Option(&Options::picturePosition);
    // Sized to the grid canvas, 77 × 77 as placed, and made afresh at each open; until then
    // PaintGrid draws nothing.
    Position_Picture = platform::Picture::New(m_grid->Width(), m_grid->Height());
    if (!platform::TextEquals(INI_Read_Write::Lang, "English"))
        m_apply->SetCaption(Language::Lng("Apply"));
    Variables::fixWidth(*m_apply, true, 200, 80);
    // From here on, a radio's action ticks the background box.
    m_showingChoices = false;
    platform::Window::Event_Open();
}

bool Browser_Options_Window::Event_CancelClose(bool appQuitting) {
    // An accepted text size leaves the decision to the base class, with appQuitting passed
    // through.
    if (optionrules::TextSizeAccepted(m_size->Text()))
        return platform::Window::Event_CancelClose(appQuitting);
    // A refused size shows message 8 and focuses the field with its text selected for retyping.
    // Returning true keeps the sheet open.
    platform::MsgBox(Language::Message(8), this);
    m_size->SetFocus();
    m_size->SelectAll();
    return true;
}

void Browser_Options_Window::PaintGrid(platform::Graphics& g) {
    if (!Position_Picture)
        return;
    // Everything is drawn into Position_Picture first and copied to the canvas in one DrawPicture
    // at the end.
    platform::Graphics& p = Position_Picture->Graphics();
    p.ForeColor = BackColor();
    p.FillRect(0, 0, Position_Picture->Width(), Position_Picture->Height());
    // Cells are numbered from 1 across each row, then down. With three edges per axis, the first
    // square of the second row is cell 4.
    std::int32_t cell = 1;
    for (const int y : optionrules::kGridSquareEdges) {
        for (const int x : optionrules::kGridSquareEdges) {
            // The cell equal to m_pictureCell takes kGridHighlight, and every other cell is white.
            p.ForeColor =
                cell == m_pictureCell ? optionrules::kGridHighlight : platform::RGB(255, 255, 255);
            p.FillRect(x, y, optionrules::kGridSquareSize, optionrules::kGridSquareSize);
            ++cell;
        }
    }
    // The black frames are drawn after the squares, so they lie over the squares' edges.
    p.ForeColor = platform::RGB(0, 0, 0);
    for (const int y : optionrules::kGridFrameEdges) {
        for (const int x : optionrules::kGridFrameEdges)
            p.DrawRect(x, y, optionrules::kGridFrameSize, optionrules::kGridFrameSize);
    }
    g.DrawPicture(*Position_Picture, 0, 0);
}
