#include "platform/widgets/menubar_view.h"

#include "platform/base/dispatch.h"
#include "platform/desktop/qt_measured.h"
#include "platform/pictures/picture.h"
#include "platform/widgets/button_row.h"
#include "platform/widgets/help_tag.h"
#include "platform/widgets/waiting/blocks.h"
#include "platform/widgets/window.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

QString MenuText(const MenuItem& item) {
    return QString::fromStdString(item.Text);
}

void CopyState(QAction& action, const MenuItem& item) {
    action.setText(MenuText(item));
    action.setEnabled(item.Enabled);
    action.setCheckable(item.Checked);
    action.setChecked(item.Checked);
    if (item.Icon) {
        const QRect whole(0, 0, item.Icon->Width(), item.Icon->Height());
        action.setIcon(QIcon(QPixmap::fromImage(item.Icon->DrawableImage(whole))));
    } else {
        action.setIcon(QIcon());
    }
}

// A title as it reads: the "&" that marks its key letter is not shown, "&&" shows one "&".
QString WithoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The bar's own style, but no title taller than the bar: Qt moves every title into its "»" menu
// when one of them does not fit the bar's height (it checks each title's rectangle both ways),
// and a title in a script that the bar's font lacks is set in a fallback font whose lines are
// taller (Chinese in Droid Sans Fallback takes 16 pixels where Liberation Sans takes 14). The
// window keeps the bar at the height it measured once; the glyphs, centred, still show whole.
class TitleHeightStyle : public QProxyStyle {
public:
    // `base` is a style of the bar's own kind, which this one owns.
    explicit TitleHeightStyle(QStyle* base)
        : QProxyStyle(base) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type != CT_MenuBarItem || widget == nullptr)
            return size;
        // A title stands the panel's width and the margin below the bar's top edge.
        const int top = pixelMetric(PM_MenuBarPanelWidth, nullptr, widget) +
                        pixelMetric(PM_MenuBarVMargin, nullptr, widget);
        const int room = widget->height() - top;
        if (room > 0 && size.height() > room)
            size.setHeight(room);
        return size;
    }
};

// Whether a window that waits keeps `window`'s input: a box or window of ours modal within it or
// over every window (the program's block), else a window of Qt's modality that blocks it.
bool InputKept(const QWidget& window) {
    if (KeptByOurBlock(window))
        return true;
    const QWindow* handle = window.window()->windowHandle();
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!handle || !modal || modal == handle ||
        modal->isAncestorOf(handle, QWindow::IncludeTransients))
        return false;
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    // Modal within a window: the one it stands on, or one above that.
    for (const QWindow* w = modal; w; w = w->parent() ? w->parent() : w->transientParent()) {
        if (w == handle)
            return true;
    }
    return false;
}

}  // namespace

QString ShortcutFromFramework(const std::string& shortcut) {
    QString text = QString::fromStdString(shortcut);
    text.replace(QLatin1String("Cmd+"), QLatin1String("Ctrl+"), Qt::CaseInsensitive);
    return text;
}

MenuBarView::MenuBarView(MenuItem& tree, QMenuBar& bar, Window* owner)
    : QObject(&bar)
    , m_tree(tree)
    , m_bar(bar)
    , m_owner(owner) {
    // A style of the same kind, made by its name, so that the bar looks as every other widget
    // does; the style belongs to the bar (a widget forgets a style that is deleted).
    auto* style = new TitleHeightStyle(QStyleFactory::create(bar.style()->name()));
    style->setParent(&bar);
    bar.setStyle(style);
    Rebuild();
    qApp->installEventFilter(this);
}

MenuBarView::~MenuBarView() {
    qApp->removeEventFilter(this);
}

void MenuBarView::Rebuild() {
    // Until the first enabling event, only the items that enable themselves are enabled.
    m_tree.ResetEnabling();
    m_bar.clear();
    m_actions.clear();
    for (std::size_t i = 0; i < m_tree.Count(); ++i) {
        MenuItem& title = m_tree.Item(i);
        QMenu* menu = m_bar.addMenu(MenuText(title));
        m_actions[menu->menuAction()] = &title;
        connect(menu, &QMenu::aboutToShow, this, [this] { Dispatch([this] { RunEnabling(); }); });
        AddItems(*menu, title);
    }
    Sync();
}

void MenuBarView::AddItems(QMenu& menu, MenuItem& parent) {
    for (std::size_t i = 0; i < parent.Count(); ++i) {
        MenuItem& item = parent.Item(i);
        if (item.IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        if (item.Count() > 0) {
            QMenu* sub = menu.addMenu(MenuText(item));
            m_actions[sub->menuAction()] = &item;
            AddItems(*sub, item);
            continue;
        }
        QAction* action = menu.addAction(MenuText(item));
        // The menu shows the shortcut; the view matches the keys itself (eventFilter), since
        // Qt refuses an application shortcut whose menu bar stands in a window that a
        // window-modal dialog blocks, and the original bar's shortcuts work under a dialog.
        action->setShortcut(QKeySequence(ShortcutFromFramework(item.KeyboardShortcut)));
        action->setShortcutContext(Qt::WidgetShortcut);
        m_actions[action] = &item;
        MenuItem* target = &item;
        connect(action, &QAction::triggered, this, [this, target] { Trigger(*target); });
    }
}

void MenuBarView::Sync() {
    for (auto& [action, item] : m_actions)
        CopyState(*action, *item);
    FitTitles();
}

int MenuBarView::TitleWidth(const QString& text) const {
    // As the bar measures its items: the text with its key letter's mark, then the style's
    // room around it.
    QStyleOptionMenuItem option;
    option.initFrom(&m_bar);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.text = text;
    const QSize contents = m_bar.fontMetrics().size(Qt::TextShowMnemonic, text);
    return m_bar.style()
        ->sizeFromContents(QStyle::CT_MenuBarItem, &option, contents, &m_bar)
        .width();
}

void MenuBarView::FitTitles() {
    if (m_fitting)
        return;
    m_fitting = true;
    std::vector<QAction*> titles;
    std::vector<QString> whole;
    std::vector<int> needs;
    for (QAction* action : m_bar.actions()) {
        const auto found = m_actions.find(action);
        if (found == m_actions.end() || !action->isVisible() || action->isSeparator())
            continue;
        // A title with an icon shows the icon only: nothing to cut.
        if (!action->icon().isNull())
            continue;
        titles.push_back(action);
        whole.push_back(MenuText(*found->second));
        needs.push_back(TitleWidth(whole.back()));
    }
    const QStyle& style = *m_bar.style();
    const int spacing = style.pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, &m_bar);
    const int margin = style.pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &m_bar);
    const int panel = style.pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, &m_bar);
    // The bar lays its items out from its panel's edge, margin and one spacing on, and keeps
    // in the row only those that end within the panel.
    const int row = m_bar.width() - 2 * panel - margin - std::max(0, spacing);
    int room = row;
    const QFontMetrics metrics = m_bar.fontMetrics();
    // The bar's own layout has the last word: a style that sizes a title otherwise than
    // TitleWidth does (it may read more of the title's state) could still push the last title
    // past the panel, so the row is shared again with what it overshot taken off.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<QString> shown = whole;
        ShareButtonRow(needs, spacing, room, [&](std::size_t index, int share) {
            const int text = metrics.size(Qt::TextShowMnemonic, whole[index]).width();
            const int around = needs[index] - text;
            shown[index] = metrics.elidedText(whole[index], Qt::ElideRight,
                                              std::max(0, share - around), Qt::TextShowMnemonic);
            return TitleWidth(shown[index]);
        });
        m_cutTitles.clear();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (titles[i]->text() != shown[i])
                titles[i]->setText(shown[i]);
            if (shown[i] != whole[i])
                m_cutTitles[titles[i]] = WithoutMnemonic(whole[i]);
        }
        // Widths only: the bar places its titles anew for its width, but sizes them anew only
        // when their texts, font or style change.
        int used = -std::max(0, spacing);
        for (QAction* action : m_bar.actions()) {
            const QRect at = m_bar.actionGeometry(action);
            if (!at.isEmpty())
                used += at.width() + std::max(0, spacing);
        }
        const int overshoot = used - row;
        if (overshoot <= 0 || room <= 0)
            break;
        room -= overshoot;
    }
    m_fitting = false;
}

void MenuBarView::FitTitlesSoon() {
    if (m_fitSoon)
        return;
    m_fitSoon = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitSoon = false;
            Dispatch([this] { FitTitles(); });
        },
        Qt::QueuedConnection);
}

void MenuBarView::RunEnabling() {
    if (m_enabling)
        return;
    m_enabling = true;
    m_tree.ResetEnabling();
    Window* front = Window::Frontmost();
    if (front)
        Dispatch([front] { front->Event_EnableMenuItems(); });
    Window* main = m_owner ? m_owner : Window::Main();
    if (main && main != front && !main->IsClosed())
        Dispatch([main] { main->Event_EnableMenuItems(); });
    Dispatch([this] { EnableMenuItems.Raise(); });
    Sync();
    m_enabling = false;
}

void MenuBarView::Trigger(MenuItem& item) {
    Dispatch([&] { RunMenuCommand(item); });
}

MenuItem* MenuBarView::ShortcutItem(const QKeyEvent& key, MenuItem& parent) const {
    const QKeyCombination pressed(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key()));
    for (std::size_t i = 0; i < parent.Count(); ++i) {
        MenuItem& item = parent.Item(i);
        if (item.Count() > 0) {
            if (MenuItem* found = ShortcutItem(key, item))
                return found;
            continue;
        }
        if (item.IsSeparator())
            continue;
        for (const std::string* shortcut : {&item.KeyboardShortcut, &item.AlternateShortcut}) {
            if (shortcut->empty())
                continue;
            const QKeySequence sequence(ShortcutFromFramework(*shortcut));
            if (sequence.count() == 1 && sequence[0] == pressed)
                return &item;
        }
    }
    return nullptr;
}

bool MenuBarView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == &m_bar) {
        // The bar is first sized while hidden, its resize coming with the show: the titles are
        // fitted at once, before the bar is painted at its new width.
        if (type == QEvent::Resize) {
            Dispatch([this] { FitTitles(); });
        } else if (type == QEvent::Show || type == QEvent::FontChange ||
                   type == QEvent::StyleChange || IsScreenChange(*event) ||
                   type == QEvent::LayoutDirectionChange) {
            // The same texts measure otherwise in another font, style or on a screen of
            // another scale; the bar measures its titles again only as it handles the event.
            FitTitlesSoon();
        } else if (type == QEvent::ToolTip) {
            // The bar shows no help tag of its own: a cut title's comes from here.
            const auto& help = static_cast<const QHelpEvent&>(*event);
            QAction* action = m_bar.actionAt(help.pos());
            const auto cut = m_cutTitles.find(action);
            if (cut != m_cutTitles.end()) {
                const QString tag = cut->second;
                Dispatch([&] {
                    ShowHelpTag(m_bar, tag, help.globalPos(), m_bar.actionGeometry(action));
                });
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Only keys that reach a window of ours: Qt's own dialogs and the window system's
    // objects (which pass the key on to a widget) are left alone.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !dynamic_cast<Window*>(widget->window()))
        return QObject::eventFilter(watched, event);
    // Sent to the focus object before Qt matches the key against its shortcuts.
    if (type == QEvent::ShortcutOverride) {
        Dispatch([this] { RunEnabling(); });
        return QObject::eventFilter(watched, event);
    }
    MenuItem* item = ShortcutItem(static_cast<QKeyEvent&>(*event), m_tree);
    if (!item || !item->Enabled)
        return QObject::eventFilter(watched, event);
    // While a window that waits keeps the bar's window, the bar's keys open nothing, as its
    // clicks do nothing: a window modal within the main window is modal to the keyboard too.
    // Only the window that has the keys answers its own command; the quit goes on as ever,
    // since it asks every window first.
    Window* main = m_owner ? m_owner : Window::Main();
    if (main && !item->IsQuitItem && InputKept(*main)) {
        auto* from = static_cast<Window*>(widget->window());
        if (from != main)
            Dispatch([&] { from->HandleMenuCommand(item->Name); });
        return true;  // the menu's key all the same: the focused control never sees it
    }
    Trigger(*item);
    return true;  // the command took the key: the focused control never sees it
}

namespace {

void AddPopupRows(QMenu& qmenu, MenuItem& menu, std::map<QAction*, MenuItem*>& actions) {
    for (std::size_t i = 0; i < menu.Count(); ++i) {
        MenuItem& item = menu.Item(i);
        if (item.IsSeparator()) {
            qmenu.addSeparator();
            continue;
        }
        if (item.Count() > 0) {
            QMenu* sub = qmenu.addMenu(MenuText(item));
            sub->setEnabled(item.Enabled);
            AddPopupRows(*sub, item, actions);
            continue;
        }
        QAction* action = qmenu.addAction(MenuText(item));
        CopyState(*action, item);
        actions[action] = &item;
    }
}

}  // namespace

MenuItem* QtPopupPresenter::PopUp(MenuItem& menu, int screenX, int screenY) {
    QMenu qmenu;
    std::map<QAction*, MenuItem*> actions;
    AddPopupRows(qmenu, menu, actions);
    QAction* chosen = qmenu.exec(QPoint(screenX, screenY));
    auto it = actions.find(chosen);
    return it == actions.end() ? nullptr : it->second;
}

}  // namespace platform
