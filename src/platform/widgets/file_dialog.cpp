#include "platform/widgets/file_dialog.h"

#include "platform/base/text.h"
#include "platform/ui/screen.h"
#include "platform/widgets/dialog_shared.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/qt_fixed_size.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <filesystem>

namespace platform {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Cuts `text` with "…" to what `widget` shows in `width` pixels of its font.
QString Elided(const QWidget& widget, const QString& text, int width) {
    return widget.fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Qt's closed list paints its current text from its left edge and cuts it where the list ends,
// with no "…": a list of the file dialog paints it cut with "…" to its room instead, whole in
// the list's help tag. The list keeps its texts, which the dialog reads back as the filters.
class ElidedListText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* list = qobject_cast<QComboBox*>(watched);
        if (list == nullptr || list->isEditable() || event->type() != QEvent::Paint)
            return false;
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = false;
        option.frame = list->hasFrame();
        // As the list paints itself: focus shows as a selection, an open list as pressed.
        if (list->hasFocus())
            option.state |= QStyle::State_Selected;
        if (list->view()->isVisible())
            option.state |= QStyle::State_On;
        option.currentText = list->currentText();
        option.currentIcon = list->itemIcon(list->currentIndex());
        option.iconSize = list->iconSize();
        QStylePainter painter(list);
        painter.setPen(list->palette().color(QPalette::Text));
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                   QStyle::SC_ComboBoxEditField, list);
        if (!option.currentIcon.isNull())
            room.setLeft(room.left() + option.iconSize.width() + 4);
        const QString whole = option.currentText;
        option.currentText = list->fontMetrics().elidedText(whole, Qt::ElideRight, room.width());
        list->setToolTip(option.currentText == whole ? QString() : whole);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

// Qt's file dialog asks for the width of its whole captions, labels and lists of types (a
// translation thousands of letters long asked for some 24,000 pixels): each caption is cut
// with "…" to a share of the screen, whole in its help tag, the lists give up their texts'
// widths, and the dialog is sized and placed within the available area. That is the size it
// opens at, not a limit: a maximum size below the screen's is one that no maximised or
// full-screen window can keep, and Qt clamps a Wayland compositor's configured size to it,
// which the compositor answers by ending the connection, and the program with it.
void FitFileDialogIntoScreen(QFileDialog& dialog) {
    dialog.ensurePolished();
    const ScreenRect area = AvailableArea();
    const int maxWidth = std::max(1, area.width - kFrameWidth);
    const int maxHeight = std::max(1, area.height - kFrameHeight);
    // The labels sit left of the fields and the buttons right of them: each takes at most a
    // quarter of the width, which leaves the fields half of it.
    const int captionRoom = std::max(1, maxWidth / 4);

    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        int widest = 0;
        for (QAbstractButton* b : box->buttons()) {
            const QString caption = b->text();
            const int need = b->sizeHint().width();
            if (need <= captionRoom)
                continue;
            // What the button takes around its caption: the style's bevel and padding.
            const int around = need - b->fontMetrics().horizontalAdvance(caption);
            const QString cut = Elided(*b, caption, captionRoom - around);
            // Through the dialog, which sets the accept button's text again as the choice
            // changes (a folder, a file).
            const bool accepts = box->buttonRole(b) == QDialogButtonBox::AcceptRole;
            dialog.setLabelText(accepts ? QFileDialog::Accept : QFileDialog::Reject, cut);
            b->setToolTip(caption);
            // Qt's layout would squeeze it to its least width, showing the middle of the cut
            // caption without its "…": the button keeps the width its cut caption needs.
            b->setMinimumWidth(std::min(captionRoom, b->sizeHint().width()));
            widest = std::max(widest, b->minimumWidth());
        }
        // The box's own least width, which the dialog's grid reads, leaves its buttons out.
        if (widest > 0)
            box->setMinimumWidth(widest);
    }
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (label->sizeHint().width() <= captionRoom || text.isEmpty())
            continue;
        label->setText(Elided(*label, text, captionRoom));
        label->setToolTip(text);
    }
    for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
        // The list that drops down holds the whole texts, as wide as the screen lets it.
        list->view()->setTextElideMode(Qt::ElideRight);
        list->view()->window()->setMaximumWidth(maxWidth);
        list->installEventFilter(new ElidedListText(list));
    }

    if (QLayout* layout = dialog.layout())
        layout->activate();
    const QSize least = dialog.minimumSizeHint().boundedTo(QSize(maxWidth, maxHeight));
    dialog.setMinimumSize(least.expandedTo(QSize(1, 1)));
    const QSize size = dialog.sizeHint().expandedTo(least).boundedTo(QSize(maxWidth, maxHeight));
    dialog.resize(size);
    dialog.move(PlaceFor(dialog, area, size.width(), size.height()));
}

// The message boxes Qt's file dialog opens of itself, each as it is first polished (before it
// shows).
class BoxesOfTheDialog : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            if (auto* box = qobject_cast<QMessageBox*>(static_cast<QChildEvent*>(event)->child()))
                TakeOverFixedSizeOnceShown(*box);
        }
        return false;
    }
};

// Asks, in Qt's own words and with its buttons, whether to replace the file `info` names, as a
// box of the dialog's own that RunBox runs; true at its "Yes". Qt's dialog would ask with a box
// that its own exec runs, which ends at any hide: on Wayland, once a click on the dialog behind
// it had given the dialog the top (a kiosk shell does), that box could not be brought back over
// it (BringBack hides and shows again), and the dialog, which Qt's modality blocked, would
// answer nothing.
bool ReplaceAsked(QFileDialog& dialog, const QFileInfo& info) {
    if (Stopping())
        return false;
    // On the heap, a child of the dialog: it goes with the dialog, should the dialog's owner go
    // while it waits.
    const QPointer<QMessageBox> box = new QMessageBox(
        QMessageBox::Warning, dialog.windowTitle(),
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(info.fileName()),
        QMessageBox::Yes | QMessageBox::No, &dialog);
    box->setDefaultButton(QMessageBox::No);
    // QMessageBox's own setWindowModality makes a box modal within its window a sheet, which
    // Wayland's windows show without a title bar; QDialog's leaves it a dialog.
    box->QDialog::setWindowModality(Qt::WindowModal);
    RunBox(*box, Window::Main());
    if (!box)
        return false;
    const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
    delete box;
    return yes;
}

// Qt's file dialog that asks whether to replace a file that exists itself (ReplaceAsked), with
// Qt's own confirmation turned off: everything else its accept does is Qt's (a folder typed as
// the name opens that folder, a name too long for its folder is refused).
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        // Qt's dialog selects, in its list, each file or folder that the name field names as a
        // path is typed into it ("/home", "/home/dj", ...), and takes the list's selection over
        // the name: a folder selected on the way would be entered instead of the file typed
        // being chosen, and the name field emptied. The rows the user can select are those of
        // the folder shown; the others go.
        if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
            QItemSelectionModel* selection = list->selectionModel();
            const QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
            for (const QModelIndex& row : rows) {
                if (row.parent() != list->rootIndex())
                    selection->select(row,
                                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            }
        }
        // The file the dialog holds now: the box keeps every key from the dialog while it waits,
        // and nothing runs between its answer and Qt's accept, which takes the same file.
        const QString file = selectedFiles().value(0);
        const QFileInfo info(file);
        if (acceptMode() == AcceptSave && fileMode() == AnyFile && !file.isEmpty() &&
            info.exists() && !info.isDir()) {
            const QPointer<FileDialog> alive(this);
            if (!ReplaceAsked(*this, info) || !alive)
                return;
        }
        QFileDialog::accept();
    }
};

bool IsUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// Qt knows a file only by a name in text: a folder whose path is not UTF-8 (a name in Latin-1)
// it can neither enter nor list (its listings leave such names out), and its text of the path
// names another folder. The dialog starts in the nearest folder around it that Qt can name.
std::string NameableFolder(const std::string& folder) {
    std::filesystem::path path(folder);
    while (!IsUtf8(path.native()) && path.has_relative_path())
        path = path.parent_path();
    return path.native();
}

}  // namespace

QString QtNameFilter(const std::string& extensions, const std::string& typeName) {
    QStringList patterns;
    for (const std::string& ext : Split(extensions, ";")) {
        std::string e = Trim(ext);
        if (!e.empty() && e.front() == '.')
            e.erase(0, 1);
        if (!e.empty())
            patterns << QStringLiteral("*.") + Q(e);
    }
    if (patterns.isEmpty())
        return {};
    const QString name = typeName.empty() ? QStringLiteral("Files") : Q(typeName);
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QStringList QtNameFilters(const FileDialogSpec& spec) {
    QStringList filters;
    const QString filter = QtNameFilter(spec.filter, spec.filterName);
    if (filter.isEmpty())
        return filters;
    filters << filter;
    if (spec.offerAllFiles)
        filters << QStringLiteral("All Files (*)");
    return filters;
}

std::optional<std::string> RunFileDialog(const FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
    if (Stopping())
        return std::nullopt;
    // Qt takes a start folder that does not exist as a folder and a file name ("Desktop"
    // typed as the name, in the home folder): such a folder starts in the home folder instead.
    QString folder = Q(NameableFolder(spec.initialFolder));
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // On the heap: the owner deletes it with itself, should the owner go while it waits.
    const QPointer<QFileDialog> dialog =
        new FileDialog(OwnerWindow(spec.parent), Q(spec.title), folder);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // Modal within its window (RunBox): the window's own events wait, the others' do not.
    dialog->setWindowModality(spec.parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(spec);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!spec.suggestedName.empty())
        dialog->selectFile(Q(spec.suggestedName));
    if (!spec.actionCaption.empty())
        dialog->setLabelText(QFileDialog::Accept, Q(spec.actionCaption));
    if (!spec.cancelCaption.empty())
        dialog->setLabelText(QFileDialog::Reject, Q(spec.cancelCaption));
    FitFileDialogIntoScreen(*dialog);
    PlaceQtDialog(*dialog, dialog->pos());
    dialog->installEventFilter(new BoxesOfTheDialog(dialog));
    // The file the dialog holds as it is accepted. Asked afterwards, it works the choice out
    // again from its name field, which the keys typed on behind the Return that accepted it may
    // have reached meanwhile ("skin.xmlAb1"): they come in the same batch of the display's
    // events, before the wait ends.
    std::optional<QString> atAccept;
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [&atAccept](const QStringList& files) {
                         if (!files.isEmpty())
                             atAccept = files.front();
                     });
    const int code = RunBox(*dialog, Window::Main());
    // Gone with its owner while it waited: cancelled, as its close box would.
    if (!dialog)
        return std::nullopt;
    std::optional<std::string> chosen;
    if (code == QDialog::Accepted && atAccept)
        chosen = atAccept->toStdString();
    delete dialog;
    return chosen;
}

}  // namespace platform
