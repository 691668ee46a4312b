/*
 * Checks how a picture named in Markdown is found, loaded and shown. A small project tree on disk
 * gives the sources to resolve, and the first test calls the lookup directly, without a widget.
 * The others build the widget, let the event loop run until a load has settled, and then look at
 * its named parts: a busy indicator, a bitmap or a note with a title and a symbol. The count of
 * started loads shows whether an edit, a web address or a deferral led to a read.
 */
#include "Quorvel/Previews/MarkdownPicture.h"
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Previews/PreviewFixtures.h"
#include "Quorvel/Style/PlainText.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/WidgetParts.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The stated size is what tells one logo from another in the tests, since the lookup reports twice
// that size.
QByteArray markdownPictureSvg(int width, int height)
{
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2">)"
                          R"(<rect width="%1" height="%2" fill="#3366cc"/></svg>)")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A project under a folder that also holds a picture outside it.
struct MarkdownPictureTree {
    // Lays out the files the cases name. The two logo.svg files differ in size, 100 by 50 at the
    // root and 10 by 10 beside the guide, so the size found tells which of them was read.
    MarkdownPictureTree()
    {
        outside = top.write(QStringLiteral("outside.png"), pngOf(30, 30, Qt::red));
        root = top.mkdir(QStringLiteral("project"));
        guide = top.write(QStringLiteral("project/docs/guide.md"), "# Guide");
        top.write(QStringLiteral("project/docs/my diagram.png"), pngOf(400, 200, Qt::darkGreen));
        top.write(QStringLiteral("project/assets/logo.svg"), markdownPictureSvg(100, 50));
        top.write(QStringLiteral("project/docs/assets/logo.svg"), markdownPictureSvg(10, 10));
        // PNG bytes under a name that is no picture: shown only if the kind were ignored.
        top.write(QStringLiteral("project/docs/report.pdf"), pngOf(20, 20, Qt::blue));
        top.write(QStringLiteral("project/docs/notes.txt"), "not a picture");
        top.write(QStringLiteral("project/docs/broken.png"), "not a picture either");
        // The link's name lies inside the project but its target lies outside, so looking at the
        // path's text alone would let it through.
        TempDir::makeLink(outside, top.filePath(QStringLiteral("project/docs/escape.png")));
        const QString fifo = top.filePath(QStringLiteral("project/docs/x.png"));
        // An ASSERT cannot stand in a constructor, because it returns from the function with a
        // value, so a failure is only recorded here.
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }

    TempDir top;
    QString root;
    QString guide;
    QString outside;
};

// Waits until the picture shows an outcome and no load runs.
bool markdownPictureSettles(MarkdownPicture &picture)
{
    // Both conditions are needed. After a change of target the old outcome stays while the new
    // load runs, so an outcome alone could be the old one. A web picture never gets an outcome, so
    // it must not be waited for here.
    return waitUntil([&] { return picture.found().has_value() && !picture.isLoading(); });
}

// Gives the whole title even where the label clamps it, and an empty string when no note shows, as
// when the bitmap is up.
QString markdownPictureNoteTitle(const MarkdownPicture &picture)
{
    // The note shown, not one on its way out.
    for (const auto *title : picture.findChildren<ClampedLabel *>(QStringLiteral("markdownPictureTitle"))) {
        // Visibility is judged relative to the picture, so the answer does not depend on whether
        // the picture's own window is on screen.
        if (title->isVisibleTo(&picture))
            return title->fullText();
    }
    return {};
}

} // namespace

TEST(MarkdownPicture, ReadsOnlyPicturesOfTheProject)
{
    MarkdownPictureTree tree;
    enum class Outcome { notFound, cannotShow, picture };
    // The outcomes differ in how far the lookup got. A source that leads to nothing usable in the
    // project has no target. One that leads to a file which is not a readable picture has a target
    // but no picture. The file ../../outside.png does exist, so it is refused for its place and
    // not for being absent, and ../assets exists too but is a folder.
    const struct {
        QString source;
        Outcome outcome;
        QSizeF pixelSize;
    } cases[] = {
        {QStringLiteral("my%20diagram.png"), Outcome::picture, {400, 200}},
        {QStringLiteral("my diagram.png"), Outcome::picture, {400, 200}},
        {QStringLiteral("<my%20diagram.png>"), Outcome::picture, {400, 200}},
        // From the root's assets, not the Markdown file's folder; twice its size in points.
        {QStringLiteral("/assets/logo.svg"), Outcome::picture, {200, 100}},
        {QStringLiteral("assets/logo.svg"), Outcome::picture, {20, 20}},
        {QStringLiteral("data:image/png;base64,iVBORw0KGgo="), Outcome::notFound, {}},
        {QStringLiteral("../../outside.png"), Outcome::notFound, {}},
        {QStringLiteral("escape.png"), Outcome::notFound, {}},
        {QStringLiteral("missing.png"), Outcome::notFound, {}},
        {QStringLiteral("../assets"), Outcome::notFound, {}},
        {QStringLiteral(""), Outcome::notFound, {}},
        {QStringLiteral("file:///etc/hostname"), Outcome::notFound, {}},
        {QStringLiteral("report.pdf"), Outcome::cannotShow, {}},
        {QStringLiteral("notes.txt"), Outcome::cannotShow, {}},
        {QStringLiteral("broken.png"), Outcome::cannotShow, {}},
        // A FIFO named like a picture is refused at once instead of waiting for a writer.
        {QStringLiteral("x.png"), Outcome::cannotShow, {}},
    };
    for (const auto &c : cases) {
        // The lookup runs on this thread and returns its result, so a read that waited on the FIFO
        // would stop the test here.
        const MarkdownPicture::Found found = MarkdownPicture::find(c.source, tree.guide, tree.root);
        const Outcome outcome = !found.target ? Outcome::notFound
            : !found.picture                  ? Outcome::cannotShow
                                              : Outcome::picture;
        EXPECT_EQ(outcome, c.outcome) << c.source.toStdString();
        if (found.picture) {
            EXPECT_EQ(found.picture->pixelSize, c.pixelSize) << c.source.toStdString();
        }
    }
}

TEST(MarkdownPicture, NotesNameThePictureAsPlainText)
{
    MarkdownPictureTree tree;
    // The title begins with the reason and ends with the alternative text, or with the source
    // where that text is empty, as for report.pdf. The scheme in capitals must still count as a
    // web address.
    const struct {
        QString alt;
        QString source;
        QString title;
        QString symbol;
    } cases[] = {
        {QStringLiteral("Logo"), QStringLiteral("HTTPS://example.com/logo.png"),
            QStringLiteral("Web picture not loaded: Logo"), QStringLiteral("globe")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("missing.png"),
            QStringLiteral("Picture not found in the project: <b>x</b>"), QStringLiteral("photo")},
        {QString(), QStringLiteral("report.pdf"), QStringLiteral("Picture can’t be shown: report.pdf"),
            QStringLiteral("photo.badge.exclamationmark")},
    };
    for (const auto &c : cases) {
        MarkdownPicture picture(c.alt, c.source, tree.guide, tree.root);
        picture.resize(400, 200);
        picture.show();
        // A web picture shows its note without a load, so there is no outcome to wait for.
        if (!picture.isWebPicture()) {
            ASSERT_TRUE(markdownPictureSettles(picture)) << c.source.toStdString();
        }
        EXPECT_EQ(markdownPictureNoteTitle(picture), c.title);
        const auto *title = picture.findChild<QLabel *>(QStringLiteral("markdownPictureTitle"));
        ASSERT_TRUE(title);
        // Plain text format makes a label show the tags in <b>x</b> as written instead of turning
        // them into bold type.
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        // The symbol's name is read from the label's accessible name.
        EXPECT_EQ(widgetPart<QLabel>(picture, "markdownPictureSymbol")->accessibleName(), c.symbol);
        EXPECT_EQ(widgetPart<QWidget>(picture, "markdownPictureNote")->toolTip(), plainToolTip(c.source));
    }
}

TEST(MarkdownPicture, WebPicturesStartNoLoad)
{
    MarkdownPictureTree tree;
    for (const QString &source :
        {QStringLiteral("https://example.com/a.png"), QStringLiteral("HTTP://example.com/a.png")}) {
        MarkdownPicture picture(QStringLiteral("a"), source, tree.guide, tree.root);
        picture.show();
        // Gives a load that was wrongly started on show time to begin before the count is read.
        runEventLoop(50);
        EXPECT_EQ(picture.loadsStarted(), 0) << source.toStdString();
        EXPECT_FALSE(picture.found());
    }
}

TEST(MarkdownPicture, ShowsAtHalfItsPixelsAndShrinksWithTheColumn)
{
    MarkdownPictureTree tree;
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    // Without margins the bitmap's place can be compared with a rectangle that starts at 0, 0.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picture = new MarkdownPicture(
        QStringLiteral("<b>Diagram</b>"), QStringLiteral("my%20diagram.png"), tree.guide, tree.root, &column);
    layout->addWidget(picture);
    // The stretch takes the spare height, so the picture stays at the top of the column.
    layout->addStretch(1);
    column.resize(600, 400);
    column.show();
    // Before the load ends, a busy indicator holds the place across the width.
    EXPECT_TRUE(widgetPartShows(*picture, "markdownPictureProgress"));
    ASSERT_TRUE(markdownPictureSettles(*picture));
    auto *bitmap = widgetPart<QWidget>(*picture, "markdownPictureBitmap");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->accessibleName(), QStringLiteral("<b>Diagram</b>"));
    EXPECT_EQ(bitmap->toolTip(), plainToolTip(QStringLiteral("<b>Diagram</b>")));
    // 400 by 200 pixels show as 200 by 100, which fits in the 600 wide column. The layout settles
    // through the event loop, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return bitmap->geometry() == QRect(0, 0, 200, 100); }));

    column.resize(100, 400);
    // The column is now narrower than 200, so the width becomes 100 and the height follows in
    // proportion to 50.
    ASSERT_TRUE(waitUntil([&] { return bitmap->geometry() == QRect(0, 0, 100, 50); }));
    const QImage shown = bitmap->grab().toImage();
    EXPECT_EQ(shown.pixelColor(50, 25), QColor(Qt::darkGreen));
}

TEST(MarkdownPicture, AnAltEditReloadsNothingAndATargetEditKeepsTheOldOutcomeUntilTheNew)
{
    MarkdownPictureTree tree;
    MarkdownPicture picture(QStringLiteral("one"), QStringLiteral("missing.png"), tree.guide, tree.root);
    picture.resize(400, 200);
    picture.show();
    ASSERT_TRUE(markdownPictureSettles(picture));
    EXPECT_EQ(picture.loadsStarted(), 1);

    picture.setReference(QStringLiteral("two"), QStringLiteral("missing.png"), tree.guide);
    // The title changes within the call, before the event loop runs again.
    EXPECT_EQ(markdownPictureNoteTitle(picture), QStringLiteral("Picture not found in the project: two"));
    runEventLoop(50);
    EXPECT_EQ(picture.loadsStarted(), 1);

    // The spy is set up before the edit so that it cannot miss the signal.
    QSignalSpy changed(&picture, &MarkdownPicture::foundChanged);
    picture.setReference(QStringLiteral("two"), QStringLiteral("/assets/logo.svg"), tree.guide);
    EXPECT_TRUE(picture.isLoading());
    // The note stays up while the new load runs, so the reader sees no gap between the two
    // outcomes.
    EXPECT_EQ(markdownPictureNoteTitle(picture), QStringLiteral("Picture not found in the project: two"));
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(changed.size(), 1);
    ASSERT_TRUE(picture.found() && picture.found()->picture);
    EXPECT_EQ(picture.found()->picture->pixelSize, QSizeF(200, 100));
    // One load for missing.png and one for the logo; the edit of the alternative text added none.
    EXPECT_EQ(picture.loadsStarted(), 2);

    // Two quick edits: only the last target's outcome is shown.
    picture.setReference(QStringLiteral("two"), QStringLiteral("missing.png"), tree.guide);
    picture.setReference(QStringLiteral("two"), QStringLiteral("my%20diagram.png"), tree.guide);
    ASSERT_TRUE(markdownPictureSettles(picture));
    // Leaves time for a late outcome of missing.png to arrive, which must not replace the diagram.
    runEventLoop(50);
    ASSERT_TRUE(picture.found() && picture.found()->picture);
    EXPECT_EQ(picture.found()->picture->pixelSize, QSizeF(400, 200));
}

TEST(MarkdownPicture, ADeferredPictureLoadsOnlyOnceWoken)
{
    MarkdownPictureTree tree;
    MarkdownPicture picture(QString(), QStringLiteral("my%20diagram.png"), tree.guide, tree.root);
    // Must come before show, since a shown picture that is not deferred starts its load.
    picture.setDeferred(true);
    picture.show();
    runEventLoop(50);
    EXPECT_EQ(picture.loadsStarted(), 0);
    // A picture that waits to be woken looks the same as one that is loading.
    EXPECT_TRUE(widgetPartShows(picture, "markdownPictureProgress"));
    picture.setDeferred(false);
    ASSERT_TRUE(markdownPictureSettles(picture));
    EXPECT_EQ(picture.loadsStarted(), 1);
    EXPECT_TRUE(picture.found()->picture);
}
