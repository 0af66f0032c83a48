#include "platform/widgets/help_tag.h"

#include "platform/widgets/label.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <string>

using namespace platform;

namespace {

/// A help tag of `words` words of `letters` letters each, one blank apart.
QString Words(int words, int letters) {
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QString(letters, QLatin1Char('a' + i % 26));
    return list.join(QLatin1Char(' '));
}

struct WrapCase {
    const char* name;
    QString text;
    int width;
    int lines;  // worked out by hand where it is sure, else -1 (at least two)
};

class WrapTextTest : public ::testing::TestWithParam<WrapCase> {};

// Every line fits, nothing but blanks at the breaks is lost, and the text's own breaks stay.
TEST_P(WrapTextTest, EveryLineFitsAndTheTextStaysWhole) {
    const WrapCase& c = GetParam();
    const QFont font = QToolTip::font();
    const QString wrapped = WrapText(c.text, font, c.width);
    const QFontMetrics metrics(font);
    const QStringList lines = wrapped.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), c.width) << line.toStdString();
    if (c.lines >= 0)
        EXPECT_EQ(lines.size(), c.lines) << wrapped.toStdString();
    else
        EXPECT_GE(lines.size(), 2);
    QString before = c.text;
    QString after = wrapped;
    EXPECT_EQ(after.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
              before.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
    EXPECT_GE(wrapped.count(QLatin1Char('\n')), c.text.count(QLatin1Char('\n')));
}

// clang-format off
const WrapCase kWrapCases[] = {
    {"AShortTagStaysOneLine",        QStringLiteral("Resize"),                 400, 1},
    {"ItsOwnBreaksStay",             QStringLiteral("one\n\ntwo"),             400, 3},
    {"ALongTagBreaksAtBlanks",       Words(200, 9),                            400, -1},
    {"OneLongWordBreaksWithinIt",    QString(2000, QLatin1Char('W')),          400, -1},
    {"ANarrowWidthStillBreaks",      Words(10, 3),                             30,  -1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, WrapTextTest, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

class TagWindow : public Window {
public:
    Label* label = nullptr;

protected:
    void Layout() override {
        setGeometry(30, 30, 200, 120);
        label = &AddControl<Label>(this, [](Label& l) {
            l.setGeometry(20, 30, 40, 20);
            l.SetText("x");
        });
    }
};

QWidget* ShownTooltip() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QTipLabel"))
            return w;
    }
    return nullptr;
}

}  // namespace

// Qt's own tooltip, as a control's help tag shows it: a 2,000-character tag was one line of
// some 22,600 pixels; it fits the screen, with the margins at both sides.
TEST(HelpTagTest, ALongHelpTagShowsWrappedWithinTheScreen) {
    auto* w = new TagWindow;
    w->Build();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QString tag = Words(200, 9);  // 200 × 10 − 1 = 1,999 characters
    w->label->SetHelpTag(tag.toStdString());
    EXPECT_EQ(w->label->HelpTag(), tag.toStdString()) << "the tag reads back as set";
    const QPoint at = w->label->mapToGlobal(QPoint(5, 5));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), at);
    QApplication::sendEvent(w->label, &help);
    QWidget* tip = ShownTooltip();
    ASSERT_NE(tip, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(tip->width(), screen.width() - 2 * kTooltipScreenMargin);
    EXPECT_GT(tip->height(), 3 * QFontMetrics(QToolTip::font()).height()) << "several lines";
    QToolTip::hideText();
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
