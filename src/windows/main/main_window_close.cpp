// The main window's close, by whichever route it comes (close_rule.h): it writes the settings,
// and closed alone, it quits the program.

#include "app/app.h"
#include "app/ini_read_write.h"
#include "windows/main/main_window.h"

#include <QTimer>

bool MainWindow::Event_CancelClose(bool appQuitting) {
    m_closingToQuit = appQuitting;
    return platform::Window::Event_CancelClose(appQuitting);
}

void MainWindow::Event_Close() {
    // A file that cannot be written is reported by the writer, and the old one stays whole.
    INI_Read_Write::WriteConfig(SettingsFields(), m_choices);
    platform::Window::Event_Close();
    // Closed by a quit, the quit ends the loop itself. Closed alone, the window quits the
    // program, which asks the other windows; from inside this close the quit would close this
    // window a second time, so it runs once the close has ended.
    if (!m_closingToQuit)
        QTimer::singleShot(0, [] { App::Quit(App::kExitOk); });
}
