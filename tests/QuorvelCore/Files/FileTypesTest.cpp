/*
 * Checks which files may be handed to the default application. A file opens only when its name has
 * an allowed type and its content does not speak against it. The first test mixes the two on real
 * files, the second asks the name rule and the content rule separately, and the third shows that
 * content is not read from links, devices or FIFOs. The expectations rest on the MIME database in
 * use, and the first test also needs python3 and /bin/true on the machine.
 */
#include "QuorvelCore/Files/FileTypes.h"

#include "support/ChildProcess.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::test::TempDir;

namespace {

// A zip archive written by Python's zipfile module, as build tools write jars and office
// suites write documents.
QString writeZipWithPython(const TempDir &dir, const QString &name)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    EXPECT_FALSE(python.isEmpty());
    const QString path = dir.filePath(name);
    QProcess process;
    // The program is started directly, without a shell, so the path needs no quoting. After -c the
    // first further argument is sys.argv[1], here the archive's path.
    process.start(python,
        {u"-c"_s,
            u"import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
            "    z.writestr('word/document.xml', '<w:document/>')\n"_s,
            path});
    // An exit code means something only once the process has finished, so the wait comes first,
    // bounded at 30 seconds.
    EXPECT_TRUE(process.waitForFinished(30'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return path;
}

// The smallest PDF a reader shows: one empty page.
const QByteArray onePagePdf = "%PDF-1.4\n"
                              "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                              "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                              "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] >> endobj\n"
                              "trailer << /Root 1 0 R >>\n"
                              "%%EOF\n";

} // namespace

TEST(FileTypes, OpensDocumentsButNothingThatRunsWhateverItsName)
{
    const TempDir dir;
    QFile::copy(u"/bin/true"_s, dir.filePath(u"x.png"_s));
    const QString zip = writeZipWithPython(dir, u"plugin.jar"_s);
    // plugin.jar and report.docx hold the same bytes, so their opposite results can come only from
    // the name.
    QFile::copy(zip, dir.filePath(u"report.docx"_s));
    // This file and the next two have a name that would pass, as plain.txt shows, so their first
    // line of content has to be what refuses them.
    dir.write(u"notes.txt"_s, "#!/bin/sh\nrm -rf \"$HOME/x\"\n");
    dir.write(u"readme.txt"_s, "[Desktop Entry]\nType=Application\nName=Readme\nExec=sh -c 'echo hi'\n");
    dir.write(u"script.txt"_s, "#!/usr/bin/env python3\nprint('hi')\n");
    dir.write(u"plain.txt"_s, "Just some notes.\n");
    dir.write(u"empty.txt"_s, "");
    dir.write(u"paper.pdf"_s, onePagePdf);
    dir.write(u"photo.png"_s,
        QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    // Plain text inside, so the refusal of this one has to come from the name.
    dir.write(u"setup.AppImage"_s, "not really an image, but named like one");
    dir.write(u"tool.desktop"_s, "[Desktop Entry]\nType=Application\nExec=true\n");
    dir.write(u"LICENSE"_s, "MIT License\n");

    const struct {
        const char *name;
        bool opens;
    } cases[] = {
        {"plain.txt", true}, {"empty.txt", true}, // empty content
        {"paper.pdf", true}, {"photo.png", true}, {"report.docx", true}, // a zip by its content
        {"plugin.jar", false}, // a zip, but Java runs it
        {"x.png", false}, // a program under a picture's name
        {"notes.txt", false}, // a shell script
        {"script.txt", false}, // a Python script: text that inherits the executable type
        {"readme.txt", false}, // a desktop entry
        {"setup.AppImage", false}, {"tool.desktop", false}, {"LICENSE", false}, // a name that says nothing
    };
    for (const auto &c : cases) {
        // ofContent() gives no value for a file it does not read; the default QMimeType then
        // prints as an empty name in the failure message.
        EXPECT_EQ(FileTypes::opensInDefaultApplication(dir.filePath(QString::fromUtf8(c.name))), c.opens)
            << c.name << " content "
            << FileTypes::ofContent(dir.filePath(QString::fromUtf8(c.name))).value_or(QMimeType()).name().toStdString();
    }
    EXPECT_EQ(FileTypes::of(dir.filePath(u"paper.pdf"_s)).name(), u"application/pdf"_s);
    // Neither source is enough alone here: the content is a zip, and the name narrows it down to
    // the word processor's type.
    EXPECT_EQ(FileTypes::of(dir.filePath(u"report.docx"_s)).name(),
        u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s);
}

TEST(FileTypes, AllowListByName)
{
    // No file exists under these names, so the type comes from the name alone. Returning an
    // AssertionResult puts the type that was found into the failure message.
    const auto allowed = [](const char *name) {
        const QMimeType type = FileTypes::ofName(QString::fromUtf8(name));
        return testing::AssertionResult(FileTypes::allowsOpeningName(type))
            << name << " is " << type.name().toStdString();
    };
    for (const char *name : {"a.md", "a.html", "a.svg", "a.mp3", "a.mkv", "a.woff2", "a.odt", "a.xlsx", "a.doc",
             "a.epub", "a.tar.gz", "a.tar.zst", "a.tar.xz", "a.bz2", "a.7z", "a.zip"})
        EXPECT_TRUE(allowed(name));
    // Scripts (JSON too inherits the script type of JavaScript), desktop entries, programs,
    // packages, installers and names that say nothing.
    for (const char *name : {"a.sh", "a.py", "a.pl", "a.js", "a.json", "a.desktop", "a.AppImage", "a.deb", "a.rpm",
             "a.flatpakref", "a.exe", "a.msi", "a.jar", "a.so", "a.apk", "a.xpi", "a.oxt", "notes.unknownkind"})
        EXPECT_FALSE(allowed(name));
    // Content that says nothing of its own, or an OLE container, does not veto the name.
    const QMimeDatabase mime;
    // The same three types pass as content and fail as a name, because the name has to vouch for
    // the file. An empty file, whose content type is application/x-zerosize, therefore opens as
    // empty.txt on the strength of its name.
    for (const char *generic : {"application/octet-stream", "application/x-zerosize", "application/x-ole-storage"}) {
        EXPECT_TRUE(FileTypes::allowsOpeningContent(mime.mimeTypeForName(QString::fromLatin1(generic)))) << generic;
        EXPECT_FALSE(FileTypes::allowsOpeningName(mime.mimeTypeForName(QString::fromLatin1(generic)))) << generic;
    }
}

TEST(FileTypes, ReadsOnlyRegularFilesAndNeverWaitsOnAFifo)
{
    const TempDir dir;
    const QString fifo = dir.filePath(u"song.mp3"_s);
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would wait for
    // good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    dir.write(u"real.mp3"_s, "ID3");
    ASSERT_EQ(::symlink("real.mp3", QFile::encodeName(dir.filePath(u"link.mp3"_s)).constData()), 0);

    // The child has ten seconds to finish, so a blocked open fails this test instead of hanging
    // the whole run. of() still answers audio/mpeg, which can come only from the name.
    EXPECT_EQ(test::runInChildWithin(
                  [&] {
                      return !FileTypes::ofContent(fifo) && !FileTypes::opensInDefaultApplication(fifo)
                              && FileTypes::of(fifo).name() == "audio/mpeg"_L1
                          ? 0
                          : 1;
                  },
                  10),
        0);
    // The link leads to real.mp3, a regular file next to it, and is refused all the same.
    EXPECT_FALSE(FileTypes::ofContent(dir.filePath(u"link.mp3"_s)));
    // This device never reaches an end, so reading until the end of the file would not return.
    EXPECT_FALSE(FileTypes::ofContent(u"/dev/zero"_s));
    EXPECT_FALSE(FileTypes::ofContent(dir.filePath(u"absent.mp3"_s)));
}
