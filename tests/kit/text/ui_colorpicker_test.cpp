#include "kit/text/ui_colorpicker.h"

#include "app/language.h"
#include "field_window.h"
#include "platform/base/timer.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <string>

using namespace fieldtest;
namespace C = platform::keycode;

namespace {

/// Answers the colour chooser from a queue and records what it was asked.
class ChooserScript : public platform::HeadlessDialogs {
public:
    std::optional<platform::Color> SelectColor(const std::string& prompt, platform::Color initial,
                                               QWidget* owner) override {
        prompts.push_back(prompt);
        starts.push_back(initial);
        owners.push_back(owner);
        if (answers.empty())
            return std::nullopt;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<platform::Color>> answers;
    std::vector<std::string> prompts;
    std::vector<platform::Color> starts;
    std::vector<QWidget*> owners;
};

class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto script = std::make_unique<ChooserScript>();
        chooser = script.get();
        previous = platform::SetDialogs(std::move(script));
        Language::ResetLanguage();
        w = new FieldWindow;
        w->Build();
        w->log.clear();
    }
    void TearDown() override {
        w->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetDialogs(std::move(previous));
        Language::ResetLanguage();
    }
    Picker& P() { return *w->picker; }
    platform::ScopedManualTimers timers;
    ChooserScript* chooser = nullptr;
    std::unique_ptr<platform::Dialogs> previous;
    FieldWindow* w = nullptr;
};

TEST_F(ColorPickerTest, SettingTheColourWritesItsDigitsAndSwatchSilently) {
    P().SetMyColor(Hex(0xFF0000));
    EXPECT_EQ(P().Text(), "FF0000");
    EXPECT_EQ(P().myColor(), Hex(0xFF0000));
    // The swatch: 31 − 10 = 21 square, black frame at 1, colour from 2.
    ASSERT_TRUE(P().Icon);
    EXPECT_EQ(P().Icon->Width(), 21);
    EXPECT_EQ(PixelAt(*P().Icon, 1, 1), Hex(0x000000));
    EXPECT_EQ(PixelAt(*P().Icon, 10, 10), Hex(0xFF0000));
    EXPECT_EQ(PixelAt(*P().Icon, 19, 19), Hex(0x000000));
    EXPECT_EQ(PixelAt(*P().Icon, 0, 0), Hex(0xFFFFFF)) << "the outer ring keeps the new white";
    P().SetMyColor(Hex(0x000000));
    EXPECT_EQ(P().Text(), "000000");
    EXPECT_TRUE(w->log.empty()) << "no TextChange, no ColorChange reaches the window";
    // Drawn in the field: swatch at 123 − 12 − 21 = 90, (31 − 21) \ 2 = 5.
    P().SetMyColor(Hex(0x00FF00));
    const platform::Picture& shown = P().Render();
    SavePng(shown, "colorpicker");
    EXPECT_EQ(PixelAt(shown, 90 + 10, 5 + 10), Hex(0x00FF00));
    EXPECT_EQ(PixelAt(shown, 91, 6), Hex(0x000000));
}

// The swatch is made outside any paint, for the screen the picker shows on: its rings land on
// device pixels of their own there instead of being one logical ring enlarged and blurred.
// Logical: 21 square, white 0 and 20, black ring 1 and 19, colour 2 to 18. A logical edge v
// lies on device column v × ratio rounded half up; a side of 21 takes 21 × ratio rounded up.
struct SwatchAtRatio {
    const char* name;
    double ratio;
    int deviceSide;
    /// Device columns of the middle row: the black ring's first, the colour's first and last,
    /// the black ring's last; white outside the ring.
    int ringFrom;
    int colourFrom;
    int colourTo;
    int ringTo;
};

const SwatchAtRatio kSwatches[] = {
    {"Screen100", 1.0, 21, 1, 2, 18, 19},
    // 21 × 1.5 = 31.5 → 32 device columns; black from 1 × 1.5 → 2 to 20 × 1.5 = 30
    // (exclusive), colour from 2 × 1.5 = 3 to 19 × 1.5 = 28.5 → 29 (exclusive): rings of one
    // device pixel, which no enlarged picture has.
    {"Screen150", 1.5, 32, 2, 3, 28, 29},
    // 42 device columns; black from 2 to 40 (exclusive), colour from 4 to 38 (exclusive).
    {"Screen200", 2.0, 42, 2, 4, 37, 39},
};

class ColorPickerRatioTest : public ColorPickerTest,
                             public ::testing::WithParamInterface<SwatchAtRatio> {};

TEST_P(ColorPickerRatioTest, TheSwatchIsMadeForTheScreenItShowsOn) {
    const SwatchAtRatio& at = GetParam();
    P().SetPaintRatio(at.ratio);
    P().SetMyColor(Hex(0xFF0000));
    ASSERT_TRUE(P().Icon);
    const platform::Picture& swatch = *P().Icon;
    SavePng(swatch, std::string("colorpicker_swatch_") + at.name);
    SavePng(P().Render(), std::string("colorpicker_") + at.name);
    EXPECT_EQ(swatch.Width(), 21);
    EXPECT_EQ(swatch.Ratio(), at.ratio);
    EXPECT_EQ(swatch.DeviceWidth(), at.deviceSide);
    EXPECT_EQ(swatch.DeviceHeight(), at.deviceSide);
    const int y = at.deviceSide / 2;
    // Every column of the middle row is one of the three colours, never a blend of two.
    for (int x = 0; x < at.deviceSide; ++x) {
        const bool ring = x >= at.ringFrom && x <= at.ringTo;
        const bool colour = x >= at.colourFrom && x <= at.colourTo;
        const platform::Color expected = colour ? Hex(0xFF0000)
                                         : ring ? Hex(0x000000)
                                                : Hex(0xFFFFFF);
        EXPECT_EQ(PixelAt(swatch, x, y), expected) << "device column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ColorPickerRatioTest, ::testing::ValuesIn(kSwatches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorPickerTest, LeadingHashesAreRemovedAndTheDigitsRead) {
    P().SetText("#00FF00");
    EXPECT_EQ(P().Text(), "00FF00");
    EXPECT_EQ(P().myColor(), Hex(0x00FF00));
    P().SetText("##0000FF");
    EXPECT_EQ(P().Text(), "0000FF");
    EXPECT_EQ(P().myColor(), Hex(0x0000FF));
    P().SetText("12ab9f");
    EXPECT_EQ(P().myColor(), Hex(0x12AB9F));
}

TEST_F(ColorPickerTest, TextThatIsNotSixDigitsKeepsThePreviousColour) {
    P().SetMyColor(Hex(0x123456));
    for (const char* bad : {"", "FF00", "FF000000", "GGHHII", "F#F000"}) {
        P().SetText(bad);
        EXPECT_EQ(P().myColor(), Hex(0x123456)) << bad;
        EXPECT_EQ(P().Text(), bad) << "the typed text stays";
    }
}

TEST_F(ColorPickerTest, TypingChangesTheColourAtEveryKey) {
    P().SetText("");
    SendKey(P(), keycases::Typed("#"));
    EXPECT_EQ(P().Text(), "") << "a typed '#' disappears at once";
    for (const char* k : {"0", "0", "0", "0", "F", "F"})
        SendKey(P(), keycases::Typed(k));
    EXPECT_EQ(P().myColor(), Hex(0x0000FF));
    P().SetSelStart(0);
    SendKey(P(), keycases::Typed("#"));
    EXPECT_EQ(P().Text(), "0000FF");
    EXPECT_EQ(P().SelStart(), 6) << "removing the '#' puts the caret at the end";
    P().SetSelStart(1);
    SendKey(P(), keycases::Typed("#"));
    EXPECT_EQ(P().Text(), "0#000FF") << "a '#' after the first character stays";
    EXPECT_EQ(P().myColor(), Hex(0x0000FF));
    EXPECT_TRUE(w->log.empty());
}

TEST_F(ColorPickerTest, ReturnOpensTheChooserAtTheCurrentColour) {
    P().SetMyColor(Hex(0x336699));
    SendKey(P(), keycases::K(C::kReturn));  // cancelled
    ASSERT_EQ(chooser->prompts.size(), 1u);
    EXPECT_EQ(chooser->prompts[0], "Select a Color");
    EXPECT_EQ(chooser->starts[0], Hex(0x336699));
    // The chooser belongs to the picker's window, whatever window is active.
    ASSERT_EQ(chooser->owners.size(), 1u);
    ASSERT_NE(chooser->owners[0], nullptr);
    EXPECT_EQ(chooser->owners[0]->window(), w);
    EXPECT_EQ(P().Text(), "336699");
    EXPECT_TRUE(w->log.empty());
    chooser->answers.push_back(Hex(0x0000FF));
    SendKey(P(), keycases::K(C::kEnter));
    EXPECT_EQ(P().Text(), "0000FF");
    EXPECT_EQ(P().myColor(), Hex(0x0000FF));
    EXPECT_EQ(w->log, (std::vector<std::string>{"picker.ColorChange(0,0,255)"}));
}

TEST_F(ColorPickerTest, ThePromptIsTranslated) {
    Language::LangList = std::map<std::string, std::string>{{"Select a Color", "Couleur"}};
    SendKey(P(), keycases::K(C::kReturn));
    ASSERT_EQ(chooser->prompts.size(), 1u);
    EXPECT_EQ(chooser->prompts[0], "Couleur");
}

TEST_F(ColorPickerTest, AClickOnTheSwatchOpensTheChooser) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    P().SetMyColor(Hex(0x102030));
    P().Render();
    Click(&P(), QPoint(89, 15));
    EXPECT_TRUE(chooser->prompts.empty());
    EXPECT_TRUE(P().CaretShown());
    Click(&P(), QPoint(90, 15));
    EXPECT_EQ(chooser->prompts.size(), 1u);
}

TEST_F(ColorPickerTest, APickerTenPixelsHighHasNoSwatch) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    P().resize(123, 10);
    P().SetMyColor(Hex(0xFF0000));
    EXPECT_FALSE(P().Icon);
    Click(&P(), QPoint(115, 5));
    EXPECT_TRUE(chooser->prompts.empty());
    EXPECT_TRUE(P().CaretShown());
}

TEST_F(ColorPickerTest, TheRealColourDialogAnswers) {
    platform::SetDialogs(std::make_unique<platform::QtDialogs>());
    P().SetMyColor(Hex(0x333538));
    QColor initial;
    QTimer::singleShot(0, [&] {
        // Modal within the picker's window, which Qt's modality knows nothing of.
        QColorDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* shown = qobject_cast<QColorDialog*>(top); shown && shown->isVisible())
                dialog = shown;
        }
        ASSERT_NE(dialog, nullptr);
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog->accept();
    });
    SendKey(P(), keycases::K(C::kReturn));
    EXPECT_EQ(initial, QColor(0x33, 0x35, 0x38));
    EXPECT_EQ(P().Text(), "123456");
    EXPECT_EQ(w->log, (std::vector<std::string>{"picker.ColorChange(18,52,86)"}));
}

}  // namespace
