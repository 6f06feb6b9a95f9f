// Names and texts from outside, as messages and terminals show them, and the arguments no
// name can be made of.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

#include "platform/command_line.h"
#include "platform/file_name.h"
#include "platform/port_open_error.h"
#include "platform/printable_text.h"

namespace kalvora {
namespace {

TEST(PrintableText, ControlCharactersAndBytesThatAreNotTextAreEscaped)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"wall.tnc", "wall.tnc"},
        {"Saal_\xc3\xbc.tnc", QString::fromUtf8("Saal_\xc3\xbc.tnc")},
        {"Saal_\xef\xbf\xbd.tnc", QString::fromUtf8("Saal_\xef\xbf\xbd.tnc")},  // U+FFFD itself is text
        {"bad\xff\xfe.tnc", "bad\\xFF\\xFE.tnc"},
        {"half \xc3", "half \\xC3"},
        {"\x1b[2Jminicom", "\\x1B[2Jminicom"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xc2\x9b" "31m", "c1 \\xC2\\x9B31m"},  // the one-character CSI some terminals obey
        {"four \xf0\x9f\x99\x82 bytes", QString::fromUtf8("four \xf0\x9f\x99\x82 bytes")},
        {QByteArray("nul\0here", 8), "nul\\x00here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(PrintableBytes(c.bytes), c.shown);
        EXPECT_EQ(ShownFileName(c.bytes), c.shown);
        if (ExactFileName(c.bytes)) {
            EXPECT_EQ(PrintableText(QString::fromUtf8(c.bytes)), c.shown);
        }
    }
    // A message of several lines keeps its line breaks; what is inside a line is escaped.
    EXPECT_EQ(PrintableLines("Error! first\nsecond \x1b[0m\n"), "Error! first\nsecond \\x1B[0m\n");
}

TEST(PrintableText, ArgumentsThatNoNameCanBeMadeOfAreFound)
{
    const char* argv[] = {"kalvora-cli", "read", "-o", "bad\xff\xfe.tnc", "--com1", "/dev/tty\xc3", "Saal.tnc", nullptr};
    EXPECT_EQ(ArgumentsNotText(7, argv), (QList<QByteArray>{"bad\xff\xfe.tnc", "/dev/tty\xc3"}));
    EXPECT_TRUE(ArgumentsNotText(3, argv).isEmpty());
    EXPECT_EQ(ArgumentNotTextProblem("bad\xff\xfe.tnc"),
              "'bad\\xFF\\xFE.tnc' is not valid UTF-8 text, so no file or device can be opened by exactly that name");
}

// Any process may give itself a name: one that holds a device is named with that name escaped.
TEST(PrintableText, AProcessNameFromOutsideIsEscaped)
{
    QTemporaryDir dir;
    const QString named = dir.filePath(QString::fromUtf8("\x1b[31mevil"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), named));
    QProcess holder;
    holder.start(named, {QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    EXPECT_EQ(ProcessName(holder.processId()), "\\x1B[31mevil");
    holder.kill();
    holder.waitForFinished();
}

}  // namespace
}  // namespace kalvora
