#include "platform/widgets/help_tag.h"

#include "platform/widgets/label.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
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

struct BreakCase {
    const char* name;
    QString text;
    QString lines;  // as the tag shows them, one LF between two
};

// clang-format off
const BreakCase kBreakCases[] = {
    {"LineFeedsBreak",                  QStringLiteral("one\ntwo"),             QStringLiteral("one\ntwo")},
    {"CarriageReturnsBreak",            QStringLiteral("one\rtwo\rthree"),      QStringLiteral("one\ntwo\nthree")},
    {"CrLfIsOneBreak",                  QStringLiteral("one\r\ntwo"),           QStringLiteral("one\ntwo")},
    {"MixedBreaksEachCountOnce",        QStringLiteral("a\rb\nc\r\nd"),         QStringLiteral("a\nb\nc\nd")},
    // LF then CR are two breaks: an empty line between, as two CRs give.
    {"LfCrIsTwoBreaks",                 QStringLiteral("a\n\rb"),               QStringLiteral("a\n\nb")},
    {"TwoCrsLeaveAnEmptyLine",          QStringLiteral("a\r\rb"),               QStringLiteral("a\n\nb")},
    {"ACrAtTheEndEndsWithAnEmptyLine",  QStringLiteral("a\r"),                  QStringLiteral("a\n")},
};
// clang-format on

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpTagBreakTest : public ::testing::TestWithParam<BreakCase> {};

// The hints are texts of several lines joined with CR (the font help, the renderer help):
// shown as one line, the font help was 870 pixels wide.
TEST_P(HelpTagBreakTest, EveryKindOfLineBreakBreaks) {
    const BreakCase& c = GetParam();
    EXPECT_EQ(WrapText(c.text, QToolTip::font(), 400).toStdString(), c.lines.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Breaks, HelpTagBreakTest, ::testing::ValuesIn(kBreakCases),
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

// A control's hint joined with CR, as the option windows' hints are, shows as its lines.
TEST(HelpTagTest, AHintOfSeveralLinesShowsThemAsLines) {
    auto* w = new TagWindow;
    w->Build();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->label->SetHelpTag("Font size in percent.\rA value of 100% keeps it.\r\n50% halves it.");
    const QPoint at = w->label->mapToGlobal(QPoint(5, 5));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), at);
    QApplication::sendEvent(w->label, &help);
    auto* tip = qobject_cast<QLabel*>(ShownTooltip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text().toStdString(),
              "Font size in percent.\nA value of 100% keeps it.\n50% halves it.");
    // Three lines high: more than two lines of the font, and narrower than the one line was.
    const QFontMetrics metrics(QToolTip::font());
    EXPECT_GT(tip->height(), 2 * metrics.height());
    EXPECT_LT(tip->width(), metrics.horizontalAdvance(
                                "Font size in percent. A value of 100% keeps it. 50% halves it."));
    QToolTip::hideText();
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
