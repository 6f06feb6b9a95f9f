// kalvora-cli check against simulated controllers: the metrics file of a wall that holds its
// file, of one that has drifted and of one that cannot be reached, read back with a parser of
// the text format that node_exporter's textfile collector takes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "cli/wall_metrics.h"
#include "settings/config_file.h"
#include "support/programs.h"

namespace kalvora {
namespace {

using testing::RunCli;
using testing::SimProcess;

// The samples of a metrics text, "name{a="x",b="y"}" (labels sorted) to value; an error text
// for anything the format does not allow: a sample before its TYPE, a family split in two, a
// TYPE given twice, a bad name, label or escape, a value that is no number, a repeated sample.
struct Parsed {
    QMap<QString, double> samples;
    QString error;
};

Parsed ParseMetrics(const QByteArray& text)
{
    Parsed p;
    static const QRegularExpression kName(R"(^[a-zA-Z_:][a-zA-Z0-9_:]*$)");
    static const QRegularExpression kLabel(R"(^[a-zA-Z_][a-zA-Z0-9_]*$)");
    QSet<QString> typed, ended;
    QString current;
    if (!text.endsWith('\n')) p.error = "no newline at the end";
    for (const QByteArray& raw : text.split('\n')) {
        if (!p.error.isEmpty()) break;
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty()) continue;
        if (line.startsWith("# ")) {
            const QStringList words = line.split(' ');
            if (words.size() < 3 || !kName.match(words[2]).hasMatch()) p.error = "bad comment: " + line;
            else if (words[1] == "TYPE") {
                if (typed.contains(words[2]) || words.size() != 4 || words[3] != "gauge") p.error = "bad TYPE: " + line;
                typed << words[2];
            }
            continue;
        }
        qsizetype at = 0;
        while (at < line.size() && line[at] != '{' && line[at] != ' ') ++at;
        const QString name = line.left(at);
        if (!kName.match(name).hasMatch()) p.error = "bad name: " + line;
        if (!typed.contains(name)) p.error = "sample before its TYPE: " + line;
        if (name != current) {
            if (ended.contains(name)) p.error = "family split: " + line;
            ended << current;
            current = name;
        }
        QStringList labels;
        if (at < line.size() && line[at] == '{') {
            ++at;
            while (at < line.size() && line[at] != '}') {
                const qsizetype eq = line.indexOf('=', at);
                if (eq < 0 || eq + 1 >= line.size() || line[eq + 1] != '"') {
                    p.error = "bad label: " + line;
                    break;
                }
                const QString label = line.mid(at, eq - at);
                if (!kLabel.match(label).hasMatch()) p.error = "bad label name: " + line;
                QString value;
                qsizetype k = eq + 2;
                for (; k < line.size() && line[k] != '"'; ++k) {
                    if (line[k] != '\\') {
                        value += line[k];
                        continue;
                    }
                    if (++k >= line.size() || !QString("\\\"n").contains(line[k])) p.error = "bad escape: " + line;
                    else value += line[k] == 'n' ? QChar('\n') : line[k];
                }
                if (k >= line.size()) {
                    p.error = "unended label value: " + line;
                    break;
                }
                labels << label + "=\"" + value + "\"";
                at = k + 1;
                if (at < line.size() && line[at] == ',') ++at;
            }
            ++at;
        }
        labels.sort();
        bool ok = false;
        const double value = line.mid(at).trimmed().toDouble(&ok);
        if (at >= line.size() || line[at] != ' ' || !ok) p.error = "bad value: " + line;
        const QString key = name + "{" + labels.join(',') + "}";
        if (p.samples.contains(key)) p.error = "repeated sample: " + line;
        p.samples[key] = value;
    }
    return p;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WallCheckTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(WallCheckTest, MetricsOfAWallAsItsFileOfADriftedOneAndOfADeadOne)
{
    // Two controllers of their own IDs; inputs 1..3 locked, channel 4 of each unit without video.
    SimProcess hall({"--mode", "controller", "--ids", "4,11", "--video", "3"});
    ASSERT_FALSE(hall.path().isEmpty());
    const QString file = dir.filePath("hall.tnc"), drifted = dir.filePath("drifted.tnc");
    const QStringList ports{"--com1", hall.path(), "--com2", "none"};
    ASSERT_EQ(RunCli(ports + QStringList{"read", "-o", file}).status, 0);
    Settings s;
    ASSERT_TRUE(LoadConfigFile(s, file).ok);
    s.output(2, 3).BlackLevel = 61;
    s.output(1, 2).RightHaloWidth = 17;
    ASSERT_TRUE(SaveConfigFile(s, drifted).ok);

    struct Case {
        const char* wall;
        QString file;
        QStringList ports;
        int status;
        double up, differences;  // -1: no sample
    };
    const Case cases[] = {
        {"hall", file, ports, 0, 1, 0},
        {"hall-b", drifted, ports, 4, 1, 2},
        {"dock_3", file, {"--com1", dir.filePath("gone"), "--com2", "none"}, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        const QString out = dir.filePath(QString(c.wall) + ".prom");
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const auto run = RunCli(c.ports + QStringList{"check", c.file, "--wall", c.wall, "--metrics", out});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        const Parsed m = ParseMetrics(ReadFile(out));
        ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
        const QString w = QString("wall=\"%1\"").arg(c.wall);
        EXPECT_EQ(m.samples.value("kalvora_wall_up{" + w + "}", -1), c.up);
        EXPECT_EQ(m.samples.value("kalvora_wall_differences{" + w + "}", -1), c.differences);
        EXPECT_EQ(m.samples.value("kalvora_wall_check_status{" + w + "}", -1), c.status);
        const double time = m.samples.value("kalvora_wall_check_timestamp_seconds{" + w + "}", -1);
        EXPECT_GE(time, before);
        EXPECT_LE(time, QDateTime::currentSecsSinceEpoch());
        if (c.up == 0) {
            EXPECT_EQ(m.samples.size(), 3) << "only what is known of a wall that cannot be reached";
            continue;
        }
        for (int channel = 1; channel <= 8; ++channel) {
            const QString key = QString("kalvora_input_locked{channel=\"%1\",unit=\"%2\",%3}")
                                    .arg(channel)
                                    .arg(channel <= 4 ? 1 : 2)
                                    .arg(w);
            EXPECT_EQ(m.samples.value(key, -1), channel % 4 == 0 ? 0 : 1) << key.toStdString();
        }
        QStringList units;
        for (auto it = m.samples.begin(); it != m.samples.end(); ++it)
            if (it.key().startsWith("kalvora_unit_info")) units << it.key();
        ASSERT_EQ(units.size(), 2);
        static const QRegularExpression unit1("id=\"4\",unit=\"1\",version=\"[^\"]+\"");
        static const QRegularExpression unit2("id=\"11\",unit=\"2\",version=\"[^\"]+\"");
        EXPECT_EQ(units.filter(unit1).size(), 1) << units.join(' ').toStdString();
        EXPECT_EQ(units.filter(unit2).size(), 1) << units.join(' ').toStdString();
    }
    const auto drift = RunCli(ports + QStringList{"check", drifted, "--wall", "x"});
    EXPECT_EQ(drift.out, "unit 1 screen 2: RightHaloWidth file 17 units 0\n"
                         "unit 2 screen 7: BlackLevel file 61 units 0\n");
}

TEST_F(WallCheckTest, AMetricsFileThatCannotBeWrittenFailsTheCheck)
{
    const auto noFolder = RunCli({"--com1", dir.filePath("gone"), "--com2", "none", "check", dir.filePath("a.tnc"),
                                  "--wall", "w", "--metrics", dir.filePath("no/such/w.prom")});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_TRUE(noFolder.err.contains("cannot write the metrics to " + dir.filePath("no/such/w.prom")))
        << noFolder.err.toStdString();
}

// Label values carry what a unit or an operator gave: escaped as the format wants, and
// bytes that are not printable ASCII replaced.
TEST(WallMetrics, LabelValuesAreEscaped)
{
    cli::WallCheck c;
    c.wall = "w";
    c.up = true;
    c.units.push_back({1, "3", QByteArray("V\"1\\2\n\x01", 7)});
    const Parsed m = ParseMetrics(cli::WallMetricsText(c));
    ASSERT_TRUE(m.error.isEmpty()) << m.error.toStdString();
    EXPECT_TRUE(m.samples.contains("kalvora_unit_info{id=\"3\",unit=\"1\",version=\"V\"1\\2\n?\",wall=\"w\"}"))
        << m.samples.keys().join(' ').toStdString();
}

}  // namespace
}  // namespace kalvora
