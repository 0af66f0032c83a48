#pragma once

#include "platform/widgets/placement.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace platform {

/// Hands the keyboard back as a box or dialog ends, ours or Qt's (a file dialog, the colour
/// chooser), by the rule a window's close follows (KeyboardHeirAtClose): when the box, or a box
/// of its own (Qt's "replace?"), had the keyboard, it goes back to the window the box was shown
/// over (the window that had the keyboard as it opened, else the window it belongs to), else to
/// the main window; where the user went to another window meanwhile, it stays there. Only the
/// keyboard: raised, the owner would come over its other open windows. With no window manager
/// the keyboard would stay with the screen's root, and every key typed away from a window would
/// be lost, Ctrl+Q included. Made before the box shows, and goes with the box.
class KeyboardBack : public QObject {
public:
    explicit KeyboardBack(QWidget& box);

    /// Once the box has ended (hidden).
    void Give();

private:
    void MovedTo(const QWindow* now);

    QPointer<QWidget> m_box;
    QPointer<QWindow> m_before;
    // Where the keyboard last went while the box was up: a move to no window (a pop-up's grab,
    // the screen's root) leaves it to the box's heirs as a window's close does.
    KeyboardAt m_at = KeyboardAt::NoWindow;
};

}  // namespace platform
