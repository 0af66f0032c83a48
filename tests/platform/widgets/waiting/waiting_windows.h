#pragma once

#include "platform/desktop/desktop.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QRect>

#include <optional>
#include <string>

// The windows the waiting room's tests show, and the desktop whose answer makes the program
// block by itself.
namespace waiting_test {

/// A desktop whose answer is that a window waiting over every window blocks the others by the
/// program's own block (AppModalBlockOf): Wayland's, without Qt's title bars. The run's own
/// desktop (no display) answers with Qt's modality.
platform::Desktop OwnBlockDesktop();

/// A window with a title and a place, nothing in it.
class PlainWindow : public platform::Window {
public:
    using Window::Window;

protected:
    void Layout() override;
};

/// A window that counts the presses and keys that reach it.
class InputWindow : public platform::Window {
public:
    InputWindow(const char* title, QRect content)
        : Window(Frame::Document)
        , m_title(title)
        , m_content(content) {}
    int presses = 0;
    int keys = 0;

protected:
    void Layout() override {
        SetTitle(m_title);
        SetWidth(m_content.width());
        SetHeight(m_content.height());
        SetLeft(m_content.left());
        SetTop(m_content.top());
        MouseDown = [this](int, int) {
            ++presses;
            return true;
        };
        KeyDown = [this](const std::string&) {
            ++keys;
            return true;
        };
    }

private:
    const char* m_title;
    QRect m_content;
};

/// Deletes, between tests, the windows a test closed.
class WaitingWindowTest : public ::testing::Test {
protected:
    void TearDown() override;
};

/// Boxes that block their windows by themselves, as on Wayland (OwnBlockDesktop).
class OwnBoxBlockTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<platform::ScopedDesktop> m_desktop;
};

}  // namespace waiting_test
