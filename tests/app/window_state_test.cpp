// What the window offers follows what can run: while an operation waits for the units, the menu
// items that would talk to them (or take the records as a whole) are disabled; after the port is
// lost the window says so, which port and when, until the next connection, and the pages whose
// edits go to the units take none meanwhile. A file handed over by another start commits the
// field being edited first. Real clicks and keys against two simulated units behind a
// controller with RS-485 IDs 3 and 7.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "app/info_page.h"
#include "editors/display_setup_page.h"
#include "editors/planning_page.h"
#include "editors/projector_setup_page.h"
#include "editors/seam_removal_page.h"
#include "file_bytes.h"
#include "link/link.h"
#include "qt_print.h"
#include "settings/config_file.h"
#include "support/link_fixture.h"
#include "sim/simulator.h"
#include "units_window_fixture.h"

namespace kalvora::testing {
namespace {

// The items that must not run while an operation waits for the units.
const char* const kUnitItems[] = {"SendCurrentSettingstoTornels1", "OpenConfigurationFile1", "SaveConfigurationtoFile1",
                                  "ReadfromTornels1", "DisconnectSerialCo1", "SearchAll"};

class WindowStateTest : public UnitsWindowTest {
protected:
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            if (simulator) EXPECT_TRUE(RunUntil([&] { return simulator->isIdle(); }));
            QCoreApplication::processEvents();
        }
    }
    QWindow* keyboardWindow() const
    {
        return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : form->windowHandle();
    }
    void type(const QString& text)
    {
        for (const QChar c : text) QTest::keyClick(keyboardWindow(), c.toLatin1());
        settle();
    }
    void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // The operator clicks the page's tab.
    void showPage(QWidget* page)
    {
        QTabBar* bar = form->pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->pages()->indexOf(page)).center());
        settle();
        ASSERT_EQ(form->pages()->currentWidget(), page);
    }
    QStringList enabledUnitItems() const
    {
        QStringList enabled;
        for (const char* name : kUnitItems)
            if (form->menuItem(QString::fromLatin1(name))->isEnabled()) enabled << QString::fromLatin1(name);
        return enabled;
    }
    QStringList allUnitItems() const
    {
        QStringList all;
        for (const char* name : kUnitItems) all << QString::fromLatin1(name);
        return all;
    }
};

TEST_F(WindowStateTest, UnitMenuItemsAreDisabledForAsLongAsAnOperationWaitsForTheUnits)
{
    ASSERT_NO_FATAL_FAILURE(startWithUnits());
    QTemporaryDir dir;
    const QString path = dir.filePath("wall.tnc");
    WriteBytes(path, ConfigImage(form->settings()));
    int dialogs = 0;
    form->configFiles().OpenDialog1 = [&] {
        ++dialogs;
        return path;
    };
    form->configFiles().SaveDialog1 = [&] {
        ++dialogs;
        return path;
    };
    struct Case {
        const char* name;
        std::function<void()> start;  // the gesture that starts the operation
    };
    const Case cases[] = {
        {"Read from Tornel(s)", [&] { form->menuItem("ReadfromTornels1")->trigger(); }},
        {"Send Current Settings to Tornel(s)", [&] { form->menuItem("SendCurrentSettingstoTornels1")->trigger(); }},
        {"Auto Seam Gain of channel 6", [&] {
             showPage(form->seamPage());
             form->seamPage()->findChild<QWidget*>("SeamScreenSelectRadioGroup")->findChildren<QAbstractButton*>().at(5)->click();
             simulator->unit(2).timings.autoSeamMs = 1500;  // the unit stays busy: the read-back waits
             click(form->seamPage()->findChild<QPushButton*>("SeamAutoSingleConfigButton"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        ASSERT_EQ(enabledUnitItems(), allUnitItems());
        op.clear();
        op.defaultAnswer = true;
        int waitsSeen = 0;
        QStringList enabledInWait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!form->link().insideWait()) return;
            ++waitsSeen;
            for (const QString& name : enabledUnitItems())
                if (!enabledInWait.contains(name)) enabledInWait << name;
            // Used anyway (a shortcut, a script): nothing opens.
            form->menuItem("OpenConfigurationFile1")->trigger();
            form->menuItem("SaveConfigurationtoFile1")->trigger();
        });
        poll.start(2);
        c.start();
        settle();
        poll.stop();
        op.defaultAnswer = false;

        EXPECT_GT(waitsSeen, 0) << "no wait was seen";
        EXPECT_EQ(enabledInWait, QStringList());
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(enabledUnitItems(), allUnitItems()) << "enabled again once the operation ended";
        EXPECT_TRUE(form->LinkEstablished());
    }
}

TEST_F(WindowStateTest, ALostPortIsShownUntilTheNextConnectionAndThePlanningAndFilesStillWork)
{
    ASSERT_NO_FATAL_FAILURE(startWithUnits());
    const QString device = simulator->slavePath();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    op.clear();
    simulator.reset();  // the adapter is unplugged
    ASSERT_TRUE(RunUntil([&] { return !form->LinkEstablished(); }));
    settle();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    EXPECT_EQ(op.messages(), QStringList{MsgPortNotResponding(1)});
    const QRegularExpression shown(QStringLiteral("^Not connected: COM1 \\(%1\\) was lost at (\\d\\d:\\d\\d:\\d\\d)\\.$")
                                       .arg(QRegularExpression::escape(device)));
    const QRegularExpressionMatch match = shown.match(form->linkLossText());
    ASSERT_TRUE(match.hasMatch()) << form->linkLossText().toStdString();
    const QTime at = QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss"));
    EXPECT_TRUE(at >= before.time().addSecs(-1) && at <= after.time()) << match.captured(1).toStdString();
    auto* infoLoss = FindNamed<QLabel>(form->infoPage(), QStringLiteral("InfoLinkLossLabel"));
    ASSERT_NE(infoLoss, nullptr);
    EXPECT_EQ(infoLoss->text(), form->linkLossText());

    // The sign lasts whatever else the window shows; the pages that talk to the units take no
    // edits, the planning does.
    for (QWidget* page : {static_cast<QWidget*>(form->displayPage()), static_cast<QWidget*>(form->seamPage()),
                          static_cast<QWidget*>(form->infoPage()), static_cast<QWidget*>(form->planningPage())}) {
        ASSERT_NO_FATAL_FAILURE(showPage(page));
        EXPECT_FALSE(form->linkLossText().isEmpty());
    }
    EXPECT_FALSE(infoLoss->isHidden());
    EXPECT_FALSE(form->displayPage()->isEnabled());
    EXPECT_FALSE(form->projectorPage()->isEnabled());
    EXPECT_FALSE(FindNamed<QWidget>(form.get(), QStringLiteral("SeamGroupBox"))->isEnabled());
    EXPECT_FALSE(FindNamed<QWidget>(form.get(), QStringLiteral("ResetButton"))->isEnabled());
    EXPECT_TRUE(form->planningPage()->isEnabled());
    EXPECT_FALSE(form->menuItem("SendCurrentSettingstoTornels1")->isEnabled());

    // A file still loads.
    QTemporaryDir dir;
    const QString path = dir.filePath("wall.tnc");
    Settings wall = form->settings();
    wall.output(2, 3).BlackLevel = 61;
    WriteBytes(path, ConfigImage(wall));
    form->configFiles().OpenDialog1 = [path] { return path; };
    op.clear();
    ASSERT_TRUE(form->menuItem("OpenConfigurationFile1")->isEnabled());
    form->menuItem("OpenConfigurationFile1")->trigger();
    settle();
    EXPECT_TRUE(op.messages().contains(kMsgFileOpenSuccessful)) << op.messages().join('|').toStdString();
    EXPECT_EQ(form->settings().output(2, 3).BlackLevel, 61);
    EXPECT_FALSE(form->linkLossText().isEmpty());

    // A new connection ends it.
    sim::SimConfig config;
    config.mode = sim::PortMode::Controller;
    config.ids = {5, 11};
    simulator = std::make_unique<sim::Simulator>(config);
    QString error;
    ASSERT_TRUE(simulator->start(&error)) << error.toStdString();
    form->setComDevices(simulator->slavePath(), QString());
    op.answer(false);  // no read
    form->menuItem("TornelconnectedthruController1")->trigger();
    settle();
    ASSERT_TRUE(form->LinkEstablished());
    EXPECT_EQ(form->linkLossText(), QString());
    EXPECT_TRUE(infoLoss->isHidden());
    EXPECT_TRUE(form->displayPage()->isEnabled());
    EXPECT_TRUE(form->projectorPage()->isEnabled());
}

// The hand-over of another start leaves the field being edited as every other way out does: a
// refused value shows its message once and the file is not opened; an accepted one commits and
// the file opens.
TEST_F(WindowStateTest, AFileHandedOverCommitsTheFieldBeingEditedFirst)
{
    ASSERT_NO_FATAL_FAILURE(startWithUnits());
    QTemporaryDir dir;
    const QString path = dir.filePath("wall.tnc");
    Settings wall = form->settings();
    wall.output(2, 4).BlackLevel = 52;
    WriteBytes(path, ConfigImage(wall));
    showPage(form->displayPage());
    find<QTabWidget>("ScreenPageControl")->setCurrentWidget(find("Screen14TabSheet"));
    settle();
    const int black3 = form->settings().output(1, 3).BlackLevel;

    click(find<QLineEdit>("Black3Edit"));
    type("256");
    simulator->log().clear();
    op.clear();
    form->OpenRequestedFile(path);
    settle();
    EXPECT_EQ(op.messages(), QStringList{"Error! Value out of bounds! (0 - 255)"});
    EXPECT_EQ(find<QLineEdit>("Black3Edit")->text(), QString::number(black3));
    EXPECT_NE(form->settings().output(2, 4).BlackLevel, 52) << "the file was opened";
    EXPECT_EQ(simulator->received(), QByteArray());

    QTest::keyClick(keyboardWindow(), Qt::Key_A, Qt::ControlModifier);
    type("44");
    op.clear();
    form->OpenRequestedFile(path);
    settle();
    EXPECT_TRUE(simulator->received().startsWith(PassFrame("*3BLKGN 3 44!"))) << simulator->received().toStdString();
    EXPECT_TRUE(op.messages().contains(kMsgFileOpenSuccessful)) << op.messages().join('|').toStdString();
    EXPECT_EQ(form->settings().output(2, 4).BlackLevel, 52);
}

}  // namespace
}  // namespace kalvora::testing
