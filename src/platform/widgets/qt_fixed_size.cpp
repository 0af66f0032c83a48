#include "platform/widgets/qt_fixed_size.h"

#include "platform/widgets/fixed_size.h"

#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QRect>
#include <QWidget>

namespace platform {
namespace {

// Keeps a dialog of Qt's at its size (TakeOverFixedSize), watching its layout and its size.
class FixedSizeTakenOver : public QObject {
public:
    // `dialog`, sized by Qt now, keeps that size from here on.
    static void Take(QWidget& dialog) {
        const QSize size = dialog.size();
        if (QLayout* layout = dialog.layout())
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        dialog.setMinimumSize(0, 0);
        dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        KeepFixedSize(dialog);
        FixWindowSize(dialog, size);
        Watch(dialog);
    }

    // `box`, one of Qt's message boxes, once Qt has sized it as it shows.
    static void TakeOnceShown(QMessageBox& box) { Watch(box); }

private:
    explicit FixedSizeTakenOver(QWidget& dialog)
        : QObject(&dialog) {
        setObjectName(kName);
    }

    static void Watch(QWidget& dialog) {
        // Found by its name: it has no meta-object of its own.
        if (!dialog.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
            dialog.installEventFilter(new FixedSizeTakenOver(dialog));
    }

    static constexpr const char* kName = "malvorenFixedSizeTakenOver";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QWidget*>(watched);
        if (dialog == nullptr)
            return false;
        const bool box = qobject_cast<QMessageBox*>(dialog) != nullptr;
        switch (event->type()) {
            case QEvent::ShowToParent:
                // After the box's own showing, which has fixed its size.
                if (box)
                    Take(*dialog);
                return false;
            case QEvent::LayoutRequest:
                // The layout has answered it already; the box's own answer would fix its size
                // again, and shrink a maximised box.
                KeepContentAtFixedSize(*dialog);
                return box && FixedSizeOf(*dialog).isValid();
            case QEvent::Resize:
                KeepContentAtFixedSize(*dialog);
                return false;
            default:
                return false;
        }
    }

private:
    static void KeepContentAtFixedSize(QWidget& dialog) {
        const QSize fixed = FixedSizeOf(dialog);
        if (fixed.isValid() && dialog.size() != fixed && dialog.layout())
            dialog.layout()->setGeometry(QRect(QPoint(0, 0), fixed));
    }
};

}  // namespace

void TakeOverFixedSize(QWidget& dialog) {
    FixedSizeTakenOver::Take(dialog);
}

void TakeOverFixedSizeOnceShown(QMessageBox& box) {
    FixedSizeTakenOver::TakeOnceShown(box);
}

}  // namespace platform
