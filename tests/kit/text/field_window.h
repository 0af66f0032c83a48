/*
 * Test helpers for a text field and a colour picker. FieldWindow builds two fields and a picker in
 * its Layout and routes their callbacks into one shared string log. Two flags decide what the
 * KeyDown and MouseDown callbacks return. SendKey turns a keycases::Key into a real Qt key press
 * when the platform's key translation gives back the same text; otherwise it sets the event
 * modifiers and calls the exposed Event_KeyDown directly. The remaining helpers count log entries,
 * send synthetic mouse events and read or save rendered pictures.
 */
#pragma once

#include "app/language.h"
#include "key_cases.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/text/ui_textfield.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/keys.h"
#include "platform/widgets/window.h"
#include "support/inspection.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace fieldtest {

/// Opens the protected handlers for keys that no Qt key event can carry.
template <typename Base>
class Probe : public Base {
public:
    using Base::Base;
    using Base::Event_KeyDown;
    using Base::FullRefresh;
};

using Field = Probe<UI_TextField>;
using Picker = Probe<UI_ColorPicker>;

/// A dark window with a plain field, a colour picker and a second field to move the focus to.
class FieldWindow : public platform::Window {
public:
    // These stay null until Layout runs; the picker sits between the two fields, and other exists
    // only to take the focus.
    Field* field = nullptr;
    Picker* picker = nullptr;
    Field* other = nullptr;
    // Entries read "<name>.<event>", where name is field, picker or other, so tests can match them
    // exactly with Count.
    std::vector<std::string> log;
    // Every KeyDown callback reads this at call time rather than capturing a copy, so a test can
    // flip it after Build.
    bool consumeKeys = false;
    // Read at call time by every MouseDown callback, in the same way as consumeKeys.
    bool consumeClicks = false;

protected:
    void Layout() override {
        setGeometry(100, 100, 300, 120);
        SetHasBackColor(true);
        SetBackColor(platform::RGB(0x33, 0x35, 0x38));
        // The first lambda sets the geometry, and the second wires the callbacks through Attach so
        // that each control logs under its own name.
        field = &AddControl<Field>(
            this, [](Field& f) { f.setGeometry(10, 10, 100, 30); },
            [this](Field& f) { Attach(f, "field"); });
        picker = &AddControl<Picker>(
            this, [](Picker& p) { p.setGeometry(120, 10, 123, 31); },
            [this](Picker& p) {
                Attach(p, "picker");
                // As the windows do: the kit translates nothing itself.
                p.ChooserPrompt = [] { return Language::Lng("Select a Color"); };
                // The picker's colour is logged with its components, so pure red is logged as
                // "picker.ColorChange(255,0,0)".
                p.ColorChange = [this](platform::Color c) {
                    log.push_back("picker.ColorChange(" + std::to_string(c.r) + "," +
                                  std::to_string(c.g) + "," + std::to_string(c.b) + ")");
                };
            });
        other = &AddControl<Field>(
            this, [](Field& f) { f.setGeometry(10, 60, 100, 30); },
            [this](Field& f) { Attach(f, "other"); });
    }

private:
    // Takes a UI_TextField, so the picker is attached through its text-field base; n is captured
    // by value, so each control keeps its own prefix.
    void Attach(UI_TextField& f, const std::string& n) {
        f.TextChange = [this, n] { log.push_back(n + ".TextChange"); };
        f.Action = [this, n] { log.push_back(n + ".Action"); };
        f.GotFocus = [this, n] { log.push_back(n + ".GotFocus"); };
        f.LostFocus = [this, n] { log.push_back(n + ".LostFocus"); };
        f.Open = [this, n] { log.push_back(n + ".Open"); };
        f.KeyDown = [this](const std::string&) { return consumeKeys; };
        f.MouseDown = [this](int, int) { return consumeClicks; };
    }
};

// Counts exact matches only: the log {"field.Action", "other.Action", "field.Action"} gives 2 for
// "field.Action".
inline int Count(const std::vector<std::string>& log, const std::string& what) {
    int n = 0;
    for (const auto& s : log)
        n += s == what;
    return n;
}

// Maps the platform's one-character key codes to Qt keys, with kFunctionKey standing for F5;
// letters and any other code return 0, which SendKey reads as "no Qt key".
inline int QtKeyFor(char code) {
    namespace C = platform::keycode;
    switch (code) {
        case C::kLeft:
            return Qt::Key_Left;
        case C::kRight:
            return Qt::Key_Right;
        case C::kUp:
            return Qt::Key_Up;
        case C::kDown:
            return Qt::Key_Down;
        case C::kHome:
            return Qt::Key_Home;
        case C::kEnd:
            return Qt::Key_End;
        case C::kPageUp:
            return Qt::Key_PageUp;
        case C::kPageDown:
            return Qt::Key_PageDown;
        case C::kBackspace:
            return Qt::Key_Backspace;
        case C::kDelete:
            return Qt::Key_Delete;
        case C::kTab:
            return Qt::Key_Tab;
        case C::kEscape:
            return Qt::Key_Escape;
        case C::kReturn:
            return Qt::Key_Return;
        case C::kEnter:
            return Qt::Key_Enter;
        case C::kSpace:
            return Qt::Key_Space;
        case C::kFunctionKey:
            return Qt::Key_F5;
        default:
            return 0;
    }
}

/// Sends the key as a real key event when Qt can carry it, else straight to the handler.
/// Returns whether the field consumed it.
template <typename F>
bool SendKey(F& f, const keycases::Key& k) {
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    if (k.shift)
        mods |= Qt::ShiftModifier;
    if (k.control)
        mods |= Qt::ControlModifier;
    // Only a one-character text can be a key code; multi-byte typed text such as two accented
    // letters starts at 0.
    int qtKey = k.text.size() == 1 ? QtKeyFor(k.text[0]) : 0;
    // Control plus a lower-case letter becomes that letter's Qt key: Ctrl("c") gives Qt::Key_A +
    // 2, which is Qt::Key_C.
    if (!qtKey && k.control && k.text.size() == 1 && k.text[0] >= 'a' && k.text[0] <= 'z')
        qtKey = Qt::Key_A + (k.text[0] - 'a');
    // A carriage return that QtKeyFor did not match still becomes Return, which the Ctrl("\r")
    // case needs.
    if (!qtKey && k.text == "\r")
        qtKey = Qt::Key_Return;
    const QString text = QString::fromStdString(k.text);
    // An event is sent only when the platform's translation of the key gives back exactly the
    // key's text.
    const auto delivered = platform::KeyText(qtKey ? qtKey : Qt::Key_unknown, mods, text);
    // Tab that the field leaves is taken by Qt's focus chain, so the event reads as accepted;
    // ask the field itself.
    if (delivered && *delivered == k.text && qtKey != Qt::Key_Tab) {
        QKeyEvent e(QEvent::KeyPress, qtKey ? qtKey : Qt::Key_unknown, mods, text);
        QApplication::sendEvent(&f, &e);
        return e.isAccepted();
    }
    // The modifiers are set first so the direct call sees the same Shift and Control state that a
    // real event would carry.
    platform::SetEventModifiers(mods);
    return f.Event_KeyDown(k.text);
}

// button is the button that changes; held is the set of buttons still down after the event, which
// is why a release passes Qt::NoButton.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons held) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The press and the release happen at the same point, so the pointer never moves between them.
inline void Click(QWidget* w, QPoint at) {
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Alpha is dropped, so only the colour channels are compared.
inline platform::Color PixelAt(const platform::Picture& p, int x, int y) {
    const QRgb c = p.Image().pixel(x, y);
    return platform::RGB(qRed(c), qGreen(c), qBlue(c));
}

// Splits 0xRRGGBB into its channels: 0x202224 gives RGB(0x20, 0x22, 0x24).
inline platform::Color Hex(std::uint32_t v) {
    return platform::RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

/// Writes a rendered picture for a person to look at.
inline void SavePng(const platform::Picture& p, const std::string& name) {
    testsupport::SaveForInspection(p, "kit_text_" + name);
}

}  // namespace fieldtest
