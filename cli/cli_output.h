#pragma once
// How kalvora-cli writes: text to standard output or standard error, written through at once
// (a script reading both sees them in order); the usage fault; a file operation's failure.

#include <QString>
#include <cstdio>
#include <string>

namespace kalvora {
struct ConfigFileResult;
}

namespace kalvora::cli {

class TerminalOperator;

void Print(std::FILE* f, const QString& text);
// Writes `size` bytes to `f` as they stand (a file's bytes, a document) and passes them on at once.
void WriteRaw(std::FILE* f, const char* data, size_t size);
inline void WriteRaw(std::FILE* f, const std::string& text) { WriteRaw(f, text.data(), text.size()); }
// The system's reason the first write to standard output failed ("No space left on device");
// 0 when none has. Later writes and flushes of a failed stream say nothing of it.
int StandardOutputError();
// "kalvora-cli: PROBLEM" and where to find help, on standard error; returns kExitUsage.
int Usage(const QString& problem);
// The message of a file operation, then the file and the system's reason.
void ReportFileFailure(TerminalOperator& op, const ConfigFileResult& r, const QString& file);

}  // namespace kalvora::cli
