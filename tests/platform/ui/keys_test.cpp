/*
 * Checks how KeyText turns a Qt key code, its modifiers and the event's text into the optional
 * string a control receives, and how the Keyboard queries read back the modifiers set for the
 * event being handled. The key cases form a table, and each row runs once through the same
 * parameterized test under its own name. Arrow, Home, End, page and function keys carry empty text
 * and still map to a code. With Ctrl or Meta held, the result is the key's letter or digit, with
 * Shift deciding its case, not the control character Qt puts in the text.
 */
#include "platform/ui/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {

// One row of the key table; the row's name becomes the test's suffix, so it may hold only letters,
// digits and underscores.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;                 // what Qt puts in the event's text
    // std::nullopt means KeyText yields nothing, as for a lone Shift or for text that is only a
    // control character with no known key.
    std::optional<std::string> want;  // what the control receives
};

// Short names keep the table's columns aligned; modifiers combine with |, as in the Ctrl+Shift
// row.
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// clang-format off
const KeyCase kKeyCases[] = {
    {"LeftArrowIs28",           Qt::Key_Left,      kNone,                   "",     std::string("\x1c")},
    {"RightArrowIs29",          Qt::Key_Right,     kNone,                   "",     std::string("\x1d")},
    {"UpArrowIs30",             Qt::Key_Up,        kNone,                   "",     std::string("\x1e")},
    {"DownArrowIs31",           Qt::Key_Down,      kNone,                   "",     std::string("\x1f")},
    {"ReturnIs13",              Qt::Key_Return,    kNone,                   "\r",   std::string("\r")},
    {"KeypadEnterIs3",          Qt::Key_Enter,     Qt::KeypadModifier,      "\r",   std::string("\x03")},
    {"BackspaceIs8",            Qt::Key_Backspace, kNone,                   "\b",   std::string("\b")},
    {"DeleteIs127",             Qt::Key_Delete,    kNone,                   "\x7f", std::string("\x7f")},
    {"TabIs9",                  Qt::Key_Tab,       kNone,                   "\t",   std::string("\t")},
    {"ShiftTabIs9",             Qt::Key_Backtab,   Qt::ShiftModifier,       "",     std::string("\t")},
    {"EscapeIs27",              Qt::Key_Escape,    kNone,                   "\x1b", std::string("\x1b")},
    {"HomeIs1",                 Qt::Key_Home,      kNone,                   "",     std::string("\x01")},
    {"EndIs4",                  Qt::Key_End,       kNone,                   "",     std::string("\x04")},
    {"PageUpIs11",              Qt::Key_PageUp,    kNone,                   "",     std::string("\x0b")},
    {"PageDownIs12",            Qt::Key_PageDown,  kNone,                   "",     std::string("\x0c")},
    {"SpaceIs32",               Qt::Key_Space,     kNone,                   " ",    std::string(" ")},
    {"AnyFunctionKeyIs16",      Qt::Key_F7,        kNone,                   "",     std::string("\x10")},
    {"PlainLetter",             Qt::Key_A,         kNone,                   "a",    std::string("a")},
    {"ShiftedLetter",           Qt::Key_A,         Qt::ShiftModifier,       "A",    std::string("A")},
    {"CtrlAIsTheLetterNotHome", Qt::Key_A,         kCtrl,                   "\x01", std::string("a")},
    {"CtrlShiftAIsCapitalA",    Qt::Key_A,         kCtrl | Qt::ShiftModifier, "\x01", std::string("A")},
    {"MetaCIsTheLetter",        Qt::Key_C,         Qt::MetaModifier,        "",     std::string("c")},
    {"CtrlDigitIsTheDigit",     Qt::Key_1,         kCtrl,                   "",     std::string("1")},
    {"AccentedLetterAsText",    Qt::Key_Eacute,    kNone,                   "\xc3\xa9", std::string("\xc3\xa9")},
    {"ShiftAloneIsNotDelivered", Qt::Key_Shift,    Qt::ShiftModifier,       "",     std::nullopt},
    {"ControlCharTextNotDelivered", Qt::Key_unknown, kNone,                 "\x02", std::nullopt},
};
// clang-format on

class KeyTextTest : public ::testing::TestWithParam<KeyCase> {};

// Runs once per table row; the text goes through QString::fromUtf8, so multi-byte rows reach
// KeyText as their characters, not as separate bytes.
TEST_P(KeyTextTest, MapsToTheFrameworkCode) {
    const KeyCase& c = GetParam();
    // Comparing optionals means a nullopt row passes only when KeyText also returns nothing, and a
    // string row only when the bytes match exactly.
    EXPECT_EQ(KeyText(c.key, c.modifiers, QString::fromUtf8(c.text)), c.want);
}

// The lambda names each instance after the row, giving names such as
// Keys/KeyTextTest.LeftArrowIs28/0-free suffixes like LeftArrowIs28.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTextTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The modifiers set here are shared state that every Keyboard query reads, so the test clears them
// at the end; EXPECT failures do not stop the test, so the reset still runs.
TEST(KeyboardTest, ModifiersOfTheEventBeingHandledAreReadable) {
    SetEventModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Keyboard::ControlKey());
    EXPECT_TRUE(Keyboard::ShiftKey());
    EXPECT_FALSE(Keyboard::OSKey());
    // A new call replaces the earlier modifiers rather than adding to them, so Control reads false
    // once only Meta is set; Meta is what OSKey reports.
    SetEventModifiers(Qt::MetaModifier);
    EXPECT_TRUE(Keyboard::OSKey());
    EXPECT_FALSE(Keyboard::ControlKey());
    SetEventModifiers(Qt::NoModifier);
}
