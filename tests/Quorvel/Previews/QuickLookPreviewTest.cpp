/*
 * Checks how a file on disk is sorted into text, picture, PDF, bare facts or a failure, and how
 * the preview widget follows the file it is given. QuickLook::of is called directly and answers at
 * once, while the widget tests call setFile and then run the event loop until a result has
 * arrived. They hold QPointers to child widgets, which turn null on deletion and so tell a reload
 * in place from a replacement.
 */
#include "Quorvel/Previews/QuickLookPreview.h"

#include "Quorvel/Previews/PreviewFixtures.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QStringEncoder>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A PDF by Qt's writer: `pages` A6 pages, each with `text` and its number.
QByteArray quickLookPdf(const QString &text, int pages = 1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter first and the writer after it, so the closing parts of the
        // PDF are in `bytes` before it is returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("%1 %2").arg(text).arg(page));
        }
    }
    return bytes;
}

// The same PDF locked with the standard security handler: its keys match no empty password,
// so it opens only with a password.
QByteArray quickLookLockedPdf()
{
    // The entries go right behind the `<<` of the last trailer. That lies after the objects and
    // the cross-reference table, so the byte offsets stored in the table still hold after the
    // insertion.
    QByteArray pdf = quickLookPdf(QStringLiteral("Secret"));
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype open = pdf.indexOf("<<", trailer);
    pdf.insert(open + 2,
        "\n/Encrypt << /Filter /Standard /V 1 /R 2 /Length 40 /P -4"
        " /O <0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef>"
        " /U <fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210> >>"
        "\n/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]\n");
    return pdf;
}

// A zip archive written by Python's zipfile.
QByteArray quickLookZip(const TempDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    QProcess python;
    // With -c, sys.argv[0] is "-c" itself, so the path arrives as sys.argv[1] and needs no quoting
    // inside the script.
    python.start(QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('a.txt', 'hello')"),
            path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Descriptors of this process open on the file at `path`.
int quickLookOpenDescriptors(const QString &path)
{
    // Each entry of /proc/self/fd is a link to what the descriptor has open. QDir::System also
    // lets links through that lead to no regular file, such as sockets and pipes. The comparison
    // is by exact text, so `path` has to be spelled as the kernel reports it.
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System))
        count += QFile::symLinkTarget(descriptors.filePath(entry)) == path ? 1 : 0;
    return count;
}

} // namespace

// Each row of the table is a file put through QuickLook::of and compared by kind. Several names
// promise something the content can't give, so the name alone does not decide the expected kind.
TEST(QuickLook, ShowsTextPicturesAndPdfAndDescribesTheRest)
{
    TempDir folder;
    // data.bin holds UTF-16, where each ASCII letter carries a zero byte. It still has to come out
    // as text, whereas data.bin.x, with zero bytes and no byte order mark, has to come out as
    // facts.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16Text = utf16.encode(QStringLiteral("grüße\nzwei"));
    // A plain open for reading blocks on a FIFO that has no writer, so this one would hang the
    // test if it were opened like a file. Its .pdf name must not lead to that.
    const QString fifo = folder.filePath(QStringLiteral("x.pdf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString pdf = folder.write(QStringLiteral("notes.pdf"), quickLookPdf(QStringLiteral("Hello")));
    const QString link = folder.filePath(QStringLiteral("link.pdf"));
    TempDir::makeLink(pdf, link);
    const QByteArray zip = quickLookZip(folder);
    // An ID3 tag and an MPEG audio frame header.
    const QByteArray mp3 = QByteArray("ID3\x03\0\0\0\0\0\0\xff\xfb\x90\x64", 14) + QByteArray(400, '\0');
    // The first 300 bytes keep the PDF header and lose the end of the file, so the type is still
    // recognised but no document can be loaded.
    const QByteArray damaged = quickLookPdf(QStringLiteral("Cut")).left(300);

    enum class Kind { text, picture, pdf, facts };
    const struct {
        QString path;
        Kind kind;
        QString typeName; // of the facts
        // Compared for facts only, and not for the link, so rows of the other kinds leave it at 0.
        qint64 bytes;
    } cases[] = {
        {folder.write(QStringLiteral("notes.txt"), "line one\nline two\n"), Kind::text, {}, 0},
        {folder.write(QStringLiteral("data.bin"), utf16Text), Kind::text, {}, 0},
        {folder.write(QStringLiteral("photo.webp.png"), pngOf(12, 7, Qt::blue)), Kind::picture, {}, 0},
        {pdf, Kind::pdf, {}, 0},
        {folder.write(QStringLiteral("damaged.pdf"), damaged), Kind::facts, QStringLiteral("application/pdf"), 300},
        {folder.write(QStringLiteral("locked.pdf"), quickLookLockedPdf()), Kind::facts,
            QStringLiteral("application/pdf"), quickLookLockedPdf().size()},
        {folder.filePath(QStringLiteral("archive.zip")), Kind::facts, QStringLiteral("application/zip"), zip.size()},
        {folder.write(QStringLiteral("song.mp3"), mp3), Kind::facts, QStringLiteral("audio/mpeg"), mp3.size()},
        {folder.write(QStringLiteral("big.txt"), QByteArray(2'000'001, 'a')), Kind::facts, QStringLiteral("text/plain"),
            2'000'001},
        {folder.write(QStringLiteral("data.bin.x"), QByteArray("\x7f\0\0\x01", 4) + QByteArray(3000, '\0')),
            Kind::facts, QStringLiteral("application/octet-stream"), 3004},
        {fifo, Kind::facts, QStringLiteral("inode/fifo"), 0},
        {link, Kind::facts, QStringLiteral("inode/symlink"), pdf.size()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QuickLook look = QuickLook::of(c.path);
        switch (c.kind) {
        case Kind::text:
            ASSERT_TRUE(std::holds_alternative<QuickLook::Text>(look.value));
            break;
        case Kind::picture:
            ASSERT_TRUE(std::holds_alternative<QuickLook::Picture>(look.value));
            EXPECT_EQ(std::get<QuickLook::Picture>(look.value).image.size(), QSize(12, 7));
            break;
        case Kind::pdf:
            EXPECT_TRUE(std::holds_alternative<QuickLook::Pdf>(look.value));
            break;
        case Kind::facts: {
            // Fatal, because std::get below throws when the variant holds another alternative.
            ASSERT_TRUE(std::holds_alternative<QuickLook::Facts>(look.value));
            const auto &facts = std::get<QuickLook::Facts>(look.value);
            EXPECT_EQ(facts.name, c.path.section(u'/', -1));
            EXPECT_EQ(facts.typeName, c.typeName);
            EXPECT_FALSE(facts.typeDescription.isEmpty());
            if (c.path != link) {
                EXPECT_EQ(facts.bytes, c.bytes);
            }
            break;
        }
        }
    }
    // Rows 0 and 1 are picked by position, so they have to stay the two text files. The second
    // result has no byte order mark left in it.
    EXPECT_EQ(
        std::get<QuickLook::Text>(QuickLook::of(cases[0].path).value).text, QStringLiteral("line one\nline two\n"));
    EXPECT_EQ(std::get<QuickLook::Text>(QuickLook::of(cases[1].path).value).text, QStringLiteral("grüße\nzwei"));

    const QuickLook gone = QuickLook::of(folder.filePath(QStringLiteral("gone.txt")));
    EXPECT_TRUE(std::holds_alternative<QuickLook::Failure>(gone.value));
}

// The locked fixture really is a document that asks for a password, not a damaged one.
TEST(QuickLook, LockedFixtureAsksForAPassword)
{
    // The buffer is filled before it is opened, as setData does nothing on an open one, and it is
    // declared before the document so that it outlives it.
    QBuffer buffer;
    buffer.setData(quickLookLockedPdf());
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.status(), QPdfDocument::Status::Error);
    EXPECT_EQ(document.error(), QPdfDocument::Error::IncorrectPassword);
}

// One widget is led through seven results, and `shown` counts them, so each wait names the number
// it expects and a surplus reload would upset the count. The order matters: each step starts from
// the content the one before left behind.
TEST(QuickLookPreview, ReplacesItsContentForAnotherFileAndReloadsANewVersionInPlace)
{
    TempDir folder;
    const QString path = folder.write(QStringLiteral("notes.txt"), "first");
    QuickLookPreview preview;
    preview.resize(400, 300);
    preview.show();
    int shown = 0;
    QObject::connect(&preview, &QuickLookPreview::shownChanged, [&] { ++shown; });
    preview.setFile(path, FileVersion {1, 5});
    ASSERT_TRUE(waitUntil([&] { return shown == 1; }));
    const QPointer<QPlainTextEdit> text = preview.findChild<QPlainTextEdit *>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("first"));

    // The file changes but the version passed next is the same, so no reload is due. There is no
    // signal to wait for; 100 ms of event loop give an unwanted one time to arrive.
    folder.write(QStringLiteral("notes.txt"), "second");
    preview.setFile(path, FileVersion {1, 5});
    runEventLoop(100);
    EXPECT_EQ(shown, 1);
    preview.setFile(path, FileVersion {2, 6});
    ASSERT_TRUE(waitUntil([&] { return shown == 2; }));
    EXPECT_EQ(preview.findChild<QPlainTextEdit *>(), text.data());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("second"));

    // A PDF rewritten on disk reloads in the same view at the reader's place.
    const QString pdf = folder.write(QStringLiteral("book.pdf"), quickLookPdf(QStringLiteral("Old"), 6));
    preview.setFile(pdf, FileVersion {1, 1});
    ASSERT_TRUE(waitUntil([&] { return shown == 3; }));
    EXPECT_FALSE(text);
    const QPointer<QPdfView> view = preview.findChild<QPdfView *>();
    ASSERT_TRUE(view);
    // A scroll bar cuts values to its range, so 400 is set only once the laid-out pages have
    // raised the maximum above 500.
    ASSERT_TRUE(waitUntil([&] { return view->verticalScrollBar()->maximum() > 500; }));
    view->verticalScrollBar()->setValue(400);
    folder.write(QStringLiteral("book.pdf"), quickLookPdf(QStringLiteral("New"), 6));
    preview.setFile(pdf, FileVersion {2, 1});
    ASSERT_TRUE(waitUntil([&] { return shown == 4; }));
    EXPECT_EQ(preview.findChild<QPdfView *>(), view.data());
    EXPECT_EQ(view->verticalScrollBar()->value(), 400);
    EXPECT_EQ(view->document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(quickLookOpenDescriptors(pdf), 0);

    // Another PDF gets a view of its own; a damaged one the facts, by its name as plain text.
    const QString other = folder.write(QStringLiteral("other.pdf"), quickLookPdf(QStringLiteral("Other")));
    preview.setFile(other, FileVersion {1, 1});
    ASSERT_TRUE(waitUntil([&] { return shown == 5; }));
    EXPECT_FALSE(view);
    ASSERT_NE(preview.findChild<QPdfView *>(), nullptr);
    // A label left to guess its format would take `<b>` for markup and drop it from the name,
    // hence the check for both the text and Qt::PlainText.
    const QString damaged = folder.write(QStringLiteral("<b>x.pdf"), QByteArray("%PDF-1.7\n%broken"));
    preview.setFile(damaged, FileVersion {1, 1});
    ASSERT_TRUE(waitUntil([&] { return shown == 6; }));
    EXPECT_EQ(preview.findChild<QPdfView *>(), nullptr);
    bool namedPlainly = false;
    for (const QLabel *label : preview.findChildren<QLabel *>())
        namedPlainly |= label->text() == QLatin1String("<b>x.pdf") && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(namedPlainly);

    // An empty file's size is told in bytes.
    preview.setFile(folder.write(QStringLiteral("empty.pdf"), QByteArray()), FileVersion {1, 0});
    ASSERT_TRUE(waitUntil([&] { return shown == 7; }));
    QStringList texts;
    for (const QLabel *label : preview.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("0 bytes"))) << texts.join(" | ").toStdString();
}

// First a PDF preview is deleted while its document exists, then a fresh preview is given a FIFO
// with no writer, which it has to describe without waiting for data.
TEST(QuickLookPreview, ClosesTheDocumentWhenRemovedAndNeverWaitsForAFifo)
{
    TempDir folder;
    const QString pdf = folder.write(QStringLiteral("notes.pdf"), quickLookPdf(QStringLiteral("Hello")));
    const QString fifo = folder.filePath(QStringLiteral("x.pdf"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto *preview = new QuickLookPreview;
    preview->resize(400, 300);
    preview->show();
    preview->setFile(pdf, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return preview->findChild<QPdfDocument *>() != nullptr; }));
    const QPointer<QPdfDocument> document = preview->findChild<QPdfDocument *>();
    // Starts at Ready, a value the check below rejects, so Null has to come from the signal.
    QPdfDocument::Status closedAs = QPdfDocument::Status::Ready;
    QObject::connect(document, &QPdfDocument::statusChanged, [&](QPdfDocument::Status status) { closedAs = status; });
    delete preview;
    EXPECT_FALSE(document);
    EXPECT_EQ(closedAs, QPdfDocument::Status::Null);
    EXPECT_EQ(quickLookOpenDescriptors(pdf), 0);

    QuickLookPreview again;
    again.setFile(fifo, std::nullopt);
    // shown() is empty until the first result is in, so the dereference below relies on this wait.
    ASSERT_TRUE(waitUntil([&] { return again.shown().has_value(); }));
    ASSERT_TRUE(std::holds_alternative<QuickLook::Facts>(again.shown()->value));
    EXPECT_EQ(std::get<QuickLook::Facts>(again.shown()->value).typeName, QStringLiteral("inode/fifo"));
}
