#include "platform/widgets/qt_dialogs.h"

#include "platform/base/timer.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/ui/screen.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/waiting/blocks.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"
#include "platform/widgets/window_mode.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QEventLoopLocker>
#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A desktop whose answer is that a window waiting over every window blocks the others by the
// program's own block (AppModalBlockOf): Wayland's, without Qt's title bars. The run's own
// desktop (no display) answers with Qt's modality.
Desktop OwnBlockDesktop() {
    return DesktopOf("wayland", true, TheDesktop().qt);
}

/// Answers the next modal dialog once the loop runs, as a user would.
template <typename DialogType>
void AnswerNextDialog(std::function<void(DialogType&)> answer) {
    QTimer::singleShot(0, [answer] {
        // Modal to every window in Qt's sense, or modal within its window by the program's own
        // block, which Qt knows nothing of.
        auto* dialog = dynamic_cast<DialogType*>(QApplication::activeModalWidget());
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!dialog && top->isVisible())
                dialog = dynamic_cast<DialogType*>(top);
        }
        ASSERT_NE(dialog, nullptr) << "no dialog of the expected kind is showing";
        answer(*dialog);
    });
}

/// Installs a provider for one test and puts the previous one back.
class SetDialogsBack {
public:
    explicit SetDialogsBack(std::unique_ptr<Dialogs> provider)
        : m_previous(SetDialogs(std::move(provider))) {}
    ~SetDialogsBack() { SetDialogs(std::move(m_previous)); }

private:
    std::unique_ptr<Dialogs> m_previous;
};

void ClickButton(MessageDialogWindow& box, const QString& text) {
    for (QPushButton* b : box.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    box.reject();
}

}  // namespace

TEST(QtDialogsTest, MessageBoxShowsTheTextAndReturnsOnOk) {
    QString shown;
    QString title;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        shown = box.TextView().toPlainText();
        title = box.windowTitle();
        ClickButton(box, "OK");
    });
    QtDialogs().MsgBox("Unable to open the graphics file.");
    EXPECT_EQ(shown, "Unable to open the graphics file.");
    // Titled as every other window of the tool, not with the binary's name.
    EXPECT_EQ(title, "Malvoren Tool");
}

TEST(QtDialogsTest, MessageDialogReturnsThePressedButton) {
    MessageDialogSpec spec;
    spec.message = "Unhandeld Exception";
    spec.explanation = "NilObjectException";
    spec.actionCaption = "Quit";
    spec.cancelCaption = "Continue";
    spec.icon = DialogIcon::Stop;
    spec.title = "Malvoren Tool";
    QString explanation;
    QString title;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        explanation = box.TextView().toPlainText();
        title = box.windowTitle();
        ClickButton(box, "Continue");
    });
    EXPECT_EQ(QtDialogs().ShowMessageDialog(spec), DialogButton::Cancel);
    EXPECT_EQ(explanation, "Unhandeld Exception\n\nNilObjectException");
    EXPECT_EQ(title, "Malvoren Tool");
    AnswerNextDialog<MessageDialogWindow>(
        [](MessageDialogWindow& box) { ClickButton(box, "Quit"); });
    EXPECT_EQ(QtDialogs().ShowMessageDialog(spec), DialogButton::Action);
}

std::string NoteLines(int count) {
    std::string notes;
    for (int i = 1; i <= count; ++i)
        notes += "- fixed case " + std::to_string(i) + " of the release notes\n";
    return notes;
}

enum class Leave { Escape, CloseBox };

struct NoAnswerCase {
    const char* name;
    const char* screen;
    std::string explanation;
    std::string alternate;
    std::string cancel;
    Leave leave;
    DialogButton expected;
};

class MessageDialogNoAnswerTest : public ::testing::TestWithParam<NoAnswerCase> {};

// However long its text, the window lies inside the screen with every button on it, and
// leaving it without a button gives its "no": "Later" where the offer hides the cancel button.
TEST_P(MessageDialogNoAnswerTest, TheWindowFitsTheScreenAndLeavingItSaysNo) {
    const NoAnswerCase& c = GetParam();
    ScopedEnv screen{"MALVOREN_SCREEN", c.screen};
    const ScreenRect area = AvailableArea();
    MessageDialogSpec spec;
    spec.message = "New Version 9.0.0 of this application is available for download.";
    spec.explanation = c.explanation;
    spec.actionCaption = "Download";
    spec.alternateCaption = c.alternate;
    spec.cancelCaption = c.cancel;
    spec.icon = DialogIcon::Question;
    QRect frame;
    std::vector<QRect> buttons;
    bool scrolls = false;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        frame = box.frameGeometry();
        for (QPushButton* b : box.findChildren<QPushButton*>())
            buttons.push_back(QRect(b->mapTo(&box, QPoint(0, 0)), b->size()));
        scrolls = box.TextView().verticalScrollBar()->isVisible();
        if (c.leave == Leave::Escape)
            QTest::keyClick(box.Button(DialogButton::Action), Qt::Key_Escape);
        else
            box.windowHandle()->close();
    });
    EXPECT_EQ(QtDialogs().ShowMessageDialog(spec), c.expected);
    EXPECT_GE(frame.left(), area.left);
    EXPECT_GE(frame.top(), area.top);
    EXPECT_LE(frame.right(), area.left + area.width - 1);
    EXPECT_LE(frame.bottom(), area.top + area.height - 1);
    EXPECT_EQ(buttons.size(), 1u + !c.alternate.empty() + !c.cancel.empty());
    for (const QRect& b : buttons)
        EXPECT_TRUE(QRect(QPoint(0, 0), frame.size()).contains(b)) << c.name;
    EXPECT_EQ(scrolls, c.explanation.size() > 1000) << c.name;
}

// 200 lines of 12 px type need some 200 x 15 = 3000 rows: far taller than either screen.
// clang-format off
const NoAnswerCase kNoAnswerCases[] = {
    {"LongOfferEscapeIsLater",      "1024x768", NoteLines(200), "Later", "",       Leave::Escape,   DialogButton::Alternate},
    {"LongOfferCloseBoxIsLater",    "1024x768", NoteLines(200), "Later", "",       Leave::CloseBox, DialogButton::Alternate},
    {"LongOfferOnASmallScreen",     "640x480",  NoteLines(200), "Later", "",       Leave::Escape,   DialogButton::Alternate},
    {"ShortQuestionEscapeIsCancel", "1024x768", "Sure?",        "Later", "Cancel", Leave::Escape,   DialogButton::Cancel},
    {"ShortQuestionCloseIsCancel",  "1024x768", "Sure?",        "",      "No",     Leave::CloseBox, DialogButton::Cancel},
    {"OneButtonEscapeIsItsAnswer",  "1024x768", NoteLines(200), "",      "",       Leave::Escape,   DialogButton::Action},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Cases, MessageDialogNoAnswerTest, ::testing::ValuesIn(kNoAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtDialogsTest, AMessageBoxWithALongTextScrollsInsideTheScreen) {
    ScopedEnv screen{"MALVOREN_SCREEN", "800x600"};
    QRect frame;
    bool scrolls = false;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        frame = box.frameGeometry();
        scrolls = box.TextView().verticalScrollBar()->isVisible();
        ClickButton(box, "OK");
    });
    QtDialogs().MsgBox(NoteLines(300));
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(frame)) << frame.width() << "x" << frame.height();
    EXPECT_TRUE(scrolls);
}

// A caption of `length` characters in words, as a translator writes a long one.
std::string CaptionOf(int length, const std::string& word) {
    std::string caption;
    while (static_cast<int>(caption.size()) < length)
        caption += word + " ";
    caption.resize(static_cast<std::size_t>(length));
    return caption;
}

struct FitCase {
    std::string name;
    const char* screen;  // in the logical pixels the program works in
    int noteLines;       // 0: the unhandled-exception report's one long explanation
    int captionLength;
    bool scrolls;
    bool cut;
};

// The screens the issue was seen on, at 100 % and at 200 % (where Qt's logical screen is half
// the device's: 1366 x 768 shows as 683 x 384, 1920 x 1080 as 960 x 540).
//
// Heights: a 12 px line takes some 14 pixels; the bold message is 2 lines at the 420 pixels
// text width, then a blank line, so notes of n lines need about 14 x (3 + n): 5 lines 112,
// 30 lines 462, 300 lines 4242. The text has the screen's height less 48 for the frame, 2 x 16
// margins, 12 spacing and some 26 for the buttons: 768 -> 650, 1080 -> 962, 384 -> 266,
// 540 -> 422. So 30 lines scroll at 200 % only, 300 lines always, 5 lines never.
//
// Widths: at 12 px "Herunterladen " repeated to 75 characters takes some 420 pixels and
// "Später " some 370, so with the style's padding the two buttons need about 440 + 6 + 385 =
// 830 of the room the screen's width leaves (width - 16 frame - 32 margins): 1318 and 1872 at
// 100 %, 635 and 912 at 200 %; they are cut on the 683 pixels of a 768 screen at 200 % alone.
// Captions of 10 characters always fit, of 2,000 never.
std::vector<FitCase> FitCases() {
    struct Screen {
        const char* name;
        const char* size;
        bool half;
        bool narrow;  // too narrow for two buttons of 75 characters
    };
    const Screen screens[] = {{"768", "1366x768", false, false},
                              {"1080", "1920x1080", false, false},
                              {"768At200", "683x384", true, true},
                              {"1080At200", "960x540", true, false}};
    std::vector<FitCase> cases;
    for (const Screen& screen : screens) {
        for (const int lines : {5, 30, 300}) {
            for (const int caption : {10, 75, 2000}) {
                const bool scrolls = lines == 300 || (lines == 30 && screen.half);
                const bool cut = caption == 2000 || (caption == 75 && screen.narrow);
                cases.push_back({"Notes" + std::to_string(lines) + "Captions" +
                                     std::to_string(caption) + "On" + screen.name,
                                 screen.size, lines, caption, scrolls, cut});
            }
        }
        // The report's explanation: one paragraph of some 170 lines at 420 pixels.
        cases.push_back(
            {std::string("ReportExplanationOn") + screen.name, screen.size, 0, 8, true, false});
    }
    return cases;
}

class MessageDialogFitTest : public ::testing::TestWithParam<FitCase> {};

// Everything the dialog holds shows within the screen's available area: the text whole or
// scrolling to its last line beside a scroll bar, and below it every button, whole or with its
// caption cut with "…" and whole in its help tag. The size is the dialog's own, never one Qt
// cuts down afterwards (to two thirds of the screen).
TEST_P(MessageDialogFitTest, EverythingItHoldsShowsWithinTheScreen) {
    const FitCase& c = GetParam();
    ScopedEnv screen{"MALVOREN_SCREEN", c.screen};
    const ScreenRect area = AvailableArea();
    MessageDialogSpec spec;
    if (c.noteLines > 0) {
        spec.message = "New Version 9.0.0 of this application is available for download.";
        spec.explanation = NoteLines(c.noteLines);
        spec.actionCaption = CaptionOf(c.captionLength, "Herunterladen");
        spec.alternateCaption = CaptionOf(c.captionLength, "Später");
        spec.icon = DialogIcon::Question;
    } else {
        spec.message = "An exception of class NilObjectException was not handled.";
        spec.explanation = CaptionOf(12000, "NilObjectException at Window.Paint") + "END";
        spec.actionCaption = "Quit";
        spec.cancelCaption = "Continue";
        spec.icon = DialogIcon::Stop;
    }
    MessageDialogWindow box(spec, false, nullptr);
    box.FitIntoScreen();
    box.show();
    QCoreApplication::processEvents();

    const QRect window = box.geometry();
    EXPECT_GE(window.left(), area.left);
    EXPECT_GE(window.top(), area.top);
    EXPECT_LE(window.right(), area.left + area.width - 1);
    EXPECT_LE(window.bottom(), area.top + area.height - 1);
    const QRect inside(QPoint(0, 0), window.size());
    QTextEdit& text = box.TextView();
    const QRect textRect(text.mapTo(&box, QPoint(0, 0)), text.size());
    EXPECT_TRUE(inside.contains(textRect));

    std::vector<QRect> buttons;
    for (const DialogButton which :
         {DialogButton::Alternate, DialogButton::Cancel, DialogButton::Action}) {
        QPushButton* b = box.Button(which);
        if (!b)
            continue;
        const QRect r(b->mapTo(&box, QPoint(0, 0)), b->size());
        EXPECT_TRUE(inside.contains(r)) << "a button reaches out of the window";
        EXPECT_GE(r.top(), textRect.bottom() + 1) << "a button lies over the text";
        for (const QRect& other : buttons)
            EXPECT_FALSE(r.intersects(other));
        buttons.push_back(r);
        const QString caption =
            QString::fromStdString(which == DialogButton::Action   ? spec.actionCaption
                                   : which == DialogButton::Cancel ? spec.cancelCaption
                                                                   : spec.alternateCaption);
        if (c.cut) {
            EXPECT_TRUE(b->text().endsWith(QChar(0x2026))) << b->text().size();
            EXPECT_EQ(b->toolTip(), caption);
        } else {
            EXPECT_EQ(b->text(), caption);
            // Whole: as wide as its caption needs.
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
    }

    QScrollBar* bar = text.verticalScrollBar();
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    QTextCursor last(text.document());
    last.movePosition(QTextCursor::End);
    if (c.scrolls) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    // The last line shows whole in the viewport, scrolled to the end where it scrolls.
    const QRect lastLine = text.cursorRect(last);
    EXPECT_GE(lastLine.top(), 0);
    EXPECT_LE(lastLine.bottom(), text.viewport()->height() - 1)
        << "the last line lies below the text's visible part";
    // Nothing runs under the scroll bar: the lines wrap short of it.
    EXPECT_LE(static_cast<int>(std::ceil(text.document()->size().width())),
              text.viewport()->width());
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageDialogFitTest, ::testing::ValuesIn(FitCases()),
                         [](const auto& info) { return info.param.name; });

TEST(QtDialogsTest, AStartFolderThatDoesNotExistStartsInTheHomeFolderWithNoName) {
    testsupport::TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "home");
    ScopedEnv home{"HOME", (temp.Path() / "home").string()};
    FileDialogSpec spec;
    spec.title = "Select an XML Skin file";
    spec.initialFolder = (temp.Path() / "home" / "Desktop").string();
    spec.filter = "xml";
    QString folder;
    QString typed = "unread";
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
            typed = name->text();
        dialog.reject();
    });
    EXPECT_EQ(QtDialogs().GetOpenFile(spec), std::nullopt);
    EXPECT_EQ(folder.toStdString(), (temp.Path() / "home").string());
    EXPECT_EQ(typed.toStdString(), "");

    // A folder that exists is where it starts.
    std::filesystem::create_directories(temp.Path() / "home" / "Desktop");
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        dialog.reject();
    });
    QtDialogs().GetOpenFile(spec);
    EXPECT_EQ(folder.toStdString(), spec.initialFolder);
}

// A start folder whose path is not UTF-8 (a folder named in Latin-1, "café" with é as the one
// byte 0xE9) is one Qt can neither enter nor list: the dialog starts in the nearest folder around
// it that Qt can name, never in another folder of a similar text, nor in the home folder.
TEST(QtDialogsTest, AStartFolderQtCannotNameStartsInTheNearestFolderAroundIt) {
    testsupport::TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "home");
    ScopedEnv home{"HOME", (temp.Path() / "home").string()};
    const std::filesystem::path around = temp.Path() / "skins";
    std::filesystem::create_directories(around / "caf\xE9 %41" / "inside");
    // What Qt's text of the path names: a folder the user never chose.
    std::filesystem::create_directories(around / "caf\xEF\xBF\xBD %41" / "inside");
    FileDialogSpec spec;
    spec.initialFolder = (around / "caf\xE9 %41" / "inside").string();
    QString folder;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        folder = dialog.directory().absolutePath();
        dialog.reject();
    });
    EXPECT_EQ(QtDialogs().GetOpenFile(spec), std::nullopt);
    EXPECT_EQ(folder.toStdString(), around.string());
}

TEST(QtDialogsTest, APictureChooserOffersItsTypesAndAllFiles) {
    testsupport::TempFolder temp;
    FileDialogSpec spec;
    spec.initialFolder = temp.Path().string();
    spec.filter = "bmp;jpeg;jpg;png";
    spec.filterName = "Picture Files";
    spec.offerAllFiles = true;
    QStringList filters;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        dialog.reject();
    });
    QtDialogs().GetOpenFile(spec);
    EXPECT_EQ(filters, (QStringList{"Picture Files (*.bmp *.jpeg *.jpg *.png)", "All Files (*)"}));
}

TEST(QtDialogsTest, OpenFileDialogIsQtsOwnAndReturnsTheChosenFile) {
    testsupport::TempFolder temp;
    const auto skin = temp.Path() / "skin.xml";
    std::ofstream(skin) << "<skin/>";
    FileDialogSpec spec;
    spec.title = "Open a skin";
    spec.initialFolder = temp.Path().string();
    spec.filter = "xml";
    QStringList filters;
    bool native = true;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        native = !dialog.testOption(QFileDialog::DontUseNativeDialog);
        dialog.selectFile(QString::fromStdString(skin.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(QtDialogs().GetOpenFile(spec), skin.string());
    EXPECT_EQ(filters, QStringList{"Files (*.xml)"});
    EXPECT_FALSE(native);

    AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(QtDialogs().GetOpenFile(spec), std::nullopt);
}

TEST(QtDialogsTest, YesNoBoxAnswersYesAndNo) {
    const SetDialogsBack back(std::make_unique<QtDialogs>());
    QStringList titles;
    AnswerNextDialog<MessageDialogWindow>([&titles](MessageDialogWindow& box) {
        titles << box.windowTitle();
        ClickButton(box, "No");
    });
    EXPECT_FALSE(YesNoBox("Save the changes?"));
    AnswerNextDialog<MessageDialogWindow>([&titles](MessageDialogWindow& box) {
        titles << box.windowTitle();
        ClickButton(box, "No");
    });
    EXPECT_FALSE(YesNoBox("Replace the file?", "Save"));
    // A box without a title of its own takes the tool's; one with its own keeps it.
    EXPECT_EQ(titles, (QStringList{"Malvoren Tool", "Save"}));
    AnswerNextDialog<MessageDialogWindow>(
        [](MessageDialogWindow& box) { ClickButton(box, "Yes"); });
    EXPECT_TRUE(YesNoBox("Save the changes?"));
}

// Return gives the question's default answer: "Yes" unless the question says "No", which a
// question whose "Yes" throws work away does. A run with no one to ask takes the same answer.
TEST(QtDialogsTest, ReturnGivesTheQuestionsDefaultAnswer) {
    struct Case {
        const char* name;
        DefaultAnswer answer;
        bool yes;
    };
    // clang-format off
    const Case cases[] = {
        {"YesUnlessTold",         DefaultAnswer::Yes, true},
        {"NoKeepsTheUsersWork",   DefaultAnswer::No,  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        {
            const SetDialogsBack back(std::make_unique<QtDialogs>());
            QString focused;
            AnswerNextDialog<MessageDialogWindow>([&focused](MessageDialogWindow& box) {
                if (QWidget* f = box.focusWidget())
                    focused = f->objectName();
                QTest::keyClick(&box, Qt::Key_Return);
            });
            EXPECT_EQ(YesNoBox("Close?", {}, c.answer), c.yes) << c.name;
            EXPECT_EQ(focused, c.yes ? "actionButton" : "cancelButton") << c.name;
        }
        const SetDialogsBack headless(std::make_unique<HeadlessDialogs>());
        EXPECT_EQ(YesNoBox("Close?", {}, c.answer), c.yes) << c.name;
    }
    // A default the dialog has no button for is its action.
    MessageDialogSpec plain;
    plain.defaultButton = DialogButton::Cancel;
    EXPECT_EQ(DefaultOf(plain), DialogButton::Action);
}

TEST(QtDialogsTest, FileDialogTakesCaptionsTypeNameAndItsWindow) {
    testsupport::TempFolder temp;
    QWidget owner;
    owner.show();
    FileDialogSpec spec;
    spec.title = "Select an XML Skin file";
    spec.initialFolder = temp.Path().string();
    spec.filter = "xml";
    spec.filterName = "XML Files";
    spec.actionCaption = "Open";
    spec.cancelCaption = "Annuler";
    spec.parent = &owner;
    QString title;
    QString accept;
    QString reject;
    QStringList filters;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        accept = dialog.labelText(QFileDialog::Accept);
        reject = dialog.labelText(QFileDialog::Reject);
        filters = dialog.nameFilters();
        parent = dialog.parentWidget();
        modality = WhatItBlocks(dialog);
        dialog.reject();
    });
    EXPECT_EQ(QtDialogs().GetOpenFile(spec), std::nullopt);
    EXPECT_EQ(title, "Select an XML Skin file");
    EXPECT_EQ(accept, "Open");
    EXPECT_EQ(reject, "Annuler");
    EXPECT_EQ(filters, QStringList{"XML Files (*.xml)"});
    EXPECT_EQ(parent, &owner);
    EXPECT_EQ(modality, Qt::WindowModal);
}

struct FileDialogFitCase {
    const char* name;
    const char* screen;
    bool save;
};

std::ostream& operator<<(std::ostream& os, const FileDialogFitCase& c) {
    return os << c.name;
}

// The screens of the message dialog's cases, the narrowest at 200 %.
const FileDialogFitCase kFileDialogFitCases[] = {
    {"OpenOn1366x768", "1366x768", false},
    {"SaveOn1366x768", "1366x768", true},
    {"OpenOn683x384", "683x384", false},
    {"SaveOn683x384", "683x384", true},
};

class FileDialogFitTest : public ::testing::TestWithParam<FileDialogFitCase> {};

// With every caption 2,000 wide letters long (some 24,000 pixels; Qt asked for that width), the
// file dialog's frame, its least size and everything it shows lie within the screen's available
// area; the buttons' captions are cut with "…" and whole in their help tags.
TEST_P(FileDialogFitTest, TheDialogFitsTheScreenWhateverItsCaptions) {
    const FileDialogFitCase& c = GetParam();
    ScopedEnv screen{"MALVOREN_SCREEN", c.screen};
    const ScreenRect area = AvailableArea();
    const QRect available(area.left, area.top, area.width, area.height);
    testsupport::TempFolder temp;
    const std::string caption(2000, 'W');
    QWidget owner;
    owner.show();
    FileDialogSpec spec;
    spec.title = caption;
    spec.initialFolder = temp.Path().string();
    spec.filter = "xml";
    spec.filterName = caption;
    spec.actionCaption = caption;
    spec.cancelCaption = caption;
    spec.suggestedName = c.save ? caption + ".xml" : "";
    spec.parent = &owner;
    bool answered = false;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        answered = true;
        QCoreApplication::processEvents();
        testsupport::SaveForInspection(dialog.grab().toImage(),
                                       std::string("file_dialog_long_captions_") + c.name);
        const QRect frame = dialog.frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
        EXPECT_LE(dialog.minimumWidth(), area.width);
        EXPECT_LE(dialog.minimumHeight(), area.height);
        const QRect inside(QPoint(0, 0), dialog.size());
        for (QWidget* child : dialog.findChildren<QWidget*>()) {
            if (!child->isVisible() || child->isWindow())
                continue;
            const QRect r(child->mapTo(&dialog, QPoint(0, 0)), child->size());
            EXPECT_TRUE(inside.contains(r))
                << child->metaObject()->className() << " " << r.width() << " x " << r.height();
        }
        int cut = 0;
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->toolTip() != QString::fromStdString(caption))
                continue;
            ++cut;
            EXPECT_TRUE(b->text().endsWith(QChar(0x2026))) << b->text().size();
            EXPECT_TRUE(b->text().startsWith(QStringLiteral("WW")));
            // Wide enough to show its cut caption, "…" included.
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
        // The accept and the reject button.
        EXPECT_EQ(cut, 2);
        // The list of types shows its type cut with "…" (painted so by the grab above), whole
        // in its help tag; the list's own text, which the dialog filters by, stays whole.
        const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        const QString type = QString::fromStdString(caption + " (*.xml)");
        EXPECT_EQ(types->currentText(), type);
        EXPECT_EQ(types->toolTip(), type);
        dialog.reject();
    });
    const std::optional<std::string> chosen =
        c.save ? QtDialogs().GetSaveFile(spec) : QtDialogs().GetOpenFile(spec);
    EXPECT_TRUE(answered);
    EXPECT_EQ(chosen, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Screens, FileDialogFitTest, ::testing::ValuesIn(kFileDialogFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtDialogsTest, SaveFileDialogOffersTheSuggestedName) {
    testsupport::TempFolder temp;
    FileDialogSpec spec;
    spec.initialFolder = temp.Path().string();
    spec.suggestedName = "resized.xml";
    QString offered;
    AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
        offered = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen = QtDialogs().GetSaveFile(spec);
    EXPECT_EQ(offered, "resized.xml");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QFileInfo(QString::fromStdString(*chosen)).fileName(), "resized.xml");
}

// Keys typed on behind the Return that accepts a file dialog (they queue behind a busy program,
// and come in the same batch of events) reach its name field after it is accepted: the file
// chosen is still the one it held as it was accepted, for opening and for saving alike.
TEST(QtDialogsTest, TheFileChosenIsTheOneTheDialogHeldAsItWasAccepted) {
    testsupport::TempFolder temp;
    std::ofstream(temp.Path() / "tidewater.xml") << "<skin/>";
    // clang-format off
    const struct {
        const char* name;
        bool save;
        const char* typed;
        const char* after;
    } kCases[] = {
        {"Open", false, "tidewater.xml", "Ab1"},
        {"Save", true,  "q0.xml",        "Cd2"},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FileDialogSpec spec;
        spec.title = c.name;
        spec.initialFolder = temp.Path().string();
        spec.filter = "xml";
        bool typedIn = false;
        AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(name, Qt::Key_Return);
            QTest::keyClicks(name, QString::fromLatin1(c.after));
            typedIn = name->text() == QString::fromLatin1(c.typed) + QString::fromLatin1(c.after);
        });
        const auto chosen = c.save ? QtDialogs().GetSaveFile(spec) : QtDialogs().GetOpenFile(spec);
        EXPECT_TRUE(typedIn) << "the keys after the Return never reached the name field";
        EXPECT_EQ(chosen, (temp.Path() / c.typed).string());
    }
}

namespace {

enum class ReplaceAnswer { None, Yes, No, Escape, CloseBox, MinimisedThenYes };

// The box the save dialog asks with, as it showed, and what was seen of it as it waited.
struct ReplaceBoxSeen {
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowType type = Qt::Widget;
    bool noIsDefault = false;
    bool blocksTheDialog = false;
    bool modalWithinTheDialog = false;
    bool underQtsModality = true;
    bool waitedOnAfterMinimise = false;
};

QMessageBox* ShownMessageBox() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(top);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

}  // namespace

// The save dialog asks whether to replace a file that exists with a box of its own, in Qt's
// words and with Qt's buttons ("No" the default), run by RunBox, modal within the dialog: a
// minimise of the box is no answer. "Yes" chooses the file; "No", Escape or its close box leave
// the dialog waiting with its name as typed. A new name is chosen at once, and a folder's name
// opens the folder, as Qt's own dialog has it; whether boxes block by themselves or not.
TEST(QtDialogsTest, TheSaveDialogAsksItselfWhetherToReplaceAFile) {
    testsupport::TempFolder temp;
    temp.Write("tidewater.xml", "<skin/>");
    std::filesystem::create_directory(temp / "older");
    // clang-format off
    const struct {
        const char* name;
        const char* typed;
        ReplaceAnswer answer;
        const char* chosen;  // nullptr: nothing chosen, the dialog stays (and is cancelled)
    } kCases[] = {
        {"YesChoosesTheFile",            "tidewater.xml", ReplaceAnswer::Yes,              "tidewater.xml"},
        {"NoLeavesTheDialogWaiting",     "tidewater.xml", ReplaceAnswer::No,               nullptr},
        {"EscapeIsNo",                   "tidewater.xml", ReplaceAnswer::Escape,           nullptr},
        {"TheCloseBoxIsNo",              "tidewater.xml", ReplaceAnswer::CloseBox,         nullptr},
        {"AMinimiseIsNoAnswer",          "tidewater.xml", ReplaceAnswer::MinimisedThenYes, "tidewater.xml"},
        {"ANewNameIsChosenWithoutABox",  "fresh.xml",     ReplaceAnswer::None,             "fresh.xml"},
        {"AFoldersNameOpensTheFolder",   "older",         ReplaceAnswer::None,             nullptr},
    };
    // clang-format on
    for (const bool own : {false, true}) {
        std::optional<ScopedDesktop> desktop;
        if (own)
            desktop.emplace(OwnBlockDesktop());
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (own ? ", blocking by itself" : ", under Qt"));
            FileDialogSpec spec;
            spec.title = "Select a FileName for the XML output";
            spec.initialFolder = temp.Path().string();
            spec.filter = "xml";
            ReplaceBoxSeen seen;
            bool openAfter = false;
            QString nameAfter;
            QString folderAfter;
            const auto answer = [&](QMessageBox& box, QFileDialog& dialog) {
                seen.shown = true;
                seen.text = box.text();
                seen.title = box.windowTitle();
                seen.icon = box.icon();
                seen.buttons = box.standardButtons();
                seen.type = box.windowType();
                seen.noIsDefault = box.defaultButton() == box.button(QMessageBox::No);
                seen.blocksTheDialog = KeptByOurBlock(dialog);
                seen.modalWithinTheDialog = WhatItBlocks(box) == Qt::WindowModal;
                // Under Qt's modality the box would be exec's, which BringBack must leave on
                // the screen.
                seen.underQtsModality = box.testAttribute(Qt::WA_ShowModal);
                switch (c.answer) {
                    case ReplaceAnswer::None:
                        box.reject();
                        break;
                    case ReplaceAnswer::Yes:
                        box.button(QMessageBox::Yes)->click();
                        break;
                    case ReplaceAnswer::No:
                        box.button(QMessageBox::No)->click();
                        break;
                    case ReplaceAnswer::Escape:
                        QTest::keyClick(&box, Qt::Key_Escape);
                        break;
                    case ReplaceAnswer::CloseBox:
                        box.windowHandle()->close();
                        break;
                    case ReplaceAnswer::MinimisedThenYes:
                        box.setWindowState(Qt::WindowMinimized);
                        // The loop's next turn: a wait that the minimise ended has returned.
                        QTimer::singleShot(0, &box, [&seen, &box] {
                            seen.waitedOnAfterMinimise = box.isVisible();
                            box.setWindowState(Qt::WindowNoState);
                            box.button(QMessageBox::Yes)->click();
                        });
                        break;
                }
            };
            AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
                auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromLatin1(c.typed));
                // The box waits within the Return's press: answered from the loop it runs.
                QTimer::singleShot(0, &dialog, [&] {
                    if (QMessageBox* box = ShownMessageBox())
                        answer(*box, dialog);
                });
                QTest::keyClick(name, Qt::Key_Return);
                openAfter = dialog.isVisible();
                nameAfter = name->text();
                folderAfter = QFileInfo(dialog.directory().absolutePath()).fileName();
                if (openAfter)
                    dialog.reject();
            });
            const auto chosen = QtDialogs().GetSaveFile(spec);
            if (c.answer == ReplaceAnswer::None) {
                EXPECT_FALSE(seen.shown);
            } else {
                ASSERT_TRUE(seen.shown);
                EXPECT_EQ(seen.text, "tidewater.xml already exists.\nDo you want to replace it?");
                EXPECT_EQ(seen.title, "Select a FileName for the XML output");
                EXPECT_EQ(seen.icon, QMessageBox::Warning);
                EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
                // Not a sheet, which Wayland's windows show without a title bar.
                EXPECT_EQ(seen.type, Qt::Dialog);
                EXPECT_TRUE(seen.noIsDefault);
                EXPECT_TRUE(seen.blocksTheDialog);
                EXPECT_TRUE(seen.modalWithinTheDialog);
                EXPECT_FALSE(seen.underQtsModality);
            }
            if (c.answer == ReplaceAnswer::MinimisedThenYes) {
                EXPECT_TRUE(seen.waitedOnAfterMinimise);
            }
            if (c.chosen) {
                EXPECT_FALSE(openAfter);
                EXPECT_EQ(chosen, (temp / c.chosen).string());
            } else {
                EXPECT_TRUE(openAfter);
                EXPECT_EQ(chosen, std::nullopt);
            }
            if (c.answer != ReplaceAnswer::None && !c.chosen) {
                EXPECT_EQ(nameAfter, QString::fromLatin1(c.typed));
            }
            if (std::string(c.typed) == "older") {
                EXPECT_EQ(folderAfter, "older");
            }
        }
    }
}

// The path of a file typed whole in the name field, letter by letter, brings up the name
// field's completion list, and Qt's dialog selects in its list each folder the path names on the
// way: Return still chooses the file typed, opening and saving alike (Qt's dialog took a folder
// selected on the way, entered it, and chose nothing).
TEST(QtDialogsTest, ReturnOverTheCompletionListChoosesTheFileTyped) {
    testsupport::TempFolder temp;
    temp.Write("tidewater.xml", "<skin/>");
    temp.Write("tidewater-night.xml", "<skin/>");
    // clang-format off
    const struct {
        const char* name;
        bool save;
        const char* typed;
    } kCases[] = {
        {"Open", false, "tidewater.xml"},
        {"Save", true,  "tidewater.x"},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FileDialogSpec spec;
        spec.title = c.name;
        spec.initialFolder = temp.Path().string();
        spec.filter = "xml";
        const QString path = QString::fromStdString((temp / c.typed).string());
        bool listShown = false;
        QString afterReturn;
        AnswerNextDialog<QFileDialog>([&](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            dialog.activateWindow();
            name->setFocus();
            name->clear();
            QTest::keyClicks(name, path);
            QAbstractItemView* list = name->completer() ? name->completer()->popup() : nullptr;
            listShown = list && QTest::qWaitFor([list] { return list->isVisible(); },
                                                testsupport::kBusyMachineWaitMs);
            // Through the window that has the keys (the list's, while it is up), as the display
            // delivers them.
            QWidget* keys = QApplication::activePopupWidget();
            QTest::keyClick((keys ? keys : &dialog)->windowHandle(), Qt::Key_Return);
            afterReturn = name->text();
            if (dialog.isVisible())
                dialog.reject();
        });
        const auto chosen = c.save ? QtDialogs().GetSaveFile(spec) : QtDialogs().GetOpenFile(spec);
        EXPECT_TRUE(listShown) << "the completion list never showed";
        EXPECT_EQ(chosen, (temp / c.typed).string())
            << "the name field held \"" << afterReturn.toStdString() << "\"";
    }
}

TEST(QtDialogsTest, ColorChooserStartsAtTheGivenColourAndReturnsTheChosenOne) {
    QColor initial;
    QString title;
    AnswerNextDialog<QColorDialog>([&](QColorDialog& dialog) {
        initial = dialog.currentColor();
        title = dialog.windowTitle();
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog.accept();
    });
    const auto chosen = QtDialogs().SelectColor("Select a Color", RGB(0x33, 0x35, 0x38), nullptr);
    EXPECT_EQ(initial, QColor(0x33, 0x35, 0x38));
    EXPECT_EQ(title, "Select a Color");
    EXPECT_EQ(chosen, RGB(0x12, 0x34, 0x56));
    AnswerNextDialog<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(QtDialogs().SelectColor("Select a Color", RGB(0, 0, 0), nullptr), std::nullopt);
}

namespace {

// Every kind of box the provider shows, each run once; what each answered.
struct Answers {
    bool boxReturned = false;
    DialogButton question = DialogButton::Action;
    std::optional<std::string> file = "none yet";
    std::optional<Color> color = RGB(1, 2, 3);
};

enum class BoxKind { MessageBox, Question, OpenFile, SaveFile, Colour };

void ShowBox(BoxKind kind, Answers& answers) {
    MessageDialogSpec question;
    question.message = "Overwrite the earlier skin?";
    question.actionCaption = "Yes";
    question.alternateCaption = "Later";
    question.cancelCaption = "No";
    switch (kind) {
        case BoxKind::MessageBox:
            QtDialogs().MsgBox("Press F8 on keyboard to change language.");
            answers.boxReturned = true;
            break;
        case BoxKind::Question:
            answers.question = QtDialogs().ShowMessageDialog(question);
            break;
        case BoxKind::OpenFile:
            answers.file = QtDialogs().GetOpenFile(FileDialogSpec{});
            break;
        case BoxKind::SaveFile:
            answers.file = QtDialogs().GetSaveFile(FileDialogSpec{});
            break;
        case BoxKind::Colour:
            answers.color = QtDialogs().SelectColor("Select a Color", RGB(0, 0, 0), nullptr);
            break;
    }
}

struct StopCase {
    const char* name;
    BoxKind kind;
};

// clang-format off
const StopCase kStopCases[] = {
    {"MessageBox", BoxKind::MessageBox},
    {"Question",   BoxKind::Question},
    {"OpenFile",   BoxKind::OpenFile},
    {"SaveFile",   BoxKind::SaveFile},
    {"Colour",     BoxKind::Colour},
};
// clang-format on

void ExpectClosedWithoutAnswer(const StopCase& c, const Answers& answers) {
    switch (c.kind) {
        case BoxKind::MessageBox:
            EXPECT_TRUE(answers.boxReturned);
            break;
        case BoxKind::Question:
            EXPECT_EQ(answers.question, DialogButton::Cancel);  // its "No", as Escape gives
            break;
        case BoxKind::OpenFile:
        case BoxKind::SaveFile:
            EXPECT_EQ(answers.file, std::nullopt);
            break;
        case BoxKind::Colour:
            EXPECT_EQ(answers.color, std::nullopt);
            break;
    }
}

class StopOverDialogTest : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override { ClearStopSignal(); }
    void TearDown() override { ClearStopSignal(); }
};

}  // namespace

// A stop signal's quit answers the box that waits as its close box would, whatever its kind.
TEST_P(StopOverDialogTest, EndAllAnswersTheWaitingBoxAsItsCloseBox) {
    const StopCase& c = GetParam();
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        shown = QApplication::activeModalWidget() != nullptr;
        QtDialogs().EndAll();
    });
    Answers answers;
    ShowBox(c.kind, answers);
    EXPECT_TRUE(shown);
    ExpectClosedWithoutAnswer(c, answers);
}

// Once a stop signal came, no box waits for anyone: each answers at once, without a window,
// and a box's text goes to standard error.
TEST_P(StopOverDialogTest, AfterASignalNoBoxIsShown) {
    const StopCase& c = GetParam();
    NoteStopSignal(SIGTERM);
    // A box shown in spite of the signal is closed by this guard, and counted.
    int shown = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++shown;
            box->reject();
        }
    });
    guard.start(0);
    std::ostringstream err;
    std::streambuf* const before = std::cerr.rdbuf(err.rdbuf());
    Answers answers;
    ShowBox(c.kind, answers);
    std::cerr.rdbuf(before);
    EXPECT_EQ(shown, 0);
    ExpectClosedWithoutAnswer(c, answers);
    if (c.kind == BoxKind::MessageBox) {
        EXPECT_EQ(err.str(), "Press F8 on keyboard to change language.\n");
    }
    if (c.kind == BoxKind::Question) {
        EXPECT_EQ(err.str(), "Overwrite the earlier skin?\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StopOverDialogTest, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The box that is up, whatever its kind; nullptr when none is.
QDialog* ShownBox() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(top);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// How a close of the job's window reaches it over a box of the job. Under Qt's modality (X),
// Qt drops it and the native filter hands it to CloseOverABox; with boxes that block by
// themselves (Wayland, where nothing of ours comes before Qt's drop), the close goes to the
// window's handle as a platform's close goes on from Qt's handling of it, and reaches the
// window's closeEvent.
enum class Route { QtModality, OwnBlock };

struct CloseCase {
    StopCase box;
    Route route;
};

class CloseOverBoxTest : public ::testing::TestWithParam<CloseCase> {
protected:
    void SetUp() override {
        ClearStopSignal();
        ClearKill();
        if (GetParam().route == Route::OwnBlock)
            m_desktop.emplace(OwnBlockDesktop());
    }
    void TearDown() override {
        m_desktop.reset();
        ClearKill();
        ClearStopSignal();
    }

private:
    std::optional<ScopedDesktop> m_desktop;
};

std::vector<CloseCase> CloseCases() {
    std::vector<CloseCase> cases;
    for (Route route : {Route::QtModality, Route::OwnBlock}) {
        for (const StopCase& box : kStopCases)
            cases.push_back({box, route});
    }
    return cases;
}

}  // namespace

// The close box of the job's window pressed over a box of the job: the box is answered as its
// close box would answer it, a box the job shows before its next step answers at once, the job
// ends at that step, and the window closes after it. The boxes answered unseen say nothing: a
// close is the user's own way out, no failure of the job.
TEST_P(CloseOverBoxTest, ACloseOverTheJobsBoxEndsTheJobAtItsNextStep) {
    const CloseCase& c = GetParam();
    const SetDialogsBack qt(std::make_unique<QtDialogs>());
    QPointer<Window> window = new Window;
    window->Build();
    window->SetOwnsJob(true);
    window->Show();
    const auto close = [&c, window] {
        if (c.route == Route::OwnBlock)
            window->windowHandle()->close();
        else
            window->CloseOverABox();
    };
    // Without a job nothing happens, as Qt has it (a box that blocks by itself: below).
    if (c.route == Route::QtModality) {
        close();
        EXPECT_FALSE(window->IsClosed());
        EXPECT_FALSE(KillRequested());
    }
    bool shown = false;
    bool blocksItself = false;
    bool leftOpen = false;
    {
        const JobRunningScope job;
        const StoppableSpan span;
        QTimer::singleShot(0, [&, window] {
            QDialog* box = ShownBox();
            shown = box != nullptr;
            blocksItself = box && KeptByOurBlock(*window) && !KeptByOurBlock(*box) &&
                           QGuiApplication::modalWindow() == nullptr;
            close();
            // A close that did not reach the box would leave it waiting for good.
            QTimer::singleShot(0, [&leftOpen] {
                if (QDialog* open = ShownBox()) {
                    leftOpen = true;
                    open->reject();
                }
            });
        });
        Answers answers;
        ShowBox(c.box.kind, answers);
        EXPECT_TRUE(shown);
        EXPECT_EQ(blocksItself, c.route == Route::OwnBlock);
        EXPECT_FALSE(leftOpen);
        ExpectClosedWithoutAnswer(c.box, answers);
        EXPECT_TRUE(KillRequested());
        std::ostringstream err;
        std::streambuf* const before = std::cerr.rdbuf(err.rdbuf());
        Answers next;
        ShowBox(c.box.kind, next);
        std::cerr.rdbuf(before);
        ExpectClosedWithoutAnswer(c.box, next);
        // A close is no failure of the job: the box answered unseen says nothing anywhere.
        EXPECT_EQ(err.str(), "");
        EXPECT_FALSE(window->IsClosed());  // not under the job's feet
        EXPECT_THROW(Yield(), ThreadEndException);
    }
    ClearKill();
    QCoreApplication::processEvents();  // the close posted for the job's end
    EXPECT_TRUE(!window || window->IsClosed());
}

INSTANTIATE_TEST_SUITE_P(KindsAndRoutes, CloseOverBoxTest, ::testing::ValuesIn(CloseCases()),
                         [](const auto& info) {
                             return std::string(info.param.box.name) +
                                    (info.param.route == Route::OwnBlock ? "BlockingItself"
                                                                         : "UnderQtModality");
                         });

namespace {

// Boxes that block their windows by themselves, as on Wayland.
class OwnBoxBlockTest : public ::testing::Test {
protected:
    void SetUp() override { m_desktop.emplace(OwnBlockDesktop()); }
    void TearDown() override { m_desktop.reset(); }

    std::optional<ScopedDesktop> m_desktop;
};

}  // namespace

// While a box blocks its window by itself, the window takes no press, key or wheel, as under
// Qt's modality, and a close with no job under the box changes nothing; the box itself answers
// Escape with its "no" and Return with its default. Once the box has gone, the window takes the
// same press again.
TEST_F(OwnBoxBlockTest, TheBlockedWindowTakesNoInputAndTheBoxItsKeys) {
    const SetDialogsBack qt(std::make_unique<QtDialogs>());
    QPointer<Window> window = new Window;
    window->Build();
    window->Show();
    auto* button = new QPushButton(QStringLiteral("Press"), window);
    button->setGeometry(10, 10, 100, 30);
    button->show();
    button->setFocus();
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, [&presses] { ++presses; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPoint onButton = button->mapTo(window, QPoint(50, 15));

    MessageDialogSpec question;
    question.message = "Overwrite the earlier skin?";
    question.actionCaption = "Yes";
    question.cancelCaption = "No";
    // clang-format off
    const struct {
        const char* name;
        Qt::Key key;
        DialogButton answer;
    } kKeys[] = {
        {"EscapeGivesItsNo",      Qt::Key_Escape, DialogButton::Cancel},
        {"ReturnGivesItsDefault", Qt::Key_Return, DialogButton::Action},
    };
    // clang-format on
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.name);
        bool stillUp = false;
        QTimer::singleShot(0, [&, window] {
            QWindow* handle = window->windowHandle();
            QTest::mouseClick(handle, Qt::LeftButton, {}, onButton);
            QTest::keyClick(handle, Qt::Key_Space);
            QTest::keyClick(handle, Qt::Key_Return);
            handle->close();  // no job: as Qt has it, nothing happens
            QDialog* box = ShownBox();
            stillUp = box != nullptr;
            if (box)
                QTest::keyClick(box->windowHandle(), k.key);
        });
        const DialogButton answer = QtDialogs().ShowMessageDialog(question);
        EXPECT_TRUE(stillUp);
        EXPECT_EQ(answer, k.answer);
        EXPECT_EQ(presses, 0);
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->IsClosed());
    }
    EXPECT_FALSE(KeptByOurBlock(*window));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(presses, 1);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    EXPECT_EQ(presses, 2);
    window->Close();
}

TEST(QtDialogsTest, FilterTextsBecomeQtNameFilters) {
    EXPECT_EQ(QtNameFilter("bmp;jpg;png"), "Files (*.bmp *.jpg *.png)");
    EXPECT_EQ(QtNameFilter(".bmp;.jpeg"), "Files (*.bmp *.jpeg)");
    EXPECT_EQ(QtNameFilter(""), "");
    EXPECT_EQ(QtNameFilter("bmp;jpeg;jpg;png", "Picture Files"),
              "Picture Files (*.bmp *.jpeg *.jpg *.png)");
}

TEST(WindowModeTest, SetUpGivesTheApplicationFontAndKeepsAHeadlessRunHeadless) {
    const QFont before = QApplication::font();
    SetUpWindowMode();
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), 12);
    // Under the offscreen platform no one can answer Qt's dialogs.
    EXPECT_EQ(dynamic_cast<QtDialogs*>(&CurrentDialogs()), nullptr);
    SetYieldHook({});
    QApplication::setFont(before);
}

namespace {

// The main window's stand-in: what closes it (a quit of Qt's closes every window it counts).
class HeldBackMain : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->ignore();  // as the program's windows do: their own protocol decides
    }
};

}  // namespace

// In window mode the loop ends by the program's quit alone. The first start's boxes are answered
// while the main window's showing is held back: each answer leaves no window that Qt counts on
// the screen, and a loop locker let go of leaves none held, where Qt on its own posts a quit
// (QGuiApplication::quitOnLastWindowClosed, QCoreApplication::isQuitLockEnabled) that would end
// the loop, or, once the main window is shown, close it as its close box does. The loop runs on
// through all of it until the program quits it.
TEST(WindowModeTest, AnsweringBoxesBeforeTheMainWindowShowsNeverEndsTheLoop) {
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    const bool quitLock = QCoreApplication::isQuitLockEnabled();
    testsupport::TempFolder temp;
    ScopedEnv config{"XDG_CONFIG_HOME", (temp.Path() / "cfg").string()};
    SetUpWindowMode();
    HeldBackMain main;
    std::vector<std::string> steps;
    QObject context;  // the timers below go with it
    // A quit Qt posted is served at the loop's next turns: the main window shows well after.
    const auto showMainLater = [&] {
        QTimer::singleShot(100, &context, [&] {
            main.show();
            steps.push_back("main shown");
            QTimer::singleShot(100, &context, [&] {
                steps.push_back("quit by the program");
                QCoreApplication::exit(42);
            });
        });
    };
    QTimer::singleShot(0, &context, [&] {
        AnswerNextDialog<MessageDialogWindow>(
            [](MessageDialogWindow& box) { ClickButton(box, "OK"); });
        QtDialogs().MsgBox("Press F8 on keyboard to change language.");
        steps.push_back("first-start box answered");
        AnswerNextDialog<MessageDialogWindow>([](MessageDialogWindow& box) { box.reject(); });
        MessageDialogSpec notice;
        notice.message = "Thank you for downloading the Malvoren Tool.";
        QtDialogs().ShowMessageDialog(notice);
        steps.push_back("notice answered");
        { const QEventLoopLocker locker; }
        steps.push_back("locker let go");
        showMainLater();
    });
    QTimer::singleShot(testsupport::kBusyMachineWait, &context, [] { QCoreApplication::exit(98); });
    const int status = QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    QCoreApplication::setQuitLockEnabled(quitLock);
    SetYieldHook({});
    EXPECT_EQ(status, 42);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"first-start box answered", "notice answered",
                                        "locker let go", "main shown", "quit by the program"}));
    EXPECT_EQ(main.closes, 0);
}

// Qt's file dialog remembers its folders in "QtProject.conf" of the user's settings: window
// mode keeps that file in the tool's own folder, beside nothing else of the user's.
TEST(WindowModeTest, TheFileDialogsHistoryStaysInTheToolsOwnFolder) {
    testsupport::TempFolder temp;
    ScopedEnv config{"XDG_CONFIG_HOME", (temp.Path() / "cfg").string()};
    SetUpWindowMode();
    FileDialogSpec spec;
    spec.initialFolder = temp.Path().string();
    AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    QtDialogs().GetOpenFile(spec);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path() / "cfg"))
        written.push_back(std::filesystem::relative(entry.path(), temp.Path() / "cfg").string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Malvoren Tool", "Malvoren Tool/QtProject.conf"}));
    SetYieldHook({});
}

TEST(DoEventsTest, UnderTheManualDriverServesPendingEventsOnceWithoutMovingTime) {
    ScopedManualTimers timers;
    int served = 0;
    QTimer::singleShot(0, [&] { ++served; });
    const std::int64_t before = timers->NowMs();
    DoEvents(100);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(timers->NowMs(), before);  // only tests move the manual clock
    EXPECT_EQ(timers->ScheduledCount(), 0u);
}

// A message dialog stands over the window whose work asks, never over the window that happens
// to be active: that one may close, and delete its children, while the dialog waits.
TEST(QtDialogsTest, MessageDialogBelongsToItsOwnerNotToTheActiveWindow) {
    QWidget owner;
    owner.show();
    QWidget active;
    active.show();
    active.activateWindow();
    QApplication::setActiveWindow(&active);
    MessageDialogSpec spec;
    spec.message = "A newer version is available.";
    spec.owner = &owner;
    QWidget* parent = nullptr;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        parent = box.parentWidget();
        ClickButton(box, "OK");
    });
    EXPECT_EQ(QtDialogs().ShowMessageDialog(spec), DialogButton::Action);
    EXPECT_EQ(parent, &owner);

    // No owner and no main window: a dialog of its own, not the active window's.
    spec.owner = nullptr;
    parent = &owner;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        parent = box.parentWidget();
        ClickButton(box, "OK");
    });
    QtDialogs().ShowMessageDialog(spec);
    EXPECT_EQ(parent, nullptr);
}

namespace {

enum class Chooser { OpenFile, SaveFile, Colour };
// The window that goes while the chooser waits: the one active when it opened, or its owner.
enum class Goes { ActiveWindow, Owner };

struct ChooserOwnerCase {
    const char* name;
    Chooser chooser;
    bool owned;  // opened for a window, else for none (no main window in these tests)
    Goes goes;
};

const ChooserOwnerCase kChooserOwnerCases[] = {
    // clang-format off
    {"OpenFileStaysWhenTheActiveWindowGoes",          Chooser::OpenFile, true,  Goes::ActiveWindow},
    {"SaveFileStaysWhenTheActiveWindowGoes",          Chooser::SaveFile, true,  Goes::ActiveWindow},
    {"ColourStaysWhenTheActiveWindowGoes",            Chooser::Colour,   true,  Goes::ActiveWindow},
    {"UnownedOpenFileStaysWhenTheActiveWindowGoes",   Chooser::OpenFile, false, Goes::ActiveWindow},
    {"UnownedColourStaysWhenTheActiveWindowGoes",     Chooser::Colour,   false, Goes::ActiveWindow},
    {"OpenFileGoesWithItsOwnerAsCancelled",           Chooser::OpenFile, true,  Goes::Owner},
    {"SaveFileGoesWithItsOwnerAsCancelled",           Chooser::SaveFile, true,  Goes::Owner},
    {"ColourGoesWithItsOwnerAsCancelled",             Chooser::Colour,   true,  Goes::Owner},
    // clang-format on
};

class ChooserOwnerTest : public ::testing::TestWithParam<ChooserOwnerCase> {};

}  // namespace

// A file dialog or colour chooser opened for one window while another is active belongs to the
// first: the active window may close, and delete its children, while the chooser waits. When
// its own window goes, the chooser goes with it and answers as cancelled, freed once.
TEST_P(ChooserOwnerTest, AChooserBelongsToTheWindowItWasOpenedFor) {
    const ChooserOwnerCase& c = GetParam();
    testsupport::TempFolder temp;
    auto* owner = new QWidget;
    owner->show();
    auto* active = new QWidget;
    active->show();
    active->activateWindow();
    QApplication::setActiveWindow(active);
    QWidget* const activeAtOpen = active;
    QWidget* const ownerAtOpen = owner;

    QWidget* parent = activeAtOpen;
    Qt::WindowModality modality = Qt::NonModal;
    bool stayed = false;
    bool visibleAfter = false;
    QTimer::singleShot(0, [&] {
        QDialog* dialog = ShownBox();
        ASSERT_NE(dialog, nullptr) << "no chooser is showing";
        parent = dialog->parentWidget();
        modality = WhatItBlocks(*dialog);
        const QPointer<QDialog> alive(dialog);
        if (c.goes == Goes::ActiveWindow) {
            delete active;
            active = nullptr;
        } else {
            delete owner;
            owner = nullptr;
        }
        QApplication::processEvents();
        stayed = alive != nullptr;
        visibleAfter = alive && alive->isVisible();
        if (alive)
            alive->reject();
    });

    FileDialogSpec spec;
    spec.initialFolder = temp.Path().string();
    spec.parent = c.owned ? owner : nullptr;
    QWidget* const colourOwner = c.owned ? owner : nullptr;
    bool answered = false;
    switch (c.chooser) {
        case Chooser::OpenFile:
            answered = QtDialogs().GetOpenFile(spec).has_value();
            break;
        case Chooser::SaveFile:
            answered = QtDialogs().GetSaveFile(spec).has_value();
            break;
        case Chooser::Colour:
            answered =
                QtDialogs().SelectColor("Select a Color", RGB(0, 0, 0), colourOwner).has_value();
            break;
    }
    EXPECT_FALSE(answered) << "cancelled, either way";
    EXPECT_EQ(parent, c.owned ? ownerAtOpen : nullptr) << "never the active window's";
    EXPECT_EQ(modality, c.owned ? Qt::WindowModal : Qt::ApplicationModal);
    if (c.goes == Goes::ActiveWindow) {
        EXPECT_TRUE(stayed) << "the chooser went with the window that was active";
        EXPECT_TRUE(visibleAfter);
    } else {
        EXPECT_FALSE(stayed) << "the chooser outlived its own window";
    }
    delete owner;
    delete active;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooserOwnerTest, ::testing::ValuesIn(kChooserOwnerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The owner goes while its dialog waits (the program quits): the dialog goes with it, and the
// wait ends as the close box would end it, with nothing freed twice.
TEST(QtDialogsTest, ADialogWhoseOwnerGoesWhileItWaitsAnswersAsItsCloseBox) {
    auto* owner = new QWidget;
    owner->show();
    MessageDialogSpec spec;
    spec.message = "Download the new version?";
    spec.actionCaption = "Download";
    spec.alternateCaption = "Later";
    spec.owner = owner;
    AnswerNextDialog<MessageDialogWindow>([owner](MessageDialogWindow&) { delete owner; });
    EXPECT_EQ(QtDialogs().ShowMessageDialog(spec), DialogButton::Alternate);

    auto* boxOwner = new QWidget;
    boxOwner->show();
    AnswerNextDialog<MessageDialogWindow>([boxOwner](MessageDialogWindow&) { delete boxOwner; });
    QtDialogs().MsgBoxFor(boxOwner, "Unable to open the graphics file.");
}

// The start-up offer comes unasked, maybe while the user types in the window: it takes no key
// meant for the window (they go on to the control that had the focus), and Return presses none
// of its buttons until the user turns to it with a click.
TEST(QtDialogsTest, AnOfferThatDoesNotTakeTheKeyboardPassesKeysOnUntilClickedInto) {
    QWidget owner;
    auto* width = new QLineEdit(&owner);
    owner.show();
    width->setFocus();
    MessageDialogSpec spec;
    spec.message = "NewVersion 3.10.0 of this application is available for download.";
    spec.actionCaption = "Download";
    spec.alternateCaption = "Later";
    spec.owner = &owner;
    spec.takesKeyboard = false;
    std::optional<DialogButton> answer;
    QtDialogs().OpenMessageDialog(spec, [&](DialogButton pressed) { answer = pressed; });
    auto* dialog = owner.findChild<MessageDialogWindow*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_ShowWithoutActivating));
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
    }

    // Keys that reach the dialog all the same (a desktop that focuses every new window), on
    // the dialog and on its focused button alike.
    QTest::keyClicks(dialog, "19");
    QTest::keyClicks(dialog->Button(DialogButton::Alternate), "20");
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog->Button(DialogButton::Action), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(width->text(), "1920 ");
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(dialog->isVisible());

    // Clicked into, it is an ordinary dialog: Return presses "Download".
    QTest::mouseClick(dialog->TextView().viewport(), Qt::LeftButton);
    EXPECT_TRUE(dialog->TurnedTo());
    EXPECT_TRUE(dialog->Button(DialogButton::Action)->isDefault());
    QTest::keyClick(dialog, Qt::Key_Return);
    for (int i = 0; i < 3 && !answer; ++i)
        QApplication::processEvents();
    EXPECT_EQ(answer, DialogButton::Action);
}

// The start-up offer given the keyboard through the desktop (a switch of windows, a click on its
// title bar), with no click inside it: it answers its keys with the focus it is shown with,
// Escape "Later" and Return its default "Download"; over another window that had the keyboard
// (the start-up notice) as over the owner.
TEST(QtDialogsTest, AnOfferGivenTheKeyboardAnswersEscapeAndReturn) {
    struct Case {
        const char* name;
        bool overAnotherWindow;
        Qt::Key key;
        DialogButton answer;
    };
    const Case cases[] = {
        {"EscapeIsLater", false, Qt::Key_Escape, DialogButton::Alternate},
        {"ReturnIsDownload", false, Qt::Key_Return, DialogButton::Action},
        {"EscapeOverTheNoticeIsLater", true, Qt::Key_Escape, DialogButton::Alternate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        auto* width = new QLineEdit(&owner);
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        width->setFocus();
        QWidget notice;
        if (c.overAnotherWindow) {
            notice.setGeometry(40, 40, 367, 200);
            notice.show();
            notice.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&notice));
        }
        MessageDialogSpec spec;
        spec.message = "New Version 3.10.0 of this application is available for download.";
        spec.explanation = NoteLines(200);
        spec.actionCaption = "Download";
        spec.alternateCaption = "Later";
        spec.owner = &owner;
        spec.takesKeyboard = false;
        std::optional<DialogButton> answer;
        QtDialogs().OpenMessageDialog(spec, [&](DialogButton pressed) { answer = pressed; });
        const QPointer<MessageDialogWindow> dialog = owner.findChild<MessageDialogWindow*>();
        ASSERT_NE(dialog, nullptr);
        // The keyboard that the offscreen platform hands every window it shows is no turn.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_FALSE(dialog->TurnedTo());
        // Which window has the keyboard is the focus window: Qt calls an owner whose dialog has
        // it active as well.
        const auto keyboardIn = [](QWidget& w) {
            return testsupport::WaitUntil(
                [&w] { return QGuiApplication::focusWindow() == w.windowHandle(); });
        };
        QWidget& before = c.overAnotherWindow ? notice : owner;
        before.activateWindow();
        ASSERT_TRUE(keyboardIn(before));
        EXPECT_FALSE(dialog->TurnedTo());
        dialog->activateWindow();
        ASSERT_TRUE(keyboardIn(*dialog));
        EXPECT_TRUE(dialog->TurnedTo());
        EXPECT_EQ(QApplication::focusWidget(), dialog->Button(DialogButton::Action));
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_TRUE(testsupport::WaitUntil([&answer] { return answer.has_value(); }));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(width->text(), "");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
}

// Notes that scroll are reached by the keyboard: Tab from the buttons into the text, then End
// shows the last line and Home the first.
TEST(QtDialogsTest, AScrollingTextIsReachedByTabAndScrolledByKeys) {
    ScopedEnv screen{"MALVOREN_SCREEN", "1024x768"};
    MessageDialogSpec spec;
    spec.message = "New Version 3.10.0 of this application is available for download.";
    spec.explanation = NoteLines(300);
    spec.actionCaption = "Download";
    spec.alternateCaption = "Later";
    int bottom = -1;
    int maximum = -2;
    int top = -1;
    bool reached = false;
    AnswerNextDialog<MessageDialogWindow>([&](MessageDialogWindow& box) {
        QScrollBar* bar = box.TextView().verticalScrollBar();
        // The box's own focus: the keyboard may not have reached its window yet.
        for (int i = 0; i < 4 && box.focusWidget() && box.focusWidget() != &box.TextView(); ++i)
            QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
        reached = box.focusWidget() == &box.TextView();
        QTest::keyClick(&box.TextView(), Qt::Key_End);
        bottom = bar->value();
        maximum = bar->maximum();
        QTest::keyClick(&box.TextView(), Qt::Key_Home);
        top = bar->value();
        ClickButton(box, "Later");
    });
    EXPECT_EQ(QtDialogs().ShowMessageDialog(spec), DialogButton::Alternate);
    EXPECT_TRUE(reached);
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(bottom, maximum);
    EXPECT_EQ(top, 0);
}

// An open dialog's answer runs from the main loop after the dialog ended, never inside it; a
// dialog that takes the keyboard is modal within its owner and has its default button.
TEST(QtDialogsTest, AnOpenDialogAnswersFromTheLoop) {
    QWidget owner;
    owner.show();
    MessageDialogSpec spec;
    spec.message = "NewVersion 3.10.0 of this application is available for download.";
    spec.actionCaption = "Download";
    spec.alternateCaption = "Later";
    spec.owner = &owner;
    std::vector<DialogButton> answers;
    QtDialogs().OpenMessageDialog(spec, [&](DialogButton pressed) { answers.push_back(pressed); });
    auto* dialog = owner.findChild<MessageDialogWindow*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WhatItBlocks(*dialog), Qt::WindowModal);
    EXPECT_TRUE(KeptByOurBlock(owner));
    EXPECT_TRUE(dialog->Button(DialogButton::Action)->isDefault());
    const QPointer<MessageDialogWindow> alive(dialog);
    dialog->close();  // the close box: "Later"
    EXPECT_TRUE(answers.empty());
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answers, std::vector<DialogButton>{DialogButton::Alternate});
    EXPECT_FALSE(alive);
}
