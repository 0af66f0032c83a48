// Runs under a real X server (xvfb-run): a long "Simple" job in the main window, a 1920 x 1200
// skin on a 1920 x 3000 photograph-like bitmap made 7680 x 4800 (a 92-megapixel bitmap out).
// Screenshots are taken through the job from a timer, which fires only when the job lets the
// loop run; a click on the step bar arrives in the middle of the picture work. The pictures
// go to the build tree's "rendered" folder, and the test checks what they show: the status
// line changes, the wheel turns, the click is answered while the job runs, the locked
// controls look locked.
#include "app/language.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/base/lite_progress_wheel.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "messages/messages.h"
#include "platform/files/folderitem.h"
#include "platform/job/thread.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/window_mode.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/large_skin.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "windows/main/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testsupport::WriteLargeSkin;

struct Shot {
    qint64 atMs;
    bool jobRunning;
    std::string status;
    int page;
    QImage image;
};

QImage Region(const QImage& image, const QRect& area) {
    return image.copy(area);
}

}  // namespace

TEST(MainWindowJobSmoke, TheWindowStaysAliveThroughALongJob) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    Variables::RC = "\n";
    testsupport::TempFolder temp;
    ScopedEnv appDir("MALVOREN_APP_DIR", temp.Path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (temp / "cfg").string());
    WriteLargeSkin(temp.Path());
    fs::create_directories(temp / "out");

    // The window mode as the tool sets it up (the yields and waits that serve the loop); no
    // box may wait for an answer and no folder opens.
    platform::SetUpWindowMode();
    platform::ScopedScriptedDialogs dialogs;
    platform::ScopedRecordingLauncher launcher;
    Language::SetMessages();
    Variables::Window_Open = false;

    auto* w = new MainWindow;
    w->Build();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testsupport::kBusyMachineWaitMs));
    const platform::FolderItem input(temp / "large.xml");
    w->OpenXML(&input);
    w->OutputXML_EditField().SetText((temp / "out" / "large.xml").string());
    w->ScaleCheckbox().SetValue(false);
    w->Resize_Skin_CheckBox().SetValue(true);
    w->Breadcrumbs().SetValue(3);
    // A first job, so that "Preview Skin" is enabled when the watched one starts: a small one,
    // since on one busy core every second of picture work takes a minute.
    w->Width_Output_EditField().SetText("1280");
    w->Height_Output_EditField().SetText("800");
    w->Job_Button_Action();
    while (w->JobRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(Variables::Job_Ok);
    ASSERT_TRUE(w->Preview_button().Enabled());
    w->Width_Output_EditField().SetText("7680");
    w->Height_Output_EditField().SetText("4800");

    QScreen* screen = w->screen();
    const auto grab = [&] { return screen->grabWindow(w->winId()).toImage(); };
    // The window as the first job left it, painted: two grabs a few turns of the loop apart
    // agree (the grab goes through the window's own connection, after what it has queued).
    {
        QImage last = grab();
        QElapsedTimer sinceGrab;
        sinceGrab.start();
        const bool settled = testsupport::WaitUntil([&] {
            if (sinceGrab.elapsed() < 50)
                return false;
            QImage next = grab();
            sinceGrab.start();
            const bool same = next == last;
            last = std::move(next);
            return same;
        });
        ASSERT_TRUE(settled) << "the window kept changing after the first job";
    }
    // Where a control is in the screenshots of the window.
    const auto areaOf = [&](QWidget& control) {
        return QRect(control.mapTo(w, QPoint(0, 0)), control.size());
    };
    const QRect statusArea = areaOf(w->Message_Text());
    const QRect wheelArea = areaOf(w->Chase_Wheel());
    const QRect jobButton = areaOf(w->Job_Button());
    const QRect previewButton = areaOf(w->Preview_button());
    const QImage before = grab();
    testsupport::SaveForInspection(before, "main_window_job_before");

    QElapsedTimer clock;
    std::vector<Shot> shots;
    bool clickPosted = false;
    bool clickedBack = false;
    qint64 clickPostedAt = -1;
    qint64 clickHandledAt = -1;
    bool clickHandledInJob = false;
    // The user clicks "Files" in the middle of the picture work, and back on "Generating" a
    // little later; the clicks are queued as the window system's would be.
    const auto click = [&](int x) {
        QWidget& bar = w->Breadcrumbs();
        const QPointF at(x, 14);
        QCoreApplication::postEvent(
            &bar, new QMouseEvent(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            &bar, new QMouseEvent(QEvent::MouseButtonRelease, at, bar.mapToGlobal(at),
                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    };
    QTimer shooter;
    shooter.setInterval(40);
    QObject::connect(&shooter, &QTimer::timeout, [&] {
        const int page = w->Breadcrumbs().Value();
        if (clickPosted && clickHandledAt < 0 && page == 0) {
            clickHandledAt = clock.elapsed();
            clickHandledInJob = w->JobRunning();
        }
        shots.push_back({clock.elapsed(), w->JobRunning(), w->Message_Text().Text(), page, grab()});
        if (!clickPosted && w->Message_Text().Text() == "Picture Processing") {
            clickPosted = true;
            clickPostedAt = clock.elapsed();
            click(58);  // "Files"
        } else if (clickHandledAt >= 0 && !clickedBack && shots.back().page == 0) {
            clickedBack = true;
            click(407);  // "Generating"
        }
    });

    clock.start();
    shooter.start();
    w->Job_Button_Action();
    while (w->JobRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 jobMs = clock.elapsed();
    shooter.stop();
    QApplication::processEvents();
    ASSERT_TRUE(Variables::Job_Ok);
    EXPECT_TRUE(fs::exists(temp / "out" / "large.png"));

    // What the screenshots taken while the job ran show.
    std::vector<const Shot*> during;
    for (const Shot& s : shots)
        if (s.jobRunning)
            during.push_back(&s);
    std::printf("job of %lld ms, %zu screenshots while it ran\n", static_cast<long long>(jobMs),
                during.size());
    ASSERT_GE(during.size(), 2u) << "the loop was not served while the job ran";
    std::set<std::string> statuses;
    std::vector<QImage> statusPictures;
    std::vector<QImage> wheelPictures;
    const Shot* saved = nullptr;
    for (const Shot* s : during) {
        std::printf("  %5lld ms: status \"%s\", page %d\n", static_cast<long long>(s->atMs),
                    s->status.c_str(), s->page);
        // One picture of each stage and page, and one every second or so.
        if (!saved || saved->status != s->status || saved->page != s->page ||
            s->atMs - saved->atMs >= 1000) {
            testsupport::SaveForInspection(s->image,
                                           "main_window_job_at_" + std::to_string(s->atMs) + "ms");
            saved = s;
        }
        if (s->page != 3)
            continue;
        statuses.insert(s->status);
        const QImage status = Region(s->image, statusArea);
        if (std::find(statusPictures.begin(), statusPictures.end(), status) == statusPictures.end())
            statusPictures.push_back(status);
        const QImage wheel = Region(s->image, wheelArea);
        if (std::find(wheelPictures.begin(), wheelPictures.end(), wheel) == wheelPictures.end())
            wheelPictures.push_back(wheel);
    }
    std::printf("click on \"Files\" posted at %lld ms, its page seen at %lld ms\n",
                static_cast<long long>(clickPostedAt), static_cast<long long>(clickHandledAt));

    // The wheel's pictures side by side, four times enlarged.
    QImage strip(16 * static_cast<int>(wheelPictures.size()), 16, QImage::Format_RGB32);
    for (std::size_t i = 0; i < wheelPictures.size(); ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                strip.setPixel(static_cast<int>(i) * 16 + x, y, wheelPictures[i].pixel(x, y));
    testsupport::SaveForInspection(strip, "main_window_job_wheel", 4);

    // The status line shows the picture work, and is painted differing from the empty line
    // before the job. (How soon the press and each status are painted is the benchmark's
    // WindowJobLatency: a screenshot's time depends on the machine's load.)
    EXPECT_TRUE(statuses.count("Picture Processing"));
    ASSERT_FALSE(statusPictures.empty());
    EXPECT_TRUE(std::any_of(statusPictures.begin(), statusPictures.end(),
                            [&](const QImage& p) { return p != Region(before, statusArea); }));
    // The wheel turns: its picture is not the same in every screenshot of the job.
    EXPECT_GE(wheelPictures.size(), 2u);
    // The click was answered while the job ran, and a screenshot shows the "Files" page.
    EXPECT_TRUE(clickHandledInJob);
    EXPECT_TRUE(
        std::any_of(during.begin(), during.end(), [](const Shot* s) { return s->page == 0; }));
    // The locked controls look locked: once a screenshot of the job shows "Do the Job" and
    // "Preview Skin" differing from how they looked before it, every later one on this page
    // does, to the job's end.
    const auto locked = [&](const Shot& s) {
        return Region(s.image, jobButton) != Region(before, jobButton) &&
               Region(s.image, previewButton) != Region(before, previewButton);
    };
    const auto firstLocked = std::find_if(
        during.begin(), during.end(), [&](const Shot* s) { return s->page == 3 && locked(*s); });
    ASSERT_NE(firstLocked, during.end()) << "no screenshot of the job shows the locked buttons";
    std::printf("the locked buttons first seen at %lld ms\n",
                static_cast<long long>((*firstLocked)->atMs));
    for (auto s = firstLocked; s != during.end(); ++s) {
        if ((*s)->page == 3) {
            EXPECT_TRUE(locked(**s)) << "unlocked again at " << (*s)->atMs << " ms";
        }
    }

    w->Close(true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Variables::ResetPictures();
    Browser::ResetDefaults();
}
