#include "kit/base/ui_module.h"
#include "kit/toggles/checkbox_tick.h"
#include "kit/toggles/toggle_paint.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "kit/toggles/ui_radiobutton.h"
#include "paint_probe.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/window.h"
#include "support/inspection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

using toggles_test::Hex;

namespace {

// A caption of 100 characters, as a translation may make of "Simple Resize".
const std::string kLong =
    "Simple Resize, which scales every position and size of the skin and also its bitmap to the "
    "new size.";
// 100 letters without a blank: cut anywhere, never through a letter of two bytes.
const std::string kOneWord =
    "GrößenänderungsmethodeGrößenänderungsmethodeGrößenänderungsmethodeGrößenänderungsmethode"
    "Größenänderu";

// 12-pixel Liberation Sans, the font every toggle caption here uses.
platform::PicturePtr Probe() {
    return platform::Picture::New(1, 1);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    lines.push_back(text.substr(from));
    return lines;
}

const std::string kEllipsis = "…";

bool EndsWithEllipsis(const std::string& line) {
    return line.size() >= kEllipsis.size() &&
           line.compare(line.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
}

struct CaptionCase {
    const char* name;
    std::string caption;
    int width;
    int height;
    // Lines drawn, 0 when nothing is; −1 where a caption shown whole wraps as the font makes it.
    int lines;
    bool cut;
};

// The caption wraps at the width right of the box (check box: W − 17 − 5; radio button:
// W − 19 − 5) and a line is 14 pixels high, so a control holds Max(1, H \ 14) lines:
// 20 \ 14 = 1, 31 \ 14 = 2, 70 \ 14 = 5 (the long caption needs 3 at 218 or 220 pixels).
const CaptionCase kCaptionCases[] = {
    // clang-format off
    {"AShortCaptionShowsWhole",              "Simple Resize", 242, 20, 1, false},
    {"ALongCaptionIsCutToTheOneLineThatFits", kLong,          242, 20, 1, true},
    {"ATallerControlShowsTheLinesItHolds",    kLong,          152, 31, 2, true},
    {"WrappedLinesThatFitShowWhole",          kLong,          242, 70, -1, false},
    {"AWordWiderThanTheControlIsCutAtALetter", kOneWord,      242, 20, 1, true},
    {"NoRoomRightOfTheBoxShowsNothing",       kLong,           20, 20, 0, true},
    {"NoCaptionIsNeverCut",                   "",             242, 20, 0, false},
    // clang-format on
};

class ToggleCaptionTest : public ::testing::TestWithParam<CaptionCase> {
protected:
    // What each paint showed, with the width its caption wraps at.
    struct Painted {
        const char* control;
        kit::ToggleCaption shown;
        int wrap;
    };
    std::vector<Painted> PaintBoth() const {
        const CaptionCase& c = GetParam();
        kit::CheckboxStyle checkStyle;
        UI_Module::AddTexture(kit::StringToPicture(kit::kCheckboxTickBase64), "checkbox-tick");
        kit::WriteBuiltInCheckboxStyle(checkStyle, UI_Module::TextureIndex("checkbox-tick"));
        kit::CheckboxFace checkFace;
        checkFace.width = c.width;
        checkFace.height = c.height;
        checkFace.caption = c.caption;
        Painted check{"check box", {}, c.width - 22};
        EXPECT_TRUE(kit::ComposeCheckbox(checkStyle, checkFace, &check.shown));

        kit::RadioStyle radioStyle;
        kit::WriteBuiltInRadioStyle(radioStyle);
        kit::RadioFace radioFace;
        radioFace.width = c.width;
        radioFace.height = c.height;
        radioFace.caption = c.caption;
        Painted radio{"radio button", {}, c.width - 24};
        EXPECT_TRUE(kit::ComposeRadioButton(radioStyle, radioFace, &radio.shown));
        return {check, radio};
    }
};

TEST_P(ToggleCaptionTest, ShowsWholeLinesInsideTheControl) {
    const CaptionCase& c = GetParam();
    const platform::PicturePtr probe = Probe();
    const platform::Graphics& g = probe->Graphics();
    for (const Painted& p : PaintBoth()) {
        SCOPED_TRACE(p.control);
        EXPECT_EQ(p.shown.cut, c.cut);
        const std::vector<std::string> lines = Lines(p.shown.text);
        if (c.lines >= 0) {
            EXPECT_EQ(static_cast<int>(lines.size()), c.lines);
        }
        if (!c.cut) {
            EXPECT_EQ(p.shown.text, c.caption);
            continue;
        }
        if (lines.empty())
            continue;
        // Every line drawn lies inside the control: no wider than the wrap, all of them within
        // its height, so none is drawn half out of it.
        for (const std::string& line : lines)
            EXPECT_LE(g.StringWidth(line), p.wrap) << line;
        EXPECT_EQ(g.StringHeight(p.shown.text, p.wrap), 14 * c.lines);
        EXPECT_LE(14 * c.lines, c.height);
        // The lines before the last are the caption's own start; the last is cut with "…"
        // at a character of the caption, never through one.
        std::string whole;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            whole += lines[i] + " ";
        const std::string& last = lines.back();
        ASSERT_TRUE(EndsWithEllipsis(last)) << last;
        whole += last.substr(0, last.size() - kEllipsis.size());
        EXPECT_EQ(c.caption.compare(0, whole.size(), whole), 0) << whole;
        EXPECT_GT(whole.size(), 10u) << "the line holds more than a few letters";
    }
}

INSTANTIATE_TEST_SUITE_P(Captions, ToggleCaptionTest, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixed-width toggles and a label as a window lays them out, with the window's hints.
class CaptionWindow : public platform::Window {
public:
    UI_Checkbox* check = nullptr;
    UI_Checkbox* tall = nullptr;
    UI_RadioButton* radio = nullptr;
    UI_Label* label = nullptr;

protected:
    void Layout() override {
        setGeometry(100, 100, 300, 150);
        SetHasBackColor(true);
        SetBackColor(Hex(0x333538));
        check = &AddControl<UI_Checkbox>(this, [](UI_Checkbox& c) {
            c.setGeometry(23, 10, 242, 20);
            c.Caption = kLong;
            c.SetHelpTag("Resize the XML file.");
        });
        tall = &AddControl<UI_Checkbox>(this, [](UI_Checkbox& c) {
            c.setGeometry(23, 38, 152, 31);
            c.Caption = kLong;
        });
        radio = &AddControl<UI_RadioButton>(this, [](UI_RadioButton& c) {
            c.setGeometry(23, 77, 242, 20);
            c.Caption = kOneWord;
            c.SetHelpTag("Keeps the skin in scale.");
        });
        label = &AddControl<UI_Label>(this, [](UI_Label& c) {
            c.setGeometry(23, 105, 242, 20);
            c.SetText(kLong);
            c.SetHelpTag("The skin's size.");
        });
    }
};

class CaptionWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        w = new CaptionWindow;
        w->Build();
    }
    void TearDown() override {
        w->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CaptionWindow* w = nullptr;
};

TEST_F(CaptionWindowTest, ACutCaptionIsWholeInTheHelpTagBeforeTheHint) {
    w->check->Render();
    w->tall->Render();
    w->radio->Render();
    w->label->Render();
    // The caption first, an empty line, then the window's hint; without a hint the caption
    // alone.
    EXPECT_EQ(w->check->HelpTag(), kLong + "\n\nResize the XML file.");
    EXPECT_EQ(w->check->HelpHint(), "Resize the XML file.");
    EXPECT_EQ(w->tall->HelpTag(), kLong);
    EXPECT_EQ(w->radio->HelpTag(), kOneWord + "\n\nKeeps the skin in scale.");
    EXPECT_EQ(w->label->HelpTag(), kLong + "\n\nThe skin's size.");
    EXPECT_TRUE(EndsWithEllipsis(w->check->ShownCaption()));
    EXPECT_TRUE(EndsWithEllipsis(w->radio->ShownCaption()));
    EXPECT_EQ(Lines(w->tall->ShownCaption()).size(), 2u);

    // The label's one line is cut to its width at a character, never through one.
    const platform::PicturePtr probe = Probe();
    const std::string& shown = w->label->ShownText();
    ASSERT_TRUE(EndsWithEllipsis(shown)) << shown;
    EXPECT_LE(probe->Graphics().StringWidth(shown), 242);
    const std::string start = shown.substr(0, shown.size() - kEllipsis.size());
    EXPECT_EQ(kLong.compare(0, start.size(), start), 0) << start;

    w->Show();
    const QImage seen = w->grab().toImage();
    testsupport::SaveForInspection(seen, "caption_cut_window", 2);
}

TEST_F(CaptionWindowTest, AHintSetWhileCutStaysBehindTheCaption) {
    w->check->Render();
    w->check->SetHelpTag("Another hint.");
    EXPECT_EQ(w->check->HelpTag(), kLong + "\n\nAnother hint.");
    w->check->SetHelpTag("");
    EXPECT_EQ(w->check->HelpTag(), kLong);
}

TEST_F(CaptionWindowTest, ACaptionThatFitsAgainLeavesTheHintAlone) {
    w->check->Render();
    w->label->Render();
    ASSERT_EQ(w->check->HelpTag(), kLong + "\n\nResize the XML file.");
    // After a language switch the shorter caption fits: the hint is the tag again.
    w->check->Caption = "Simple Resize";
    w->check->Render();
    EXPECT_EQ(w->check->HelpTag(), "Resize the XML file.");
    EXPECT_EQ(w->check->ShownCaption(), "Simple Resize");
    w->label->SetText("Input Size");
    w->label->Render();
    EXPECT_EQ(w->label->HelpTag(), "The skin's size.");
    EXPECT_EQ(w->label->ShownText(), "Input Size");
    // A multi-line label wraps and scrolls: it is never cut.
    w->label->SetText(kLong);
    w->label->Multiline = true;
    w->label->Render();
    EXPECT_EQ(w->label->ShownText(), kLong);
    EXPECT_EQ(w->label->HelpTag(), "The skin's size.");
}

}  // namespace
