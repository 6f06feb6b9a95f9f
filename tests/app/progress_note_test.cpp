// The information window's note while a long operation runs on the units, in the main window
// against simulated units behind a controller: its second line names what runs, and no more:
// the unit, "of 2" only while both units take part, the channel when it goes channel by channel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "app/secondary_windows.h"
#include "editors/radio_group.h"
#include "editors/seam_removal_page.h"
#include "sim/simulator.h"
#include "units_window_fixture.h"

namespace kalvora::testing {
namespace {

class ProgressNoteTest : public UnitsWindowTest {
protected:
    // Connected at start-up to the units with these IDs and read; one unit plans a wall of four.
    void start(const std::vector<int>& ids)
    {
        unitIds = ids;
        startWithUnits(true, [&](sim::Simulator& s) {
            if (ids.size() == 1)
                for (int i = 1; i <= 4; ++i) s.unit(1).output(i).TotalProjectors = 4;
        });
        if (HasFatalFailure()) return;
        form->setSecondaryWindows(&info, nullptr);
        form->pages()->setCurrentWidget(form->seamPage());
        ASSERT_TRUE(RunUntil([&] { return simulator->isIdle(); }));
        op.clear();
    }
    // The operator clicks channel n (1..8) of the seam page's channel selector.
    void pickChannel(int n)
    {
        auto* group = find<RadioGroup>("SeamScreenSelectRadioGroup");
        QRadioButton* item = group->findChildren<QRadioButton*>().at(n - 1);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
        ASSERT_EQ(group->itemIndex(), n - 1);
    }
    // What the note's second line named each time bytes went to the units, each step once and
    // without the elapsed time.
    QStringList stepsWhile(const std::function<void()>& gesture)
    {
        QStringList steps;
        const QMetaObject::Connection seen = QObject::connect(&form->port(), &SerialPort::bytesSent, [&] {
            const QString step = info.detailText().section(QStringLiteral("  -  "), 0, 0);
            if (steps.isEmpty() || steps.back() != step) steps << step;
        });
        gesture();
        EXPECT_TRUE(RunUntil([&] { return simulator->isIdle(); }));
        QObject::disconnect(seen);
        EXPECT_FALSE(info.isVisible()) << "the note goes with the operation";
        return steps;
    }
    void click(const char* name)
    {
        auto* button = find<QAbstractButton>(name);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    TInfoForm info;
};

TEST_F(ProgressNoteTest, TheNoteNamesOnlyTheUnitsAndChannelsThatRun)
{
    const QStringList everyChannelOfTwo{"Tornel 1 of 2, channel 1", "Tornel 1 of 2, channel 2",
                                        "Tornel 1 of 2, channel 3", "Tornel 1 of 2, channel 4",
                                        "Tornel 2 of 2, channel 5", "Tornel 2 of 2, channel 6",
                                        "Tornel 2 of 2, channel 7", "Tornel 2 of 2, channel 8"};
    struct Case {
        const char* name;
        std::vector<int> ids;
        int channel;         // picked first (0: none)
        const char* button;  // then clicked
        QStringList steps;
    };
    const Case cases[] = {
        {"one channel of the second of two units", {5, 11}, 6, "SeamAutoSingleConfigButton", {"Tornel 2, channel 6"}},
        {"one channel of the first of two units", {5, 11}, 3, "SeamAutoSingleConfigButton", {"Tornel 1, channel 3"}},
        {"every channel of two units", {5, 11}, 0, "SeamAutoAllConfigButton", everyChannelOfTwo},
        {"every channel of one unit", {9}, 0, "SeamAutoAllConfigButton",
         {"Tornel 1, channel 1", "Tornel 1, channel 2", "Tornel 1, channel 3", "Tornel 1, channel 4"}},
        {"the bridge of every channel, two units", {5, 11}, 0, "SeamBridgeAllConfigCheckBox",
         {"Tornel 1 of 2", "Tornel 2 of 2"}},
        {"the bridge of every channel, one unit", {9}, 0, "SeamBridgeAllConfigCheckBox", {"Tornel 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.ids);
        if (HasFatalFailure()) return;
        ASSERT_EQ(form->flags().UnitCount, int(c.ids.size()));
        if (c.channel > 0) {
            ASSERT_NO_FATAL_FAILURE(pickChannel(c.channel));
        }
        EXPECT_EQ(stepsWhile([&] { click(c.button); }), c.steps);
        EXPECT_TRUE(op.messages().isEmpty()) << op.messages().join(" | ").toStdString();
    }
}

}  // namespace
}  // namespace kalvora::testing
