#include "platform/file_name.h"

#include <QFile>

#include "platform/printable_text.h"

namespace kalvora {

std::optional<QString> ExactFileName(const QByteArray& bytes)
{
    if (bytes.contains('\0')) return std::nullopt;
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes) return std::nullopt;
    return name;
}

QString ShownFileName(const QByteArray& bytes) { return PrintableBytes(bytes); }

}  // namespace kalvora
