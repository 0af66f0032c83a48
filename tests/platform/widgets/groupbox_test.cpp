/*
 * Checks GroupBox as a container: a control placed in it is given window coordinates yet sits at
 * group-relative Qt positions, and hiding the group hides it in Qt without clearing its own
 * Visible flag. A second window creates canvases out of tab order, some inside a group, then tabs
 * through them. This checks that the focus chain follows TabIndex within each container, with the
 * group's controls inserted where the group's own TabIndex stands.
 */
#include "platform/widgets/groupbox.h"

#include "platform/widgets/canvas.h"
#include "platform/widgets/window.h"
#include "probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

using namespace platform;
using probe::ProbeControl;

namespace {

class GroupWindow : public Window {
public:
    GroupBox* group = nullptr;
    ProbeControl* inside = nullptr;

protected:
    void Layout() override {
        setGeometry(30, 30, 400, 300);
        group = &AddControl<GroupBox>(this, [](GroupBox& g) {
            g.SetName("GroupBox1");
            g.setGeometry(98, 43, 280, 104);
            g.SetCaption("   ");
        });
        // Left 140 and Top 70 are window coordinates; inside the group at (98, 43) they become the
        // Qt position (42, 27).
        inside = &AddControl<ProbeControl>(group, [](ProbeControl& c) {
            c.SetName("Browser_Color_EditField");
            c.SetLeft(140);
            c.SetTop(70);
            c.setFixedSize(61, 22);
        });
    }
};

}  // namespace

TEST(GroupBoxTest, AContainerWhoseControlsKeepWindowCoordinatesAndTheirOwnVisibility) {
    auto* w = new GroupWindow;
    w->Build();
    w->show();
    EXPECT_EQ(w->group->Caption(), "   ");
    EXPECT_EQ(w->inside->Parent(), w->group);
    EXPECT_EQ(w->inside->Left(), 140);
    EXPECT_EQ(w->inside->Top(), 70);
    EXPECT_EQ(w->inside->x(), 140 - 98);
    EXPECT_EQ(w->inside->y(), 70 - 43);
    w->group->SetVisible(false);
    EXPECT_FALSE(w->inside->isVisible());
    // Visible() reports the control's own setting, which hiding the group does not change, while
    // isVisible() follows the parent.
    EXPECT_TRUE(w->inside->Visible());
    w->group->SetVisible(true);
    EXPECT_TRUE(w->inside->isVisible());
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

/// Canvases created out of their tab order, one pair inside a group box, none taking the
/// focus until it opens (as the kit's controls do).
class TabWindow : public Window {
public:
    std::vector<Canvas*> canvases;

protected:
    void Layout() override {
        setGeometry(30, 30, 400, 300);
        // clang-format off
        struct Stored { const char* name; int tab; bool inGroup; };
        const Stored stored[] = {
            {"third",       3, false},
            {"groupSecond", 1, true},
            {"first",       0, false},
            {"groupFirst",  0, true},
            {"fourth",      4, false},
        };
        // clang-format on
        auto& group = AddControl<GroupBox>(this, [](GroupBox& g) {
            g.SetName("group");
            g.setGeometry(100, 100, 200, 100);
            // TabIndex 2 places the group's two canvases between "first" (0) and "third" (3) in
            // the chain.
            g.TabIndex = 2;
        });
        int x = 10;
        for (const Stored& s : stored) {
            canvases.push_back(&AddControl<Canvas>(
                s.inGroup ? static_cast<QWidget*>(&group) : this,
                [&](Canvas& c) {
                    c.SetName(s.name);
                    // Group members are given window coordinates: 110 + x and 120 fall at 10 + x
                    // and 20 inside the group at (100, 100), and x grows by 40 for every entry,
                    // member or not.
                    c.SetLeft(s.inGroup ? 110 + x : x);
                    c.SetTop(s.inGroup ? 120 : 20);
                    c.SetWidth(30);
                    c.SetHeight(20);
                    c.TabIndex = s.tab;
                    c.SetAcceptFocus(false);
                },
                [](Canvas& c) { c.Open = [&c] { c.SetAcceptFocus(true); }; }));
            x += 40;
        }
    }
};

}  // namespace

// Tab follows the stored TabIndex within each container, and a container's controls come
// where the container stands, whatever the creation order and whenever the controls begin
// to take the focus.
TEST(GroupBoxTest, TheTabChainFollowsTheStoredTabIndexThroughContainers) {
    auto* w = new TabWindow;
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->FindControl("first")->SetFocus();
    std::vector<std::string> chain;
    // Six presses cover all five canvases and one more, which must wrap back to "first".
    for (int i = 0; i < 6; ++i) {
        Control* focus = w->Focus();
        // A null focus is logged as "none", so a break in the chain shows up in the compared
        // vector.
        chain.push_back(focus ? focus->Name() : "none");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"first", "groupFirst", "groupSecond", "third",
                                               "fourth", "first"}));
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
