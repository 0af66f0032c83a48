#pragma once

#include "platform/base/event.h"
#include "platform/ui/menu.h"

#include <QObject>

#include <map>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;

namespace platform {

class Window;

/// Mirrors a menu-bar tree (titles, then their items) into a QMenuBar.
///
/// The enabling event runs before any menu shows (each menu's aboutToShow) and before a key
/// is matched against the shortcuts (an application event filter on ShortcutOverride), so a
/// shortcut works before any menu was ever opened. The same filter matches the shortcuts of
/// keys that reach any window of ours and runs the enabled item's command, so they work while
/// a window that does not block the bar's window is in front of it. While a window that waits
/// keeps the bar's window's input (a window or box modal within it or over every window), its
/// keys open nothing, as its clicks do nothing: the window that has the keys answers only its
/// own command for the item, and only the quit item runs as ever. Enabling resets every item to
/// its AutoEnable, runs the frontmost window's EnableMenuItems, then copies the tree's texts
/// and states into Qt's actions.
///
/// A command goes to the frontmost window's handler for the item's name, else to the item's
/// own Action, else, for the quit item, to the quit request.
///
/// The titles follow the rule of every caption: when they do not fit the bar side by side, the
/// narrow ones stay whole and the wide ones share what is left, each cut with "…" and shown
/// whole in its help tag, so that every title stays on the bar (Qt would move the titles that
/// do not fit into its "»" menu, all of them when the first is too wide). No title is taller than
/// the bar either: Qt moves them all when one is, as a title in a script the bar's font lacks
/// can be (its fallback font's lines are taller).
class MenuBarView : public QObject {
public:
    /// Mirrors `tree`, which must outlive the view, into `bar`; `owner` is the window that
    /// holds the bar (its enabling also runs while another window is in front).
    MenuBarView(MenuItem& tree, QMenuBar& bar, Window* owner = nullptr);
    ~MenuBarView() override;

    /// Rebuilds Qt's menus from the tree (after items were appended or inserted).
    void Rebuild();
    /// Runs the enabling and copies texts and states into Qt's actions.
    void RunEnabling();
    /// Runs the command of `item` as a click on it would.
    void Trigger(MenuItem& item);

    /// Raised after the window's enabling event, for enabling that belongs to no window.
    Event<void()> EnableMenuItems;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddItems(QMenu& menu, MenuItem& parent);
    /// The item below `parent` whose shortcut is the pressed key, or nullptr.
    MenuItem* ShortcutItem(const QKeyEvent& key, MenuItem& parent) const;
    void Sync();
    /// Cuts the titles to the bar's width (see the class comment), from their whole texts.
    void FitTitles();
    /// Fits the titles once the events that came before are handled.
    void FitTitlesSoon();
    /// The width the bar gives a title showing `text`, in pixels.
    int TitleWidth(const QString& text) const;

    MenuItem& m_tree;
    QMenuBar& m_bar;
    Window* m_owner;
    std::map<QAction*, MenuItem*> m_actions;
    bool m_enabling = false;
    bool m_fitting = false;
    bool m_fitSoon = false;
    /// The titles shown cut, with their whole texts as their help tags show them.
    std::map<QAction*, QString> m_cutTitles;
};

/// The shortcut text of the framework ("Cmd+Q", "Cmd+F8", "F1") in Qt's form ("Ctrl+Q").
QString ShortcutFromFramework(const std::string& shortcut);

/// Pop-ups through Qt's QMenu::exec, rows mirroring the tree's texts, states and checks, an
/// item with children opening a submenu.
class QtPopupPresenter : public PopupPresenter {
public:
    MenuItem* PopUp(MenuItem& menu, int screenX, int screenY) override;
};

}  // namespace platform
