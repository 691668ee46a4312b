#include "Quorvel/Previews/QuickLookPreview.h"

#include "Quorvel/Previews/PreviewFixtures.h"
#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString quickLookPdf(const TempDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("notes.pdf"));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Hello"));
    return path;
}

} // namespace

TEST(QuickLook, ShowsTextPicturesAndPdfAndDescribesTheRest)
{
    TempDir folder;
    const QString text = folder.write(QStringLiteral("notes.txt"), "line one\nline two\n");
    const QString picture = folder.write(QStringLiteral("photo.webp.png"), pngOf(12, 7, Qt::blue));
    const QString pdf = quickLookPdf(folder);
    QByteArray binary(3000, '\0');
    binary[0] = '\x7f';
    const QString other = folder.write(QStringLiteral("data.bin"), binary);
    const QString fifo = folder.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QuickLook textLook = QuickLook::of(text);
    ASSERT_TRUE(std::holds_alternative<QuickLook::Text>(textLook.value));
    EXPECT_EQ(std::get<QuickLook::Text>(textLook.value).text, QStringLiteral("line one\nline two\n"));

    const QuickLook pictureLook = QuickLook::of(picture);
    ASSERT_TRUE(std::holds_alternative<QuickLook::Picture>(pictureLook.value));
    EXPECT_EQ(std::get<QuickLook::Picture>(pictureLook.value).image.size(), QSize(12, 7));

    EXPECT_TRUE(std::holds_alternative<QuickLook::Pdf>(QuickLook::of(pdf).value));

    const QuickLook otherLook = QuickLook::of(other);
    ASSERT_TRUE(std::holds_alternative<QuickLook::Facts>(otherLook.value));
    const auto &facts = std::get<QuickLook::Facts>(otherLook.value);
    EXPECT_EQ(facts.name, QStringLiteral("data.bin"));
    EXPECT_EQ(facts.typeName, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(facts.bytes, 3000);

    const QuickLook fifoLook = QuickLook::of(fifo);
    ASSERT_TRUE(std::holds_alternative<QuickLook::Failure>(fifoLook.value));
    EXPECT_EQ(std::get<QuickLook::Failure>(fifoLook.value).message, QStringLiteral("This isn’t a regular file."));
    const QuickLook goneLook = QuickLook::of(folder.filePath(QStringLiteral("gone.txt")));
    EXPECT_TRUE(std::holds_alternative<QuickLook::Failure>(goneLook.value));
}

TEST(QuickLookPreview, ShowsTheFileAndRefreshesForANewVersion)
{
    TempDir folder;
    const QString path = folder.write(QStringLiteral("notes.txt"), "first");
    QuickLookPreview preview;
    preview.resize(400, 300);
    preview.show();
    preview.setFile(path, FileVersion{1, 5});
    ASSERT_TRUE(waitUntil([&] { return preview.findChild<QPlainTextEdit *>() != nullptr; }));
    EXPECT_EQ(preview.findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("first"));

    folder.write(QStringLiteral("notes.txt"), "second");
    preview.setFile(path, FileVersion{2, 6});
    ASSERT_TRUE(waitUntil([&] {
        const auto *view = preview.findChild<QPlainTextEdit *>();
        return view && view->toPlainText() == QLatin1String("second");
    }));

    preview.setFile(quickLookPdf(folder), FileVersion{3, 1});
    ASSERT_TRUE(waitUntil([&] { return preview.findChild<QPdfView *>() != nullptr; }));
    EXPECT_EQ(preview.findChildren<QPlainTextEdit *>().size(), 0);
}
