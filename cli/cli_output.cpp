#include "cli/cli_output.h"

#include <cerrno>

#include "cli/cli_app.h"
#include "cli/terminal_operator.h"
#include "platform/printable_text.h"
#include "settings/config_file.h"

namespace kalvora::cli {

namespace {
int firstStandardOutputError = 0;
}  // namespace

void WriteRaw(std::FILE* f, const char* data, size_t size)
{
    errno = 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if ((std::fflush(f) != 0 || !written) && f == stdout && firstStandardOutputError == 0)
        firstStandardOutputError = errno ? errno : EIO;
}

int StandardOutputError() { return firstStandardOutputError; }

void Print(std::FILE* f, const QString& text)
{
    // Names and texts from outside reach the terminal with their control characters escaped.
    const QByteArray b = PrintableLines(text).toUtf8();
    WriteRaw(f, b.constData(), size_t(b.size()));
}

int Usage(const QString& problem)
{
    Print(stderr, QStringLiteral("kalvora-cli: ") + problem + QStringLiteral("\nTry 'kalvora-cli --help'.\n"));
    return kExitUsage;
}

void ReportFileFailure(TerminalOperator& op, const ConfigFileResult& r, const QString& file)
{
    op.showMessage(r.message + QStringLiteral(" (%1: %2)").arg(file, r.reason));
}

}  // namespace kalvora::cli
