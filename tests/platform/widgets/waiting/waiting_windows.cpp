/*
 * Builds the Wayland-style desktop for the waiting-room tests, lays out the plain window, and sets
 * up and tears down each test's fixtures.
 */
#include "waiting_windows.h"

#include <QCoreApplication>
#include <QEvent>

namespace waiting_test {

platform::Desktop OwnBlockDesktop() {
    return platform::DesktopOf("wayland", true, platform::TheDesktop().qt);
}

void PlainWindow::Layout() {
    SetTitle("Plain");
    setGeometry(40, 50, 300, 200);
}

void WaitingWindowTest::TearDown() {
    // No event loop runs between tests, so the deferred deletes of closed windows are sent here
    // for every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OwnBoxBlockTest::SetUp() {
    m_desktop.emplace(OwnBlockDesktop());
}

void OwnBoxBlockTest::TearDown() {
    // Ends the scoped desktop within this test, before the next one starts.
    m_desktop.reset();
}

}  // namespace waiting_test
