#include "platform/widgets/qt_dialogs.h"

#include "platform/job/event_yield.h"
#include "platform/process/application.h"
#include "platform/ui/beep.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/widgets/button_row.h"
#include "platform/widgets/dialog_shared.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/qt_fixed_size.h"
#include "platform/widgets/title_room.h"
#include "platform/widgets/waiting/keyboard.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace platform {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The message window's measures, in pixels.
constexpr int kMargin = 16;
constexpr int kSpacing = 12;
constexpr int kIconSize = 32;
constexpr int kTextWidth = 420;
constexpr int kMinTextWidth = 260;
// Where a button keeps its whole caption while it shows a cut one.
constexpr const char* kCaptionProperty = "malvorenCaption";

// What the message window's buttons end it with; 0 is Escape or the close box.
constexpr int kActionCode = 1;
constexpr int kAlternateCode = 2;
constexpr int kCancelCode = 3;

QStyle::StandardPixmap IconFor(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::Note:
            return QStyle::SP_MessageBoxInformation;
        case DialogIcon::Caution:
            return QStyle::SP_MessageBoxWarning;
        case DialogIcon::Stop:
            return QStyle::SP_MessageBoxCritical;
        case DialogIcon::Question:
            return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

MessageDialogWindow::MessageDialogWindow(const MessageDialogSpec& spec, bool plain, QWidget* parent)
    : QDialog(parent)
    , m_spec(spec) {
    setObjectName(QStringLiteral("messageDialogWindow"));
    // A box of fixed size: a close box, neither minimise nor maximise.
    setWindowFlags(WithTitleButtons(windowFlags(), TitleButtons{}));
    KeepFixedSize(*this);
    setWindowTitle(Q(spec.title.empty() ? std::string(kUntitledWindowTitle) : spec.title));
    auto* outer = new QVBoxLayout(this);
    // The box's size is fixed by FixWindowSize alone: a minimum size from the layout would be
    // a limit Qt clamps a compositor's configured size to.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    outer->setSpacing(kSpacing);
    auto* row = new QHBoxLayout;
    row->setSpacing(kSpacing);
    if (!plain) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("iconLabel"));
        icon->setPixmap(style()->standardIcon(IconFor(spec.icon)).pixmap(kIconSize, kIconSize));
        icon->setFixedSize(kIconSize, kIconSize);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("messageTextEdit"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->setFocusPolicy(Qt::ClickFocus);
    // Read like a label: the window's colour behind the text, no margin of the document's own.
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_text->document()->setDocumentMargin(0);
    QTextCursor cursor(m_text->document());
    if (plain) {
        cursor.insertText(Q(spec.message));
    } else {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(Q(spec.message), bold);
        if (!spec.explanation.empty()) {
            // A blank line apart; every line of the explanation is a paragraph of its own and
            // takes the format of the one before, so that format stays plain.
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            cursor.insertBlock();
            cursor.insertText(Q(spec.explanation));
        }
    }
    m_text->moveCursor(QTextCursor::Start);
    row->addWidget(m_text, 1);
    outer->addLayout(row, 1);

    // The framework's order: the alternate button apart on the left, the action on the right.
    auto* buttons = new QHBoxLayout;
    m_buttonRow = buttons;
    const auto add = [this, buttons](const std::string& caption, const char* name, int code) {
        auto* button = new QPushButton(Q(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setProperty(kCaptionProperty, Q(caption));
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        buttons->addWidget(button);
        return button;
    };
    if (!spec.alternateCaption.empty())
        m_alternate = add(spec.alternateCaption, "alternateButton", kAlternateCode);
    buttons->addStretch(1);
    if (!spec.cancelCaption.empty())
        m_cancel = add(spec.cancelCaption, "cancelButton", kCancelCode);
    m_action = add(spec.actionCaption, "actionButton", kActionCode);
    m_default = Button(DefaultOf(spec));
    outer->addLayout(buttons);
    // Which window has the keyboard is asked of the windows themselves: a dialog shares its
    // owner's activation in Qt's widgets, so it hears no activation of its own.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* now) { KeyboardMovedTo(now); });
    if (spec.takesKeyboard) {
        m_default->setDefault(true);
        return;
    }
    // Until the user turns to it (a press in it, or its window given the keyboard), no button
    // answers Return or Space, the window is shown without being activated, and a key that
    // reaches it all the same goes on to the control its owner's focus was in.
    m_turnedTo = false;
    setAttribute(Qt::WA_ShowWithoutActivating);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
        if (auto* button = qobject_cast<QPushButton*>(child))
            button->setAutoDefault(false);
    }
}

void MessageDialogWindow::TurnTo() {
    if (m_turnedTo)
        return;
    m_turnedTo = true;
    for (QPushButton* b : {m_action, m_alternate, m_cancel}) {
        if (b)
            b->setAutoDefault(true);
    }
    m_default->setDefault(true);
}

void MessageDialogWindow::KeyboardMovedTo(const QWindow* now) {
    const QWindow* mine = windowHandle();
    // A move as it hides is not the user's: what it had before stays known.
    if (!mine || !isVisible())
        return;
    if (m_turnedTo)
        return;
    if (now != mine) {
        m_keyboardMeansTurn = true;
        return;
    }
    // The keyboard given to it through the desktop (a switch of windows, a click on its title
    // bar): from now on it answers its keys, Escape "no" and Return its default button, which
    // takes the focus it is shown with. Not so the keyboard a desktop hands every new window as
    // it shows it (Qt's offscreen platform does), which the user typing in the owner never asked
    // for.
    if (m_keyboardMeansTurn) {
        TurnTo();
        m_default->setFocus();
    }
}

void MessageDialogWindow::showEvent(QShowEvent* event) {
    // QDialog's own would move a window that has no position through Qt to its own centre, a
    // position that a window manager takes for the user's: FitIntoScreen has placed it.
    QWidget::showEvent(event);
}

void MessageDialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // While the desktop holds the box larger than its fixed size, its content stays laid out
    // at that size in the top left corner; the background fills the rest.
    const QSize fixed = FixedSizeOf(*this);
    if (fixed.isValid() && size() != fixed && layout())
        layout()->setGeometry(QRect(QPoint(0, 0), fixed));
}

bool MessageDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_turnedTo)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            TurnTo();
            break;
        case QEvent::Paint:
            // On the screen without the keyboard, as it is meant to appear: from now on, the
            // keyboard given to it is the user's doing.
            if (watched == this && !m_painted) {
                m_painted = true;
                if (QGuiApplication::focusWindow() != windowHandle())
                    m_keyboardMeansTurn = true;
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
            QWidget* target = owner ? owner->focusWidget() : nullptr;
            if (target && event->type() != QEvent::ShortcutOverride) {
                const std::unique_ptr<QEvent> copy(event->clone());
                QCoreApplication::sendEvent(target, copy.get());
            }
            return true;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

QPushButton* MessageDialogWindow::Button(DialogButton which) const noexcept {
    switch (which) {
        case DialogButton::Action:
            return m_action;
        case DialogButton::Alternate:
            return m_alternate;
        case DialogButton::Cancel:
            return m_cancel;
    }
    return nullptr;
}

DialogButton MessageDialogWindow::NoAnswer() const noexcept {
    if (m_cancel)
        return DialogButton::Cancel;
    if (m_alternate)
        return DialogButton::Alternate;
    return DialogButton::Action;
}

int MessageDialogWindow::FitButtons(int room) {
    std::vector<QPushButton*> shown;
    std::vector<int> needs;
    for (QPushButton* b : {m_alternate, m_cancel, m_action}) {
        if (b) {
            b->setText(b->property(kCaptionProperty).toString());
            b->setToolTip({});
            b->setMaximumWidth(QWIDGETSIZE_MAX);
            shown.push_back(b);
            needs.push_back(b->sizeHint().width());
        }
    }
    const int gap = m_buttonRow->spacing();
    // A button cut to its share has its caption cut with "…", whole in the help tag.
    const std::vector<int> widths =
        ShareButtonRow(needs, gap, room, [&](std::size_t index, int share) {
            QPushButton* b = shown[index];
            const QString caption = b->text();
            // What the button takes around its caption: the style's bevel and padding.
            const int around = needs[index] - b->fontMetrics().horizontalAdvance(caption);
            b->setText(
                b->fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, share - around)));
            b->setToolTip(caption);
            b->setMaximumWidth(share);
            return std::min(share, b->sizeHint().width());
        });
    return std::max(0, gap) * static_cast<int>(shown.size() - 1) +
           std::accumulate(widths.begin(), widths.end(), 0);
}

void MessageDialogWindow::FitIntoScreen() {
    ensurePolished();
    const ScreenRect area = AvailableArea();
    const int maxWidth = std::max(1, area.width - kFrameWidth);
    const int maxHeight = std::max(1, area.height - kFrameHeight);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool icon = findChild<QLabel*>(QStringLiteral("iconLabel")) != nullptr;
    const int besideText = 2 * kMargin + (icon ? kIconSize + kSpacing : 0);

    // The buttons first: whole when the widest window has room for them all.
    const int buttonsWidth = FitButtons(maxWidth - 2 * kMargin);
    int buttonsHeight = 0;
    for (QPushButton* b : {m_action, m_alternate, m_cancel}) {
        if (b)
            buttonsHeight = std::max(buttonsHeight, b->sizeHint().height());
    }

    // A short text keeps a narrow window; a long one wraps at a comfortable line length,
    // narrower when the screen is. The window is as wide as the text or the buttons need.
    QTextDocument* document = m_text->document();
    document->setDefaultFont(m_text->font());
    document->setTextWidth(-1);
    const int idealText =
        std::clamp(static_cast<int>(std::ceil(document->idealWidth())), kMinTextWidth, kTextWidth);
    // And as wide as its whole title needs beside the title bar's buttons, where Qt draws
    // the title bar.
    const int width = std::clamp(std::max({besideText + idealText, 2 * kMargin + buttonsWidth,
                                           ContentWidthForTitle(windowTitle())}),
                                 std::min(maxWidth, besideText + 1), maxWidth);
    const int viewWidth = std::max(1, width - besideText);

    // The text takes what height it needs, up to what the screen leaves beside the buttons;
    // beyond that it scrolls, with the scroll bar beside the lines, so that the last one is
    // reached.
    const int room = std::max(1, maxHeight - 2 * kMargin - kSpacing - buttonsHeight);
    document->setTextWidth(viewWidth);
    int viewHeight = static_cast<int>(std::ceil(document->size().height()));
    const bool scrolls = viewHeight > room;
    if (scrolls) {
        document->setTextWidth(std::max(1, viewWidth - scrollBar));
        viewHeight = room;
    }
    viewHeight = std::max(viewHeight, icon ? std::min(kIconSize, room) : 1);
    m_text->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A text that scrolls is reached by Tab too: its arrows, pages, Home and End then scroll it,
    // so the last line is in reach without a mouse.
    m_text->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::ClickFocus);
    m_text->setFixedSize(viewWidth, viewHeight);

    // The size is set here, never asked of Qt: its adjustSize holds a window to two thirds of
    // the screen, which would lay the buttons over the text.
    const int height = 2 * kMargin + viewHeight + kSpacing + buttonsHeight;
    FixWindowSize(*this, QSize(width, height));
    if (layout())
        layout()->setGeometry(QRect(0, 0, width, height));

    // Elsewhere than on X the place is the frame's, as the room left for it says.
    if (const QPoint at = PlaceFor(*this, area, width, height); !PlaceUnshownOnX(*this, at))
        move(at);
}

DialogButton MessageDialogWindow::AnswerFor(int code) const noexcept {
    switch (code) {
        case kActionCode:
            return DialogButton::Action;
        case kAlternateCode:
            return DialogButton::Alternate;
        case kCancelCode:
            return DialogButton::Cancel;
        default:
            // Escape, or the close box.
            return NoAnswer();
    }
}

DialogButton MessageDialogWindow::Run() {
    FitIntoScreen();
    TurnTo();
    // The focused button is the one Return presses: the default one, which may keep the
    // user's work where the action would throw it away.
    m_default->setFocus();
    const DialogButton gone = NoAnswer();
    const QPointer<MessageDialogWindow> self(this);
    const int code = RunBox(*this, Window::Main());
    // Deleted while it waited (its owner went): answered as its close box would.
    if (!self)
        return gone;
    return AnswerFor(code);
}

void MessageDialogWindow::Open(Dialogs::Answered answered) {
    FitIntoScreen();
    setAttribute(Qt::WA_DeleteOnClose);
    // Modal within its window (below) blocks that window alone; Qt's window modality would
    // block the window's other dialogs and notices as well.
    QWidget* const within = m_turnedTo && parentWidget() ? parentWidget()->window() : nullptr;
    if (m_turnedTo)
        m_default->setFocus();
    else
        setWindowModality(Qt::NonModal);
    // As a box that Run shows, the keyboard goes back to the window it belongs to.
    auto* keyboard = new KeyboardBack(*this);
    connect(
        this, &QDialog::finished, this, [this, keyboard, answered = std::move(answered)](int code) {
            keyboard->Give(Window::Main());
            if (!answered)
                return;
            // From the main loop, never from inside this dialog's end: what the answer does (a
            // close of the owner, another dialog) then runs as from any other event.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [answered, pressed = AnswerFor(code)] { answered(pressed); }, Qt::QueuedConnection);
        });
    if (m_turnedTo)
        ShowWaiting(*this, within, [this] { show(); });
    else
        show();
    // Modal within its window, it has that window's keys: with no window manager nothing else
    // would hand it the keyboard, and the keys would go on to the window it blocks.
    if (m_turnedTo)
        activateWindow();
}

void QtDialogs::EndAll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
    Window::EndModalLoops();
}

void QtDialogs::MsgBox(const std::string& text) {
    MsgBoxFor(nullptr, text);
}

void QtDialogs::MsgBoxFor(QWidget* owner, const std::string& text) {
    if (Stopping()) {
        SayUnseen([&] { HeadlessDialogs().MsgBox(text); });
        return;
    }
    MessageDialogSpec spec;
    spec.message = text;
    spec.owner = owner;
    // On the heap: the owner deletes it with itself, should the owner go while it waits.
    QPointer<MessageDialogWindow> box = new MessageDialogWindow(spec, true, OwnerWindow(owner));
    box->Run();
    delete box;
}

DialogButton QtDialogs::ShowMessageDialog(const MessageDialogSpec& spec) {
    if (Stopping()) {
        SayUnseen([&] { HeadlessDialogs().ShowMessageDialog(spec); });
        return NoAnswer(spec);
    }
    QPointer<MessageDialogWindow> dialog =
        new MessageDialogWindow(spec, false, OwnerWindow(spec.owner));
    const DialogButton pressed = dialog->Run();
    delete dialog;
    return pressed;
}

void QtDialogs::OpenMessageDialog(const MessageDialogSpec& spec, Answered answered) {
    if (Stopping()) {
        SayUnseen([&] { HeadlessDialogs().ShowMessageDialog(spec); });
        if (answered)
            answered(NoAnswer(spec));
        return;
    }
    (new MessageDialogWindow(spec, false, OwnerWindow(spec.owner)))->Open(std::move(answered));
}

std::optional<std::string> QtDialogs::GetOpenFile(const FileDialogSpec& spec) {
    return RunFileDialog(spec, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::GetSaveFile(const FileDialogSpec& spec) {
    return RunFileDialog(spec, QFileDialog::AcceptSave);
}

std::optional<Color> QtDialogs::SelectColor(const std::string& prompt, Color initial,
                                            QWidget* owner) {
    if (Stopping())
        return std::nullopt;
    // On the heap, as the file dialogs: the owner deletes it with itself.
    const QPointer<QColorDialog> dialog =
        new QColorDialog(QColor(initial.r, initial.g, initial.b), OwnerWindow(owner));
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    dialog->setWindowTitle(Q(prompt));
    dialog->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // Its layout gives it its size, fixed (QLayout::SetFixedSize), which it keeps our way: a
    // close box, neither minimise nor maximise.
    dialog->setWindowFlags(WithTitleButtons(dialog->windowFlags(), TitleButtons{}));
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    TakeOverFixedSize(*dialog);
    const QSize size = dialog->size();
    PlaceQtDialog(*dialog, PlaceFor(*dialog, AvailableArea(), size.width(), size.height()));
    const int code = RunBox(*dialog, Window::Main());
    if (!dialog)
        return std::nullopt;
    std::optional<Color> chosen;
    if (code == QDialog::Accepted) {
        const QColor c = dialog->selectedColor();
        chosen = RGB(c.red(), c.green(), c.blue());
    }
    delete dialog;
    return chosen;
}

void KeepToolkitSettingsIn(const std::string& folder) {
    // Qt's file dialog and colour chooser keep their state under the organisation
    // "QtProject" in the user scope; on Linux the native format is the INI file below.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(folder));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Q(folder));
}

}  // namespace platform
