// A failure in any handler that Qt calls while a modal window's loop runs is reported, and the
// program goes on: the loop keeps serving until the window is closed, and closes in order.

#include "engine/xml/variables.h"
#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/base/timer.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/window.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Fault {
    ControlPaint,  // a control's paint handler
    WindowPaint,   // the window's own paint handler
    PreviewPaint,  // the skin preview's paint, another window open behind the modal one
    Timer,         // a timer's action
    Close,         // the modal window's close handler
    WideControl,   // a control wider than any picture may be: paints, no failure at all
    ThroughQt,     // a failure that leaves Qt's loop all the same (not through our door)
};

struct FaultCase {
    const char* name;
    Fault fault;
    /// What the unhandled-exception report receives, in order.
    std::vector<std::string> reported;
};

class FaultWindow : public platform::Window {
public:
    FaultWindow(Fault fault, int canvasWidth)
        : Window(Frame::Modal)
        , m_fault(fault)
        , m_canvasWidth(canvasWidth) {}
    platform::Canvas* canvas = nullptr;

protected:
    void Layout() override {
        SetTitle("Faults");
        SetWidth(300);
        SetHeight(120);
        canvas = &AddControl<platform::Canvas>(
            this,
            [this](platform::Canvas& c) {
                c.SetName("faultCanvas");
                c.setGeometry(10, 10, m_canvasWidth, 22);
            },
            [this](platform::Canvas& c) {
                c.Paint = [this](platform::Graphics& g) {
                    g.ForeColor = platform::RGB(0, 0, 0xFF);
                    g.FillRect(0, 0, m_canvasWidth, 22);
                    if (m_fault == Fault::ControlPaint)
                        throw platform::OutOfBoundsException("control paint");
                };
            });
    }
    void Event_Paint(platform::Graphics& g) override {
        if (m_fault == Fault::WindowPaint)
            throw platform::NilObjectException("window paint");
        Window::Event_Paint(g);
    }
    void Event_Close() override {
        if (m_fault == Fault::Close)
            throw std::runtime_error("close");
    }

private:
    Fault m_fault;
    int m_canvasWidth;
};

class FailingPreview : public Skin_Preview_Window {
protected:
    void Event_Paint(platform::Graphics&) override {
        throw platform::IOException(5, "preview paint");
    }
};

class ModalFaultTest : public testsupport::WindowFixture,
                       public ::testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        Variables::outWidth = 64;
        Variables::outHeight = 48;
        m_previousReport = platform::SetExceptionReport(
            [this](const std::exception& failure) { reported.push_back(failure.what()); });
    }
    void TearDown() override {
        WindowFixture::TearDown();
        platform::SetExceptionReport(std::move(m_previousReport));
    }

    std::vector<std::string> reported;

private:
    platform::ExceptionReport m_previousReport;
};

// Every kind of handler fails once inside the modal window's loop; the loop then still runs
// what is posted to it (the close below), and the window ends as a close ends it.
TEST_P(ModalFaultTest, TheFailureIsReportedAndTheLoopGoesOnUntilTheWindowCloses) {
    const FaultCase& c = GetParam();
    // 20000 pixels: wider than the 16384 a picture may have at most.
    const int canvasWidth = c.fault == Fault::WideControl ? 20000 : 100;
    QPointer<FaultWindow> dialog = new FaultWindow(c.fault, canvasWidth);
    QPointer<FailingPreview> preview;
    if (c.fault == Fault::PreviewPaint) {
        preview = new FailingPreview;
        preview->Show();
    }
    platform::Timer timer;
    bool closedByUs = false;
    const std::function<void()> closeWhenReported = [&] {
        // The timer's action runs at the loop's next turns: wait for its report, the loop
        // serving meanwhile.
        if (c.fault == Fault::Timer && reported.empty()) {
            QTimer::singleShot(1, closeWhenReported);
            return;
        }
        closedByUs = true;
        dialog->Close(false);
    };
    QTimer::singleShot(0, [&] {
        switch (c.fault) {
            case Fault::ControlPaint:
            case Fault::WideControl:
                dialog->canvas->repaint();
                break;
            case Fault::WindowPaint:
                dialog->repaint();
                break;
            case Fault::PreviewPaint:
                preview->repaint();
                break;
            case Fault::Timer:
                timer.Action = [] { throw platform::OutOfBoundsException("timer"); };
                timer.SetPeriod(1);
                timer.SetMode(platform::Timer::kModeSingle);
                break;
            case Fault::Close:
                break;
            case Fault::ThroughQt:
                QTimer::singleShot(0, [] { throw std::runtime_error("through Qt"); });
                return;
        }
        QTimer::singleShot(0, closeWhenReported);
    });
    if (c.fault == Fault::ThroughQt) {
        // Qt hands such a failure on out of the loop: the window must not keep that loop,
        // or its close below would end a loop that is gone.
        EXPECT_THROW(dialog->ShowModalWithin(nullptr), std::runtime_error);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->IsClosed());
        EXPECT_TRUE(dialog->Close(false));
    } else {
        dialog->ShowModalWithin(nullptr);
        EXPECT_TRUE(closedByUs) << "the loop ended before the window was closed";
    }
    EXPECT_TRUE(!dialog || dialog->IsClosed());
    EXPECT_EQ(reported, c.reported);
    if (c.fault == Fault::WideControl) {
        ASSERT_NE(dialog, nullptr);
        const platform::Picture* painted = dialog->canvas->LastPaint();
        ASSERT_NE(painted, nullptr);
        // Cut to the widest picture there is; what shows of the control is painted.
        EXPECT_EQ(painted->Width(), 16384);
        EXPECT_EQ(painted->Height(), 22);
        EXPECT_EQ(painted->Image().pixel(16383, 21) & 0xFFFFFFu, 0x0000FFu);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// clang-format off
const FaultCase kFaultCases[] = {
    {"AControlsPaint",           Fault::ControlPaint, {"control paint"}},
    {"TheWindowsPaint",          Fault::WindowPaint,  {"window paint"}},
    {"ThePreviewsPaint",         Fault::PreviewPaint, {"preview paint"}},
    {"ATimersAction",            Fault::Timer,        {"timer"}},
    {"TheCloseHandlerStillCloses", Fault::Close,      {"close"}},
    {"AControlWiderThanAPicturePaintsWhatShows", Fault::WideControl, {}},
    {"AFailureQtLetsThroughLeavesNoLoopBehind", Fault::ThroughQt, {}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Handlers, ModalFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
