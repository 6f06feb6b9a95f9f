// The windows as a window manager shows them on a 1366x768 screen: the program runs on an X
// server of the test's own with openbox, and a second X connection reads what is mapped, where
// the frames lie and how the window manager stacks them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

#include "app/info_page.h"
#include "app/kalvora_application.h"
#include "app/main_window.h"
#include "app/secondary_windows.h"
#include "app/wall_overview_view.h"
#include "link/procedure_wait.h"
#include "platform/gui/message_box_operator.h"
#include "platform/gui/named_widget.h"
#include "qt_print.h"
#include "window_fixture.h"
#include "x_desktop.h"

inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}

namespace kalvora::testing {
namespace {

XDesktop desktop;
QString skipReason;  // set when the desktop could not be started

bool Has(const std::vector<unsigned long>& list, unsigned long id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}
// Whether `upper` lies above `lower` in the window manager's stacking.
bool StackedAbove(unsigned long upper, unsigned long lower)
{
    const std::vector<unsigned long> order = desktop.stacking();
    const auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}
// Mapped and framed by the window manager.
bool Managed(QWidget* w)
{
    return desktop.viewable(w->winId()) && Has(desktop.stacking(), w->winId()) &&
           !desktop.atoms(w->winId(), "_NET_WM_ALLOWED_ACTIONS").isEmpty();
}

class DesktopWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!skipReason.isEmpty()) GTEST_SKIP() << skipReason.toStdString();
        form = std::make_unique<TKalvoraForm>(op);
        op.setParent(form.get());
        form->setSecondaryWindows(&info, nullptr);
        // The first show's question, answered No, then its note.
        int answered = 0;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&answered] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            QAbstractButton* b = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
            ++answered;
            QTest::mouseClick(b, Qt::LeftButton);
        });
        answer.start();
        form->show();
        ASSERT_TRUE(RunUntil([&answered] { return answered >= 2; }, 20000));
        ASSERT_TRUE(RunUntil([this] { return Managed(form.get()); }, 20000))
            << desktop.viewable(form->winId()) << Has(desktop.stacking(), form->winId())
            << desktop.atoms(form->winId(), "_NET_WM_ALLOWED_ACTIONS").join(' ').toStdString();
    }
    void TearDown() override
    {
        info.hideInfo();
        form.reset();
        QCoreApplication::processEvents();
    }

    MessageBoxOperator op;
    TInfoForm info;
    std::unique_ptr<TKalvoraForm> form;
};

TEST_F(DesktopWindows, InformationWindowIsACentredToolNoteOnTopWithoutCloseBox)
{
    info.showInfo(QStringLiteral("Auto Color Balance in progress. Please wait...."));
    ASSERT_TRUE(RunUntil([this] { return Managed(&info); }, 20000));
    const unsigned long id = info.winId();
    EXPECT_TRUE(desktop.atoms(id, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"));
    EXPECT_TRUE(desktop.atoms(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    // No box on its frame: moving is all the window manager is offered (flags: functions and
    // decorations given; functions: move; decorations: border and title).
    EXPECT_EQ(desktop.values(id, "_MOTIF_WM_HINTS"), (std::vector<unsigned long>{3, 4, 2 | 8, 0, 0}));
    EXPECT_TRUE(StackedAbove(id, form->winId()));
    const QPoint offCentre = desktop.clientRect(id).center() - desktop.screen().center();
    EXPECT_LE(std::abs(offCentre.x()), 1) << ::testing::PrintToString(desktop.clientRect(id));
    EXPECT_LE(std::abs(offCentre.y()), 1) << ::testing::PrintToString(desktop.clientRect(id));

    // A window manager that offers closing all the same: the note stays.
    struct CloseSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            seen = seen || e->type() == QEvent::Close;
            return false;
        }
    } closeSeen;
    info.installEventFilter(&closeSeen);
    desktop.requestClose(id);
    ASSERT_TRUE(RunUntil([&closeSeen] { return closeSeen.seen; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(info.isVisible());
    EXPECT_TRUE(desktop.viewable(id));
}

// A box shown while the note is up, as the operator sees it: whole on the screen and on top of
// every window, with the note out of the way; the note is back once the box is answered.
TEST_F(DesktopWindows, MessageBoxesDuringAnOperationAreWholeAndOnTop)
{
    struct Case {
        const char* what;
        std::function<void(TKalvoraForm&)> ask;
        QMessageBox::StandardButton answer;
    };
    const Case cases[] = {
        {"the exit question", [](TKalvoraForm& f) { f.close(); }, QMessageBox::No},
        {"a unit silent after its procedure",
         [](TKalvoraForm& f) { f.op().showMessage(MsgUnitSilentAfterProcedure(2, QStringLiteral("Auto Color Balance"), 94)); },
         QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info.showInfo(QStringLiteral("Tornel reset in progress. Please wait...."));
        ASSERT_TRUE(RunUntil([this] { return Managed(&info); }, 20000));
        bool seen = false, noteViewable = true, onTop = false;
        QRect boxFrame;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !Managed(box)) return;
            look.stop();
            seen = true;
            noteViewable = desktop.viewable(info.winId());
            boxFrame = desktop.frameRect(box->winId());
            onTop = desktop.stacking().back() == box->winId();
            QTest::mouseClick(box->button(c.answer), Qt::LeftButton);
        });
        look.start();
        c.ask(*form);
        ASSERT_TRUE(seen);
        EXPECT_FALSE(noteViewable);
        EXPECT_TRUE(onTop);
        EXPECT_TRUE(desktop.screen().contains(boxFrame)) << ::testing::PrintToString(boxFrame);
        EXPECT_TRUE(form->isVisible());
        // The operation goes on: so does its note, on top again.
        ASSERT_TRUE(RunUntil([this] { return Managed(&info); }, 20000));
        EXPECT_TRUE(StackedAbove(info.winId(), form->winId()));
        info.hideInfo();
        ASSERT_TRUE(RunUntil([this] { return !desktop.viewable(info.winId()); }, 20000));
    }
}

TEST_F(DesktopWindows, WallOverviewOpensWholeOnTheScreen)
{
    QTabBar* tabs = form->pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form->pages()->indexOf(form->infoPage())).center());
    ASSERT_EQ(form->pages()->currentWidget(), form->infoPage());
    QTest::mouseClick(FindNamed<QPushButton>(form.get(), QStringLiteral("WallOverviewButton")), Qt::LeftButton);
    QWidget* overview = form->infoPage()->wallOverviewWindow();
    ASSERT_TRUE(RunUntil([overview] { return Managed(overview); }, 20000));
    const QRect frame = desktop.frameRect(overview->winId());
    EXPECT_TRUE(desktop.screen().contains(frame)) << ::testing::PrintToString(frame);
    // All of the drawing inside it.
    const QRect client = desktop.clientRect(overview->winId());
    EXPECT_GE(client.width(), form->infoPage()->wallOverview()->width());
    EXPECT_GE(client.height(), form->infoPage()->wallOverview()->height());
}

}  // namespace

// Starts the desktop before the application object, which connects to it.
std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv)
{
    if (desktop.start("1366x768x24", skipReason).isEmpty()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
    }
    return std::make_unique<KalvoraApplication>(argc, argv);
}

}  // namespace kalvora::testing
