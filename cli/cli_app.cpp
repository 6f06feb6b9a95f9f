#include "cli/cli_app.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/diff_report.h"
#include "cli/json_output.h"
#include "cli/ports_command.h"
#include "cli/show_command.h"
#include "cli/records_report.h"
#include "cli/session.h"
#include "cli/terminal_operator.h"
#include "cli/wall_metrics.h"
#include "link/commands.h"
#include "link/connection.h"
#include "link/link.h"
#include "link/queries.h"
#include "link/traffic_trace.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/serial_devices.h"
#include "platform/serial_port.h"
#include "platform/signal_watch.h"
#include "platform/whole_file.h"
#include "settings/config_file.h"
#include "operations/bulk_send.h"
#include "settings/main_flags.h"
#include "settings/settings_comparison.h"
#include "operations/record_values.h"

namespace kalvora::cli {
namespace {

constexpr int kExitDifferent = 4;  // diff: the file and the units differ

const QString kMsgReadFailed = QStringLiteral(
    "Error! The units did not answer the read. Click Retry to read them again. Click Cancel to give up.");
const QString kMsgCountFailed = QStringLiteral(
    "Error! The controller did not answer NTN. Click Retry to ask again. Click Cancel to give up.");

// Why a configuration file could not be saved at `file`, found before the units are read: a
// missing or read-only folder, a folder or a device in the file's place. Empty when it can.
QString OutputPathProblem(const QString& file)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) return info.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                                              : QStringLiteral("not a regular file");
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    if (::access(dir.constData(), W_OK | X_OK) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

int Searched(Session& s)
{
    if (s.NoPortToSearch()) return kExitFailed;
    if (!Search(s)) return s.GaveUpOr(kExitFailed);
    int units = 1;
    if (s.link.throughController()) {
        const bool counted = RetryWhileFailing(s, kMsgCountFailed, [&] { return (units = QueryUnitCount(s.link)) > 0; });
        if (!counted) return s.GaveUpOr(kExitFailed);
    }
    PrintConnection(s, units);
    return s.GaveUpOr(kExitOk);
}

int Read(Session& s, const QString& file)
{
    TerminalOperator& op = s.op;
    // "-": the file's bytes go to standard output, and what is said about the run to standard
    // error.
    const bool toStdout = file == QLatin1String("-");
    if (!toStdout) {
        const QString problem = OutputPathProblem(file);
        if (!problem.isEmpty()) {
            ReportFileFailure(op, {false, kMsgUnableToCreate, problem}, file);
            return kExitFailed;
        }
    }
    if (s.NoPortToSearch()) return kExitFailed;
    if (!Search(s)) return s.GaveUpOr(kExitFailed);
    if (!RetryWhileFailing(s, kMsgReadFailed, [&] { return ReadAllUnits(s.link, s.settings); }))
        return s.GaveUpOr(kExitFailed);
    if (toStdout) {
        const QByteArray image = ConfigImage(s.settings);
        WriteRaw(stdout, image.constData(), size_t(image.size()));
        PrintConnection(s, s.flags.UnitCount, stderr);
        return s.GaveUpOr(kExitOk);
    }
    const ConfigFileResult saved = SaveConfigFile(s.settings, file);
    if (!saved.ok) {
        ReportFileFailure(op, saved, file);
        return kExitFailed;
    }
    PrintConnection(s, s.flags.UnitCount);
    if (op.report) op.report->saved = true;
    else Print(stdout, QStringLiteral("saved: %1\n").arg(file));
    return s.GaveUpOr(kExitOk);
}

int SearchCommand(const CliOptions& o, TerminalOperator& op)
{
    Session s(o, op);
    return s.Finish(Searched(s));
}

int ReadCommand(const CliOptions& o, TerminalOperator& op)
{
    Session s(o, op);
    return s.Finish(Read(s, o.output));
}

// Whether the file's wall needs the second unit (more than four projectors).
bool NeedsTwoUnits(const Settings& file) { return file.output(1, 1).TotalProjectors > 4; }

// Units reachable on the link found: through a controller its count (at most 2), else 1.
int ReachableUnits(Session& s)
{
    if (!s.link.throughController()) return 1;
    return std::min(QueryUnitCount(s.link), 2);
}

QString TwoUnitsMissing(const QString& file)
{
    return QStringLiteral("%1 plans a wall of more than four projectors, which needs two units, and only one unit "
                          "is reachable.")
        .arg(file);
}

QString SentSummary(int sent) { return QStringLiteral("sent: %1\n").arg(CommandCountText(sent)); }

int SendCommand(const CliOptions& o, TerminalOperator& op)
{
    const QString& file = o.operands.first();
    Settings fileSettings;
    if (!ReadConfigFile(fileSettings, file, op)) return kExitFailed;

    Session s(o, op);
    if (!Search(s)) return s.Finish(s.GaveUpOr(kExitFailed));
    Settings units;
    int reachable = 0;
    if (o.changed) {
        if (!RetryWhileFailing(s, kMsgReadFailed, [&] { return ReadAllUnits(s.link, units); }))
            return s.Finish(s.GaveUpOr(kExitFailed));
        reachable = s.flags.UnitCount;
    } else {
        reachable = ReachableUnits(s);
        if (reachable <= 0) {
            if (!s.link.sequenceStopped()) op.showMessage(kMsgNotDetectedByController);
            return s.Finish(s.GaveUpOr(kExitFailed));
        }
    }
    // --json: what the search found, whatever the send does next.
    if (op.report) PrintConnection(s, reachable);
    if (NeedsTwoUnits(fileSettings) && reachable < 2) {
        op.showMessage(TwoUnitsMissing(file) + QStringLiteral(" Nothing was sent."));
        return s.Finish(kExitFailed);
    }
    // Every unit found is sent to, as the window sends to every unit its connection found:
    // with two behind the controller the second takes the wall-wide settings and its screens
    // also for a wall of four or fewer, so the same file leaves both units alike either way.
    s.flags.UnitCount = std::clamp(reachable, 1, 2);

    s.settings = fileSettings;
    CommandSet& commands = s.core.commands();
    RecordValues values(s.settings, commands, s.link);
    BulkSend send(commands, s.link, s.settings, values);
    if (o.changed) send.OnlyChangedFrom = &units;
    // A first Ctrl-C (or SIGTERM, SIGHUP) lets the command on the line finish, then stops.
    s.stopAfterCommand = true;
    struct Watch final : BulkObserver {
        const CliOptions& o;
        TerminalOperator& op;
        Session& s;
        Watch(const CliOptions& options, TerminalOperator& terminal, Session& session)
            : o(options), op(terminal), s(session)
        {
        }
        void Progress(const BulkProgress& p) override
        {
            if (op.report) op.report->commands << RunReport::Command{p.k, p.n, p.unit, p.what};
            if (!o.quiet) Print(stderr, QStringLiteral("send: %1\n").arg(BulkStepText(p)));
        }
        bool ShouldStop() override { return s.signalWatch.received() != 0; }
    } watch(o, op, s);
    const BulkOutcome outcome = send.Run(watch);
    if (op.report) {
        op.report->sent = send.CommandsSent();
        for (const BulkProgress& p : send.CommandsSkipped()) op.report->markCommand(p.k, RunReport::Outcome::Skipped);
        if (outcome == BulkOutcome::InvalidValue) op.report->markLastCommand(RunReport::Outcome::Invalid);
        if (outcome == BulkOutcome::LinkFailed) op.report->markLastCommand(RunReport::Outcome::Failed);
    }
    // What the units took is what they acknowledged, whatever command the send had reached.
    const QString took = CommandCountText(send.CommandsSent());
    if (outcome == BulkOutcome::Stopped) {
        const BulkProgress& p = send.LastCommand();
        op.showMessage(p.k > 0 ? QStringLiteral("interrupted after command %1 of %2; the units took %3 and are partly "
                                                "configured")
                                     .arg(p.k)
                                     .arg(p.n)
                                     .arg(took)
                               : QStringLiteral("interrupted before the first command; nothing was sent"));
        return s.Finish(s.signalWatch.exitStatus());
    }
    if (outcome == BulkOutcome::LinkFailed && send.LastCommand().k > 0) {
        const BulkProgress& p = send.LastCommand();
        const QString how = s.port.isOpen() ? QStringLiteral("the units stopped accepting commands at")
                                            : QStringLiteral("the port failed at");
        op.showMessage(QStringLiteral("%1 command %2 of %3 (unit %4: %5); the units took %6 and are partly configured")
                           .arg(how)
                           .arg(p.k)
                           .arg(p.n)
                           .arg(p.unit)
                           .arg(p.what, took));
    }
    if (outcome != BulkOutcome::Done) return s.Finish(s.GaveUpOr(kExitFailed));
    PrintConnection(s, s.flags.UnitCount);
    if (!op.report) Print(stdout, SentSummary(send.CommandsSent()));
    const QList<BulkProgress>& skipped = send.CommandsSkipped();
    for (const BulkProgress& p : skipped)
        op.showMessage(QStringLiteral("not sent: command %1 of %2, unit %3: %4 (its value is out of range)")
                           .arg(p.k)
                           .arg(p.n)
                           .arg(p.unit)
                           .arg(p.what));
    // A send that left values out has not put the file on the units: it fails, with a summary.
    if (!skipped.isEmpty()) {
        op.showMessage(QStringLiteral("%1 of %2 commands not sent: their values are out of range; the units keep "
                                      "their own values there")
                           .arg(skipped.size())
                           .arg(skipped.first().n));
        return s.Finish(s.GaveUpOr(kExitFailed));
    }
    // --save: the units keep what they now hold over a power cycle ("System Save Tornel(s)").
    if (o.save) {
        for (int u = 1; u <= s.flags.UnitCount; ++u)
            if (!commands.SendSystemSave(u)) {
                op.showMessage(QStringLiteral("the settings were sent, but unit %1 did not take the system save").arg(u));
                return s.Finish(s.GaveUpOr(kExitFailed));
            }
        if (!op.report) Print(stdout, QStringLiteral("saved in the units\n"));
    }
    return s.Finish(s.GaveUpOr(kExitOk));
}

// Two files: the settings they differ in; what the units measure is left out.
int FilesDiff(const CliOptions& o, TerminalOperator& op)
{
    Settings a, b;
    if (!ReadConfigFile(a, o.operands[0], op) || !ReadConfigFile(b, o.operands[1], op)) return kExitFailed;
    const std::vector<SettingDifference> diffs = CompareSettings(a, b);
    const std::string text = o.json ? SettingsDiffJson(diffs) : SettingsDiffText(diffs);
    WriteRaw(stdout, text);
    return diffs.empty() ? kExitOk : kExitDifferent;
}

// Reads the units and finds what a send of `fileSettings` would carry that they do not hold,
// from the same plan the send runs: the units it would address, the channels it would visit,
// the values as it would take them. kExitOk when compared; else the status, the operator told.
int CompareWithUnits(Session& s, const Settings& fileSettings, const QString& file, std::vector<CarriedDifference>& diffs,
                     bool& reached)
{
    TerminalOperator& op = s.op;
    if (!Search(s)) return s.GaveUpOr(kExitFailed);
    if (!RetryWhileFailing(s, kMsgReadFailed, [&] { return ReadAllUnits(s.link, s.settings); }))
        return s.GaveUpOr(kExitFailed);
    reached = true;
    if (NeedsTwoUnits(fileSettings) && s.flags.UnitCount < 2) {
        op.showMessage(TwoUnitsMissing(file));
        return s.GaveUpOr(kExitFailed);
    }
    // What a send of the file would carry, from the same plan the send runs: the units it would
    // address (every unit the read found), the channels it would visit, the values as it would
    // take them.
    Settings planned = fileSettings;
    CommandSet commands(s.link, planned, ReadBackView::none());
    RecordValues values(planned, commands, s.link);
    BulkSend send(commands, s.link, planned, values);
    const bool planOk = send.Differences(s.settings, diffs);
    if (!planOk) {
        op.showMessage(QStringLiteral("%1 plans no projector count from 1 to 8; a send of it would stop before the "
                                      "first command.")
                           .arg(file));
        return kExitFailed;
    }
    return kExitOk;
}

int DiffCommand(const CliOptions& o, TerminalOperator& op)
{
    if (o.operands.size() == 2) return FilesDiff(o, op);
    const QString& file = o.operands.first();
    Settings fileSettings;
    if (!ReadConfigFile(fileSettings, file, op)) return kExitFailed;
    Session s(o, op);
    std::vector<CarriedDifference> diffs;
    bool reached = false;
    const int compared = CompareWithUnits(s, fileSettings, file, diffs, reached);
    if (compared != kExitOk) return s.Finish(compared);
    const std::string text = o.json ? DiffJson(diffs) : DiffText(diffs);
    WriteRaw(stdout, text);
    return s.Finish(s.GaveUpOr(diffs.empty() ? kExitOk : kExitDifferent));
}

// diff FILE for monitoring: the outcome also as metrics, written whatever it is.
int CheckCommand(const CliOptions& o, TerminalOperator& op)
{
    const QString& file = o.operands.first();
    WallCheck check;
    check.wall = o.wall;
    check.time = QDateTime::currentSecsSinceEpoch();
    std::vector<CarriedDifference> diffs;
    int status = kExitFailed;
    Settings fileSettings;
    std::optional<Session> session;
    if (ReadConfigFile(fileSettings, file, op)) {
        Session& s = session.emplace(o, op);
        status = CompareWithUnits(s, fileSettings, file, diffs, check.up);
        if (check.up) {
            for (int u = 1; u <= std::min(s.flags.UnitCount, 2); ++u) {
                for (int i = 1; i < kRecordsPerUnit; ++i)
                    check.channels.push_back({u, UnitToWall(u, i), s.settings.IsChannelLocked(u, i)});
                const QString id = s.link.throughController() ? QString::number(s.link.unitId(u)) : QString();
                check.units.push_back({u, id, s.link.unitInfoText(u)});
            }
        }
        if (status == kExitOk) {
            check.differences = int(diffs.size());
            status = s.GaveUpOr(diffs.empty() ? kExitOk : kExitDifferent);
            const std::string text = o.json ? DiffJson(diffs) : DiffText(diffs);
            WriteRaw(stdout, text);
        }
    }
    check.status = status;
    if (!o.metrics.isEmpty()) {
        const FileResult written = WriteOutputFile(o.metrics, WallMetricsText(check));
        if (!written.ok) {
            op.showMessage(QStringLiteral("cannot write the metrics to %1: %2").arg(o.metrics, written.reason));
            status = kExitFailed;
        }
    }
    return session ? session->Finish(status) : status;
}

// The devices, with the COM ports the search would use them as (a session resolves them as
// for a search, and opens nothing).
int PortsCommand(const CliOptions& o, TerminalOperator& op)
{
    const Session s(o, op);
    const QList<PortListing> ports = ListPorts(SystemSerialDeviceInfos(), s.port.device(1), s.port.device(2),
                                               [](const QString& d) { return DeviceHolder(d); });
    if (ports.isEmpty() && !o.json) Print(stderr, QStringLiteral("kalvora-cli: no serial ports found\n"));
    const std::string text = o.json ? PortsJson(ports) : ports.isEmpty() ? std::string() : PortsText(ports);
    WriteRaw(stdout, text);
    return kExitOk;
}

}  // namespace

int RunCommand(const QStringList& args, const QList<QByteArray>& notText, bool& outputIsTheResult);

int Run(const QStringList& args, const QList<QByteArray>& notText)
{
    bool outputIsTheResult = true;
    int status = RunCommand(args, notText, outputIsTheResult);
    // What went to standard output counts only once it is really written (a full disk, a
    // closed pipe). Where the output is what was asked for (a file's bytes, a listing, a
    // comparison) the run has failed; where it only reports work done on the units or in a
    // file, that work stands and the status says the report was lost.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = StandardOutputError() ? StandardOutputError() : errno;
        Print(stderr, QStringLiteral("kalvora-cli: cannot write to standard output: %1\n")
                          .arg(QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
        if (status == kExitOk) status = outputIsTheResult ? kExitFailed : kExitOutputLost;
    }
    return status;
}

// --json stands among the options (before "--"), whether or not the rest could be read.
bool JsonAsked(const QStringList& args)
{
    for (const QString& word : args) {
        if (word == QLatin1String("--")) return false;
        if (word == QLatin1String("--json")) return true;
    }
    return false;
}

// A bad command line: the usage fault, and with --json the document of a failed run.
int BadCommandLine(const QStringList& args, const ParsedCommandLine& parsed, const QString& problem)
{
    const int status = Usage(problem);
    if (JsonAsked(args)) {
        RunReport report;
        report.command = parsed.options.command;
        report.messages << QStringLiteral("kalvora-cli: ") + problem;
        const std::string json = RunReportJson(report, status);
        WriteRaw(stdout, json);
    }
    return status;
}

int RunCommand(const QStringList& args, const QList<QByteArray>& notText, bool& outputIsTheResult)
{
    const ParsedCommandLine parsed = ParseCommandLine(args);
    const CliOptions& o = parsed.options;
    outputIsTheResult = !(o.command == QLatin1String("search") || o.command == QLatin1String("send") ||
                          (o.command == QLatin1String("read") && o.output != QLatin1String("-")));
    if (o.help) {
        Print(stdout, HelpText());
        return kExitOk;
    }
    if (o.version) {
        Print(stdout, QStringLiteral("kalvora-cli %1\n").arg(QLatin1String(KALVORA_VERSION)));
        return kExitOk;
    }
    // A name that is not text would be turned into another name: refused before anything else.
    if (!notText.isEmpty()) return BadCommandLine(args, parsed, ArgumentNotTextProblem(notText.first()));
    if (!parsed.error.isEmpty()) return BadCommandLine(args, parsed, parsed.error);

    clock::setScale(o.clockScale);
    TerminalOperator op;
    op.verbose = o.verbose;
    // --json of search, read and send: one document at the end of the run.
    RunReport report;
    report.command = o.command;
    if (o.json && QStringList{"search", "read", "send"}.contains(o.command)) op.report = &report;
    if (op.report && o.command != QLatin1String("search")) report.file = o.command == QLatin1String("read") ? o.output : o.operands.value(0);
    op.retries = o.retries;
    op.yesNoAnswer = false;
    // One handler for each command of the command-line table.
    static constexpr struct {
        const char* name;
        int (*run)(const CliOptions&, TerminalOperator&);
    } kHandlers[] = {{"show", Show},
                     {"search", SearchCommand},
                     {"read", ReadCommand},
                     {"send", SendCommand},
                     {"diff", DiffCommand},
                     {"check", CheckCommand},
                     {"ports", PortsCommand}};
    for (const auto& h : kHandlers) {
        if (o.command != QLatin1String(h.name)) continue;
        const int status = h.run(o, op);
        op.finishRun(status == kExitOk);
        // show, diff and ports print their own document when they succeed; a failure gets the
        // run's document with what was told.
        const bool failed = status != kExitOk && !(o.command == QLatin1String("diff") && status == kExitDifferent);
        if (!op.report && o.json && failed) {
            report.messages = op.told();
            op.report = &report;
        }
        if (op.report) {
            const std::string json = RunReportJson(report, status);
            WriteRaw(stdout, json);
        }
        return status;
    }
    return Usage(QStringLiteral("unknown command '%1'").arg(o.command));
}

}  // namespace kalvora::cli
