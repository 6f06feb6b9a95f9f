#pragma once
// Text from outside (a file or device name, a process name from a lock file, a unit's reply) as
// it may be shown in a message or on a terminal: control characters and bytes that are not
// valid UTF-8 as \xHH, so nothing can move the cursor, clear the screen or hide what follows.

#include <QByteArray>
#include <QString>

namespace kalvora {

QString PrintableBytes(const QByteArray& bytes);
QString PrintableText(const QString& text);
// As PrintableText(), the line breaks of a message of several lines kept.
QString PrintableLines(const QString& text);

}  // namespace kalvora
