#include "platform/ini_section.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "platform/whole_file.h"

namespace kalvora {
namespace {

constexpr qsizetype kMaxSettingsBytes = 1024 * 1024;

// "COM1" for "COM1=..." or "COM1 = ...", else empty.
QString KeyOf(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq > 0 ? line.left(eq).trimmed() : QString();
}

// A value as an INI file holds it, plain or in double quotes, with the escapes QSettings writes:
// \" \\ \n \r \t and the other C escapes, \xHH.. (hex) and \0.. (octal) for other characters.
QString ValueOf(const QString& line)
{
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    const bool quoted = v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'));
    if (quoted) v = v.mid(1, v.size() - 2);
    static const QString kFrom = QStringLiteral("abfnrtv"), kTo = QStringLiteral("\a\b\f\n\r\t\v");
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != QLatin1Char('\\') || i + 1 >= v.size()) {
            out += v[i];
            continue;
        }
        const QChar c = v[++i];
        const int base = c == QLatin1Char('x') ? 16 : (c >= QLatin1Char('0') && c <= QLatin1Char('7')) ? 8 : 0;
        if (base == 0) {
            const qsizetype at = kFrom.indexOf(c);
            out += at >= 0 ? kTo[at] : c;
            continue;
        }
        qsizetype j = base == 16 ? i + 1 : i;
        uint code = 0;
        for (; j < v.size(); ++j) {
            bool ok = false;
            const int digit = QStringView(v).mid(j, 1).toInt(&ok, base);
            if (!ok) break;
            code = std::min<uint>(code * uint(base) + uint(digit), 0xFFFF);
        }
        out += QChar(char16_t(code));
        i = j - 1;
    }
    return out;
}

bool IsHexDigit(QChar c) { return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')); }

// A value as one line of the file, in double quotes, escaped as QSettings escapes it: a line
// break in a name stays a line break.
QString Quoted(const QString& value)
{
    QString out = QStringLiteral("\"");
    bool afterHex = false;  // a hex digit right after \xHH would be read as part of it
    for (const QChar c : value) {
        const bool hexNext = afterHex && IsHexDigit(c);
        afterHex = false;
        if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"')) out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t')) out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || hexNext) {
            out += QLatin1String("\\x") + QString::number(c.unicode(), 16);
            afterHex = true;
        } else {
            out += c;
        }
    }
    return out + QLatin1Char('"');
}

bool IsSection(const QString& line) { return line.trimmed().startsWith(QLatin1Char('[')); }

// The file's lines as bytes: a line that is not valid UTF-8 is kept as it is, never read.
QList<QByteArray> LinesOf(const QString& file)
{
    QByteArray bytes;
    if (!ReadWholeFile(file, kMaxSettingsBytes, bytes).ok || bytes.size() > kMaxSettingsBytes) return {};
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// A line's text; empty for one that is not valid UTF-8 (its value would name something else).
QString TextOf(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line);
    return text.toUtf8() == line ? text : QString();
}

}  // namespace

IniValues LoadIniSection(const QString& file, const QString& section)
{
    IniValues values;
    bool inSection = false;
    for (const QByteArray& bytes : LinesOf(file)) {
        const QString line = TextOf(bytes);
        if (IsSection(line)) {
            inSection = line.trimmed() == section;
            continue;
        }
        const QString key = KeyOf(line);
        if (inSection && !key.isEmpty()) values.append({key, ValueOf(line)});
    }
    return values;
}

bool SaveIniSection(const QString& file, const QString& section, const std::function<bool(const QString& key)>& owned,
                    const IniValues& values, QString* reason)
{
    QList<QByteArray> kept;
    int at = -1;
    bool inSection = false;
    for (const QByteArray& bytes : LinesOf(file)) {
        const QString line = TextOf(bytes);
        if (IsSection(line)) {
            inSection = line.trimmed() == section;
            if (inSection) at = int(kept.size());
        } else if (inSection && !KeyOf(line).isEmpty() && owned(KeyOf(line))) {
            continue;
        }
        kept << bytes;
    }
    QList<QByteArray> ours;
    for (const auto& [key, value] : values) ours << (key + QLatin1Char('=') + Quoted(value)).toUtf8();
    if (at < 0 && !ours.isEmpty()) {
        if (!kept.isEmpty() && !kept.back().isEmpty()) kept << QByteArray();
        kept << section.toUtf8();
        at = int(kept.size()) - 1;
    }
    for (int i = 0; at >= 0 && i < ours.size(); ++i) kept.insert(at + 1 + i, ours[i]);

    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray bytes = kept.join('\n');
    if (!bytes.isEmpty()) bytes += '\n';
    const FileResult r = ReplaceWholeFile(file, bytes);
    if (!r.ok && reason) *reason = r.reason;
    return r.ok;
}

}  // namespace kalvora
