// The recent configuration files and the last folder in kalvora.conf, beside the COM choice.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "platform/recent_files.h"
#include "platform/serial_devices.h"

namespace kalvora {
namespace {

TEST(RecentFiles, TheLastUsedComesFirstOnceAndTheOldestGoes)
{
    RecentFiles recent;
    for (int i = 1; i <= RecentFiles::kMax + 2; ++i) recent.use(QStringLiteral("/walls/w%1.tnc").arg(i));
    ASSERT_EQ(recent.files.size(), RecentFiles::kMax);
    EXPECT_EQ(recent.files.first(), "/walls/w10.tnc");
    EXPECT_EQ(recent.files.last(), "/walls/w3.tnc");
    recent.use("/other/w5.tnc");
    recent.use("/walls/w5.tnc");  // moved up, not listed twice
    EXPECT_EQ(recent.files.mid(0, 2), (QStringList{"/walls/w5.tnc", "/other/w5.tnc"}));
    EXPECT_EQ(recent.files.count("/walls/w5.tnc"), 1);
    EXPECT_EQ(recent.folder, "/walls");
    recent.remove("/other/w5.tnc");
    EXPECT_FALSE(recent.files.contains("/other/w5.tnc"));
}

TEST(RecentFiles, KeptBesideTheComChoiceEachKeepingTheOthersLines)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath("kalvora/kalvora.conf");  // the folder is made
    RecentFiles recent;
    recent.use("/walls/a \"b\" & c.tnc");
    recent.use("/walls/hall.tnc");
    ASSERT_TRUE(SaveRecentFiles(conf, recent));
    ASSERT_TRUE(SaveComChoice(conf, {"/dev/ttyUSB3", {}}));
    {
        QSettings other(conf, QSettings::IniFormat);
        other.setValue("Other/key", "kept");
    }
    EXPECT_EQ(LoadRecentFiles(conf), recent) << "as another program that uses QSettings rewrote it";
    recent.use("/elsewhere/new.tnc");
    ASSERT_TRUE(SaveRecentFiles(conf, recent));
    EXPECT_EQ(LoadRecentFiles(conf), recent);
    EXPECT_EQ(LoadComChoice(conf), (ComChoice{"/dev/ttyUSB3", {}}));
    QSettings other(conf, QSettings::IniFormat);
    EXPECT_EQ(other.value("Other/key").toString(), "kept");
    EXPECT_EQ(other.value("RecentFiles/File1").toString(), "/elsewhere/new.tnc");
}

// A name is kept exactly: line breaks, quotes, backslashes and other control characters come
// back as they went, from this program's own file and from one QSettings rewrote, and a line
// that is not valid UTF-8 is neither read nor changed.
TEST(RecentFiles, NamesSurviveTheRoundTripWhoeverWritesTheFile)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath("kalvora.conf");
    const QStringList names{QStringLiteral("/walls/two\nlines.tnc"),
                            QStringLiteral("/walls/cr\r and \\x41 \"q\" ; , = end.tnc"),
                            QString::fromUtf8("/walls/\x01""1a tab\tSaal_\xc3\xbc.tnc"),
                            QStringLiteral("/walls/plain.tnc")};
    RecentFiles recent;
    for (const QString& name : names) recent.use(name);
    ASSERT_TRUE(SaveRecentFiles(conf, recent));
    EXPECT_EQ(LoadRecentFiles(conf), recent);
    {
        QSettings settings(conf, QSettings::IniFormat);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(settings.value(QStringLiteral("RecentFiles/File%1").arg(i + 1)).toString(), recent.files[i]);
        settings.setValue("Other/key", "kept");
        settings.setValue("RecentFiles/File5", QStringLiteral("/walls/fresh\nline.tnc"));
        settings.setValue("RecentFiles/File6", QStringLiteral("/walls/\x02""2b\r.tnc"));
    }
    // QSettings has rewritten every line in its own way.
    const RecentFiles rewritten = LoadRecentFiles(conf);
    const QStringList added{QStringLiteral("/walls/fresh\nline.tnc"), QStringLiteral("/walls/\x02""2b\r.tnc")};
    EXPECT_EQ(rewritten.files, recent.files + added);

    // A hand-edited line with bytes that are not text names no file; the line stays as it was.
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[Mine]\nbroken=\"/walls/bad\xff.tnc\"\n[RecentFiles]\nFile8=\"/walls/bad\xfe.tnc\"\n");
    f.close();
    EXPECT_EQ(LoadRecentFiles(conf).files, rewritten.files);
    ASSERT_TRUE(SaveRecentFiles(conf, rewritten));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("broken=\"/walls/bad\xff.tnc\"\n")) << bytes.toStdString();
}

TEST(RecentFiles, WhatCannotBeUsedIsLeftOut)
{
    QTemporaryDir dir;
    const QString conf = dir.filePath("kalvora.conf");
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[RecentFiles]\nFolder=relative/folder\nFile3=/walls/c.tnc\nFile1=relative.tnc\nFile2=/walls/b.tnc\n"
            "File9=/walls/beyond.tnc\nFile4=/walls/b.tnc\nFileX=/walls/x.tnc\n");
    f.close();
    const RecentFiles recent = LoadRecentFiles(conf);
    EXPECT_EQ(recent.files, (QStringList{"/walls/b.tnc", "/walls/c.tnc"}));
    EXPECT_TRUE(recent.folder.isEmpty());

    // A FIFO reads as empty at once and is never replaced.
    const QString fifo = dir.filePath("fifo.conf");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(LoadRecentFiles(fifo), RecentFiles{});
    QString reason;
    EXPECT_FALSE(SaveRecentFiles(fifo, recent, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

}  // namespace
}  // namespace kalvora
