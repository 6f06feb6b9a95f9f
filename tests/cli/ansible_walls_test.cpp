// The Ansible collection kalvora.walls against six walls: simulated controllers with their own
// RS-485 IDs behind ser2net on loopback ports, raw TCP and RFC 2217 mixed, three of them
// differing from their files. One playbook run with six forks in check mode names exactly the
// differing values and sends nothing, a run fixes them, the next reports no change, and a wall
// whose server is stopped fails alone while the others finish. wall_info reads a wall.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "settings/config_file.h"
#include "support/programs.h"
#include "support/ser2net_server.h"

namespace kalvora {
namespace {

using testing::RunCli;
using testing::RunProgram;
using testing::Ser2net;
using testing::SimProcess;

struct Wall {
    QString name;
    QList<int> ids;
    Ser2net::Mode mode;
    bool drifted;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<Ser2net> server;
    QString file;
    Settings units;  // what the units held when they were read
    int phase = 0, black = 0;  // what the file of a drifted wall holds for channel 2 and screen 6
};

class AnsibleWalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        playbookProgram = QStandardPaths::findExecutable("ansible-playbook");
        if (playbookProgram.isEmpty()) GTEST_SKIP() << "ansible-playbook is not installed (scripts/install-deps.sh installs ansible-core)";
        if (Ser2net::Program().isEmpty()) GTEST_SKIP() << "ser2net is not installed";
        env = QProcessEnvironment::systemEnvironment();
        env.insert("ANSIBLE_COLLECTIONS_PATH", KALVORA_SOURCE_DIR);
        env.insert("ANSIBLE_CALLBACK_PLUGINS", KALVORA_SOURCE_DIR "/tests/cli/ansible");
        env.insert("ANSIBLE_STDOUT_CALLBACK", "results_json");
        env.insert("ANSIBLE_HOME", dir.filePath("ansible-home"));
        env.insert("ANSIBLE_LOCAL_TEMP", dir.filePath("ansible-tmp"));
        env.insert("ANSIBLE_RETRY_FILES_ENABLED", "0");
        env.insert("ANSIBLE_NOCOLOR", "1");
        env.insert("ANSIBLE_DEPRECATION_WARNINGS", "0");
        env.insert("HOME", dir.path());
    }

    // Starts the walls, reads each into its file, and changes the files of the drifted ones.
    void StartWalls()
    {
        const QList<QList<int>> ids{{3, 7}, {4, 9}, {5, 12}, {6, 14}, {8, 15}, {10, 20}};
        for (int k = 0; k < 6; ++k) {
            auto w = std::make_unique<Wall>();
            w->name = QString("wall%1").arg(k + 1);
            w->ids = ids[k];
            w->mode = k % 2 ? Ser2net::Mode::Rfc2217 : Ser2net::Mode::Raw;
            w->drifted = k == 0 || k == 3 || k == 4;
            w->sim = std::make_unique<SimProcess>(QStringList{"--mode", "controller", "--ids",
                                                              QString("%1,%2").arg(ids[k][0]).arg(ids[k][1])});
            ASSERT_FALSE(w->sim->path().isEmpty());
            w->server = std::make_unique<Ser2net>(w->sim->path(), w->mode);
            ASSERT_TRUE(w->server->start()) << w->server->error().toStdString();
            w->file = dir.filePath(w->name + ".tnc");
            const auto read = RunCli({"--com1", w->server->address(), "--com2", "none", "read", "-o", w->file});
            ASSERT_EQ(read.status, 0) << read.err.toStdString();
            ASSERT_TRUE(LoadConfigFile(w->units, w->file).ok);
            if (w->drifted) {
                Settings file = w->units;
                // Values of their own for each wall, within what the fields accept (phase -16..15).
                w->phase = (w->units.input(1, 2).Phase + 16 + 3 + k) % 32 - 16;
                w->black = (w->units.output(2, 2).BlackLevel + 40 + k) % 256;
                file.input(1, 2).Phase = w->phase;                  // channel 2
                file.output(2, 2).BlackLevel = uint8_t(w->black);  // screen 6
                ASSERT_TRUE(SaveConfigFile(file, w->file).ok);
            }
            walls.push_back(std::move(w));
        }
        WriteInventory();
    }

    void WriteInventory()
    {
        QString inventory = "walls:\n  hosts:\n";
        for (const auto& w : walls) {
            inventory += QString("    %1:\n      kalvora_port: \"%2\"\n      kalvora_ids: [%3, %4]\n      kalvora_file: \"%5\"\n")
                             .arg(w->name, w->server->address())
                             .arg(w->ids[0])
                             .arg(w->ids[1])
                             .arg(w->file);
        }
        inventory += QString("  vars:\n    ansible_connection: local\n    ansible_python_interpreter: /usr/bin/python3\n"
                             "    kalvora_cli: \"%1\"\n")
                         .arg(testing::CliPath());
        Write("inventory.yml", inventory.toUtf8());
        Write("walls.yml", R"(- name: Walls hold their files
  hosts: walls
  gather_facts: false
  tasks:
    - name: Wall holds its file
      kalvora.walls.wall:
        port: "{{ kalvora_port }}"
        ids: "{{ kalvora_ids }}"
        file: "{{ kalvora_file }}"
        cli: "{{ kalvora_cli }}"
        retries: 0
)");
    }

    void Write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // One run of the playbook with six forks: the json callback's document.
    QJsonObject Play(const QStringList& extra, qint64* ms = nullptr)
    {
        QElapsedTimer t;
        t.start();
        const auto run = RunProgram(playbookProgram,
                                    QStringList{"-i", dir.filePath("inventory.yml"), "-f", "6"} + extra +
                                        QStringList{dir.filePath("walls.yml")},
                                    env, 240000);
        if (ms) *ms = t.elapsed();
        const QJsonObject doc = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_FALSE(doc.isEmpty()) << run.out.toStdString() << run.err.toStdString();
        return doc;
    }

    static QJsonObject HostResult(const QJsonObject& doc, const QString& host)
    {
        return doc["plays"][0]["tasks"][0]["hosts"][host].toObject();
    }

    // The differences a drifted wall reports: its two changed values, file and units values.
    void ExpectDrift(const QJsonObject& result, const Wall& w)
    {
        const QJsonArray diffs = result["differences"].toArray();
        ASSERT_EQ(diffs.size(), 2) << QJsonDocument(result).toJson().toStdString();
        EXPECT_EQ(diffs[0].toObject(), (QJsonObject{{"unit", 1}, {"channel", 2}, {"field", "Phase"},
                                                     {"command", "ICPHOTN channel 2"}, {"file", w.phase},
                                                     {"units", w.units.input(1, 2).Phase}}));
        EXPECT_EQ(diffs[1].toObject(), (QJsonObject{{"unit", 2}, {"screen", 6}, {"field", "BlackLevel"},
                                                     {"command", "BLKGN screen 6"}, {"file", w.black},
                                                     {"units", w.units.output(2, 2).BlackLevel}}));
    }

    QTemporaryDir dir;
    QString playbookProgram;
    QProcessEnvironment env;
    QList<std::shared_ptr<Wall>> walls;
};

TEST_F(AnsibleWalls, CheckThenApplyThenNoChangeAndADeadWallFailsAlone)
{
    StartWalls();
    if (HasFatalFailure()) return;

    const QJsonObject check = Play({"--check", "--diff"});
    for (int k = 0; k < 6; ++k) {
        const Wall& w = *walls[k];
        SCOPED_TRACE(w.name.toStdString());
        const QJsonObject r = HostResult(check, w.name);
        EXPECT_FALSE(r["failed"].toBool()) << r["msg"].toString().toStdString();
        EXPECT_EQ(r["changed"].toBool(), w.drifted);
        if (!w.drifted) {
            EXPECT_TRUE(r["differences"].toArray().isEmpty());
            continue;
        }
        ExpectDrift(r, w);
        const QJsonObject diff = r["diff"].toObject();
        EXPECT_EQ(diff["before"].toString(), QString("unit 1 channel 2: Phase %1\nunit 2 screen 6: BlackLevel %2\n")
                                                 .arg(w.units.input(1, 2).Phase)
                                                 .arg(w.units.output(2, 2).BlackLevel));
        EXPECT_EQ(diff["after"].toString(),
                  QString("unit 1 channel 2: Phase %1\nunit 2 screen 6: BlackLevel %2\n").arg(w.phase).arg(w.black));
        // Check mode sent nothing.
        EXPECT_EQ(RunCli({"--com1", w.server->address(), "--com2", "none", "diff", w.file}).status, 4);
    }

    const QJsonObject apply = Play({});
    for (int k = 0; k < 6; ++k) {
        const Wall& w = *walls[k];
        SCOPED_TRACE(w.name.toStdString());
        const QJsonObject r = HostResult(apply, w.name);
        EXPECT_FALSE(r["failed"].toBool()) << r["msg"].toString().toStdString();
        EXPECT_EQ(r["changed"].toBool(), w.drifted);
        if (w.drifted) {
            ExpectDrift(r, w);
            EXPECT_EQ(r["sent"].toInt(), 2);
        }
    }

    qint64 six = 0, one = 0;
    const QJsonObject again = Play({}, &six);
    for (const auto& w : walls) {
        const QJsonObject stats = again["stats"][w->name].toObject();
        EXPECT_EQ(stats["changed"].toInt(-1), 0) << w->name.toStdString();
        EXPECT_EQ(stats["failures"].toInt(-1), 0) << w->name.toStdString();
    }
    Play({"--limit", "wall1"}, &one);
    std::printf("six walls with six forks: %lld ms; one wall: %lld ms (%.2f times)\n", static_cast<long long>(six),
                static_cast<long long>(one), one ? double(six) / double(one) : 0.0);

    walls[1]->server->stop();
    const QJsonObject dead = Play({});
    for (const auto& w : walls) {
        const QJsonObject stats = dead["stats"][w->name].toObject();
        const QJsonObject r = HostResult(dead, w->name);
        if (w == walls[1]) {
            EXPECT_EQ(stats["failures"].toInt(), 1);
            EXPECT_TRUE(r["failed"].toBool());
            EXPECT_TRUE(r["msg"].toString().contains("refused the connection")) << r["msg"].toString().toStdString();
        } else {
            EXPECT_EQ(stats["failures"].toInt(-1), 0) << w->name.toStdString();
            EXPECT_EQ(stats["ok"].toInt(), 1) << w->name.toStdString();
        }
    }
}

TEST_F(AnsibleWalls, UnitsOtherThanExpectedFailTheHost)
{
    SimProcess sim({"--mode", "controller", "--ids", "11,23"});
    Ser2net server(sim.path(), Ser2net::Mode::Rfc2217);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    const QString file = dir.filePath("w.tnc");
    ASSERT_EQ(RunCli({"--com1", server.address(), "--com2", "none", "read", "-o", file}).status, 0);
    const auto run = RunProgram(QStandardPaths::findExecutable("ansible"),
                                {"localhost", "-c", "local", "-e", "ansible_python_interpreter=/usr/bin/python3", "-m",
                                 "kalvora.walls.wall", "-a",
                                 QString("port=%1 file=%2 ids=11,22 cli=%3").arg(server.address(), file, testing::CliPath())},
                                env, 120000);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.out.contains("the controller reports the units 11, 23, not the expected 11, 22")) << run.out.toStdString();
}

TEST_F(AnsibleWalls, WallInfoReadsIdsVersionsLocksAndEveryValue)
{
    SimProcess sim({"--mode", "controller", "--ids", "13,29", "--video", "2"});
    Ser2net server(sim.path(), Ser2net::Mode::Raw);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    Write("info.yml", QString(R"(- hosts: localhost
  gather_facts: false
  tasks:
    - kalvora.walls.wall_info:
        port: "%1"
        cli: "%2"
      register: wall
)")
                          .arg(server.address(), testing::CliPath())
                          .toUtf8());
    const auto run = RunProgram(playbookProgram,
                                {"-i", "localhost,", "-c", "local", "-e", "ansible_python_interpreter=/usr/bin/python3",
                                 dir.filePath("info.yml")},
                                env, 120000);
    ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    const QJsonObject r = HostResult(QJsonDocument::fromJson(run.out.toUtf8()).object(), "localhost");
    EXPECT_FALSE(r["changed"].toBool(true));
    const QJsonObject found = r["found"].toObject();
    EXPECT_EQ(found["mode"].toString(), "controller");
    EXPECT_EQ(found["ids"].toArray(), (QJsonArray{13, 29}));
    EXPECT_EQ(found["versions"].toArray().size(), 2);
    EXPECT_FALSE(found["versions"].toArray()[0].toString().isEmpty());
    const QJsonArray channels = r["channels"].toArray();
    ASSERT_EQ(channels.size(), 8);
    for (int n = 1; n <= 8; ++n) {
        const QJsonObject c = channels[n - 1].toObject();
        EXPECT_EQ(c["channel"].toInt(), n);
        EXPECT_EQ(c["locked"].toBool(), (n - 1) % 4 < 2) << n;
    }
    const QJsonArray units = r["units"].toArray();
    ASSERT_EQ(units.size(), 2);
    EXPECT_TRUE(units[1].toObject()["outputs"].toArray()[3].toObject().contains("SeamGain"));
}

}  // namespace
}  // namespace kalvora
