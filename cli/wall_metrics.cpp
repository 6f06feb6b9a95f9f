#include "cli/wall_metrics.h"

namespace kalvora::cli {
namespace {

// A label value: backslash, double quote and line feed escaped; bytes that are not printable
// ASCII (a unit's text is raw bytes) as '?'.
QByteArray LabelValue(const QByteArray& raw)
{
    QByteArray out;
    for (const char c : raw) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') out += "\\n";
        else out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

struct Family {
    QByteArray& out;
    QByteArray wall;
    void head(const char* name, const char* help)
    {
        out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + " gauge\n";
    }
    void sample(const char* name, const QByteArray& moreLabels, qint64 value)
    {
        out += QByteArray(name) + "{wall=\"" + wall + '"' + moreLabels + "} " + QByteArray::number(value) + '\n';
    }
};

}  // namespace

QByteArray WallMetricsText(const WallCheck& c)
{
    QByteArray out;
    Family f{out, LabelValue(c.wall.toUtf8())};
    f.head("kalvora_wall_up", "Whether the wall's units were found and read (1) or not (0).");
    f.sample("kalvora_wall_up", {}, c.up ? 1 : 0);
    if (c.differences) {
        f.head("kalvora_wall_differences", "Values a send of the wall's configuration file would change.");
        f.sample("kalvora_wall_differences", {}, *c.differences);
    }
    if (!c.channels.empty()) {
        f.head("kalvora_input_locked", "Whether the unit is locked to the input channel's video (1) or not (0).");
        for (const WallCheck::Channel& ch : c.channels)
            f.sample("kalvora_input_locked",
                     ",unit=\"" + QByteArray::number(ch.unit) + "\",channel=\"" + QByteArray::number(ch.channel) + '"',
                     ch.locked ? 1 : 0);
    }
    if (!c.units.empty()) {
        f.head("kalvora_unit_info", "The wall's units: RS-485 ID (through a controller) and system information text.");
        for (const WallCheck::Unit& u : c.units)
            f.sample("kalvora_unit_info",
                     ",unit=\"" + QByteArray::number(u.unit) + "\",id=\"" + LabelValue(u.id.toUtf8()) + "\",version=\"" +
                         LabelValue(u.version) + '"',
                     1);
    }
    f.head("kalvora_wall_check_status", "Exit status of the check: 0 as the file, 4 different, 1 failed, 3 gave up.");
    f.sample("kalvora_wall_check_status", {}, c.status);
    f.head("kalvora_wall_check_timestamp_seconds", "When the check ran, in seconds since 1970.");
    f.sample("kalvora_wall_check_timestamp_seconds", {}, c.time);
    return out;
}

}  // namespace kalvora::cli
