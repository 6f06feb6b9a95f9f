#include "platform/printable_text.h"

#include <QStringList>
#include <algorithm>

namespace kalvora {
namespace {

// C0 controls, DEL and the C1 controls (which some terminals act on as escape sequences).
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void AppendEscaped(QString& shown, const QByteArray& utf8)
{
    for (const char b : utf8) shown += QString::asprintf("\\x%02X", uchar(b));
}

}  // namespace

QString PrintableBytes(const QByteArray& bytes)
{
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        // The longest piece from here (one UTF-8 sequence is at most 4 bytes) that is text.
        qsizetype length = std::min<qsizetype>(4, bytes.size() - at);
        QString piece;
        for (; length > 0; --length) {
            const QByteArray raw = bytes.mid(at, length);
            piece = QString::fromUtf8(raw);
            if (piece.toUtf8() == raw && piece.size() <= 2 && piece.toUcs4().size() == 1) break;
        }
        if (length == 0) {
            AppendEscaped(shown, bytes.mid(at, 1));
            ++at;
            continue;
        }
        if (IsControl(piece.toUcs4().first())) AppendEscaped(shown, bytes.mid(at, length));
        else shown += piece;
        at += length;
    }
    return shown;
}

QString PrintableText(const QString& text) { return PrintableBytes(text.toUtf8()); }

QString PrintableLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines) l = PrintableText(l);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace kalvora
