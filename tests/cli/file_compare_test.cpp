// kalvora-cli comparing configuration files without units: diff A.tnc B.tnc over the settings
// only, show --settings, and show --settings as git's text conversion of .tnc files.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "settings/config_file.h"
#include "support/programs.h"

namespace kalvora {
namespace {

using testing::RunCli;
using testing::RunProgram;

// A wall as a read leaves it: settings and measured values that differ between units, screens
// and channels.
Settings Wall()
{
    Settings s;
    for (int n = 1; n <= 8; ++n) {
        const UnitIndex ui = WallToUnit(n);
        InputChannelRecord& in = s.input(ui.unit, ui.index);
        in.VideoLoaded = in.VideoLocked = 1;
        in.Phase = 10 + n;
        in.HTotal = 1344 + n;
        in.HActive = 1024;
        in.ContrastG = 95.5f + float(n);
        OutputScreenRecord& out = s.output(ui.unit, ui.index);
        out.BlackLevel = uint8_t(20 + n);
        out.LeftGamma = 2.2f;
        out.SeamGain[3] = uint8_t(100 + n);
    }
    for (int u = 1; u <= 2; ++u) {
        s.output(u, 1).TotalProjectors = 6;
        s.output(u, 1).ScreenGroup = uint8_t(u - 1);
        s.output(u, 1).OutputFormat = 2;
    }
    return s;
}

class FileCompare : public ::testing::Test {
protected:
    QString Save(const QString& name, const Settings& s)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(SaveConfigFile(s, path).ok);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FileCompare, DiffNamesTheSettingsThatDifferAndLeavesOutWhatTheUnitsMeasured)
{
    const Settings base = Wall();
    Settings measured = base;  // the same settings read at another moment
    measured.input(2, 3).VideoLocked = 0;
    measured.input(1, 1).HTotal = 1500;
    measured.output(2, 1).OutputFormat = 3;
    Settings changed = measured;
    changed.output(2, 2).BlackLevel = 30;
    changed.input(1, 4).ContrastG = 80.5f;
    changed.output(2, 1).TotalProjectors = 8;
    const QString a = Save("a.tnc", base), b = Save("b.tnc", measured), c = Save("c.tnc", changed);

    const auto same = RunCli({"diff", a, b});
    EXPECT_EQ(same.status, 0) << same.err.toStdString();
    EXPECT_EQ(same.out, "");

    const auto differ = RunCli({"diff", a, c});
    EXPECT_EQ(differ.status, 4) << differ.err.toStdString();
    EXPECT_EQ(differ.out, "unit 1 channel 4: ContrastG 99.5 -> 80.5\n"
                          "unit 2 screen 5: TotalProjectors 6 -> 8\n"
                          "unit 2 screen 6: BlackLevel 26 -> 30\n");
    EXPECT_EQ(differ.err, "");

    const auto json = RunCli({"diff", "--json", c, a});
    EXPECT_EQ(json.status, 4);
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_FALSE(doc["equal"].toBool(true));
    const QJsonArray diffs = doc["differences"].toArray();
    ASSERT_EQ(diffs.size(), 3);
    EXPECT_EQ(diffs[2].toObject(), (QJsonObject{{"unit", 2}, {"screen", 6}, {"field", "BlackLevel"}, {"a", 30}, {"b", 26}}));
    EXPECT_EQ(diffs[0].toObject()["channel"].toInt(), 4);
}

TEST_F(FileCompare, FilesThatCannotBeComparedFailWithTheirReason)
{
    const QString a = Save("a.tnc", Wall());
    QFile shortFile(dir.filePath("short.tnc"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(100, '\0'));
    shortFile.close();

    struct Case {
        QStringList args;
        int status;
        QString err;
    };
    const Case cases[] = {
        {{"diff", a, dir.filePath("none.tnc")}, 1, kMsgUnableToOpen},
        {{"diff", dir.filePath("short.tnc"), a}, 1, kMsgSizeInvalid},
        {{"diff", a, a, a}, 2, "diff: unexpected argument"},
        {{"diff", a, a, "--trace", dir.filePath("t.txt")}, 2, "--trace is for a comparison with the units"},
        {{"show", "--settings", dir.filePath("none.tnc")}, 1, kMsgUnableToOpen},
    };
    for (const Case& c : cases) {
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(FileCompare, ShowSettingsGivesEachSettingOneLineAndNothingMeasured)
{
    Settings s = Wall();
    const auto run = RunCli({"show", "--settings", Save("a.tnc", s)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("unit 2 screen 6: BlackLevel 26"));
    EXPECT_TRUE(lines.contains("unit 1 channel 3: Phase 13"));
    EXPECT_TRUE(lines.contains("unit 2 screen 7: SeamGain[4] 107"));
    EXPECT_TRUE(lines.contains("unit 2 screen 5: TotalProjectors 6"));
    EXPECT_FALSE(lines.contains("unit 2 screen 7: TotalProjectors 0")) << "unit-wide values live in record 1";
    for (const char* measured : {"VideoLocked", "HTotal", "HActive", "OutputFormat", "FrameRate", "SyncSelect"})
        EXPECT_FALSE(run.out.contains(measured)) << measured;
    // 11 settings per channel; 30 values in a unit's first screen record, 22 in the others.
    EXPECT_EQ(lines.size(), 8 * 11 + 2 * (30 + 3 * 22));

    const auto json = RunCli({"show", "--settings", "--json", dir.filePath("a.tnc")});
    ASSERT_EQ(json.status, 0);
    const QJsonObject unit2 = QJsonDocument::fromJson(json.out.toUtf8()).object()["units"].toArray()[1].toObject();
    const QJsonObject screen2 = unit2["outputs"].toArray()[1].toObject();
    EXPECT_EQ(screen2["BlackLevel"].toInt(), 26);
    EXPECT_FALSE(screen2.contains("TotalProjectors"));
    EXPECT_TRUE(unit2["outputs"].toArray()[0].toObject().contains("TotalProjectors"));
    EXPECT_FALSE(unit2["inputs"].toArray()[0].toObject().contains("VideoLocked"));
}

// git with the driver set up as the help text says: a changed setting shows as its own line,
// a file read again with other measured values shows no change.
TEST_F(FileCompare, ShowSettingsIsGitsTextConversion)
{
    const QString git = QStandardPaths::findExecutable("git");
    if (git.isEmpty()) GTEST_SKIP() << "git is not installed";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("GIT_CONFIG_NOSYSTEM", "1");
    const QString repo = dir.filePath("walls");
    ASSERT_TRUE(QDir().mkpath(repo));
    const auto inRepo = [&](const QStringList& args) { return RunProgram(git, QStringList{"-C", repo} + args, env); };
    ASSERT_EQ(inRepo({"init", "-q"}).status, 0);
    ASSERT_EQ(inRepo({"config", "diff.kalvora.textconv", testing::CliPath() + " show --settings"}).status, 0);
    QFile attributes(repo + "/.gitattributes");
    ASSERT_TRUE(attributes.open(QIODevice::WriteOnly));
    attributes.write("*.tnc diff=kalvora\n");
    attributes.close();
    Settings s = Wall();
    Save("walls/hall.tnc", s);
    ASSERT_EQ(inRepo({"add", "."}).status, 0);
    ASSERT_EQ(inRepo({"-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "hall"}).status, 0);

    s.input(2, 2).VideoLocked = 0;
    s.input(2, 2).HTotal = 1111;
    Save("walls/hall.tnc", s);
    const auto measured = inRepo({"diff"});
    ASSERT_EQ(measured.status, 0) << measured.err.toStdString();
    EXPECT_FALSE(measured.out.contains("\n-unit") || measured.out.contains("\n+unit")) << measured.out.toStdString();

    s.output(2, 3).BlackLevel = 99;
    Save("walls/hall.tnc", s);
    const auto changed = inRepo({"diff", "-U0"});
    ASSERT_EQ(changed.status, 0) << changed.err.toStdString();
    QStringList edits;
    for (const QString& line : changed.out.split('\n'))
        if ((line.startsWith('-') || line.startsWith('+')) && !line.startsWith("---") && !line.startsWith("+++")) edits << line;
    EXPECT_EQ(edits, (QStringList{"-unit 2 screen 7: BlackLevel 27", "+unit 2 screen 7: BlackLevel 99"}));
}

}  // namespace
}  // namespace kalvora
