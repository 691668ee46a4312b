#include "Quorvel/Previews/MarkdownPreview.h"
#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/CodeBlock.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Previews/MarkdownPicture.h"
#include "Quorvel/Previews/PreviewFixtures.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDesktopServices>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Takes the web addresses the desktop would open.
class MarkdownPreviewBrowser : public QObject {
    Q_OBJECT
public:
    // The handlers apply to the whole process, so while this object lives a web address opened
    // through QDesktopServices lands in `opened` and no browser starts. The slot is found by its
    // name, which is why the class needs Q_OBJECT and why "open" must match the slot below.
    MarkdownPreviewBrowser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // Gives both schemes back to the desktop, so the redirection lasts no longer than the test
    // that made it.
    ~MarkdownPreviewBrowser() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

TEST(MarkdownPreview, LinksGoToTheProjectTheBrowserOrNowhere)
{
    TempDir project;
    const QString readme = project.write(QStringLiteral("docs/readme.md"), "# Readme");
    const QString other = project.write(QStringLiteral("docs/other.md"), "# Other");
    const QString top = project.write(QStringLiteral("README.md"), "# Top");
    project.mkdir(QStringLiteral("docs/folder"));
    QStringList opened;
    // The callback writes to `opened` by reference, so the list is declared before the preview and
    // outlives it.
    MarkdownPreview preview(project.path(), [&](const QString &path) { opened.append(path); });
    // The second argument is the file that relative links start from: other.md is looked for in
    // docs, while /README.md starts at the project's root.
    preview.setText(QStringLiteral("text"), readme);
    MarkdownPreviewBrowser browser;
    using Outcome = MarkdownPreview::LinkOutcome;
    // An empty `file` means that the callback must not run. The heading after # is dropped when a
    // file is named, and a link with nothing but a heading opens nothing. The folder exists but is
    // not a file to open. An address without a scheme or without a host does not reach the
    // browser.
    const struct {
        QString href;
        Outcome outcome;
        QString file;
    } cases[] = {
        {QStringLiteral("other.md"), Outcome::handled, other},
        {QStringLiteral("other.md#setup"), Outcome::handled, other},
        {QStringLiteral("/README.md"), Outcome::handled, top},
        {QStringLiteral("missing.md"), Outcome::discarded, {}},
        {QStringLiteral("folder"), Outcome::discarded, {}},
        {QStringLiteral("#usage"), Outcome::discarded, {}},
        {QStringLiteral("../../outside.md"), Outcome::discarded, {}},
        {QStringLiteral("https://example.com/a"), Outcome::toSystem, {}},
        {QStringLiteral("file:///etc/passwd"), Outcome::discarded, {}},
        {QStringLiteral("javascript:alert(1)"), Outcome::discarded, {}},
        {QStringLiteral("mailto:someone@example.com"), Outcome::discarded, {}},
        {QStringLiteral("//example.com/a"), Outcome::discarded, {}},
        {QStringLiteral("https:///nohost"), Outcome::discarded, {}},
    };
    for (const auto &c : cases) {
        // Both records are emptied so that a case sees only what its own link opened.
        opened.clear();
        browser.opened.clear();
        EXPECT_EQ(preview.open(c.href), c.outcome) << c.href.toStdString();
        EXPECT_EQ(opened, c.file.isEmpty() ? QStringList() : QStringList {c.file}) << c.href.toStdString();
        // The outcome alone would not show that the address was passed on, so the browser's record
        // is compared too.
        EXPECT_EQ(browser.opened.size(), c.outcome == Outcome::toSystem ? 1 : 0) << c.href.toStdString();
    }
}

TEST(MarkdownPreview, DrawsPartsAndAClickedFileLinkOpensTheFile)
{
    TempDir project;
    const QString readme = project.write(QStringLiteral("readme.md"), "");
    const QString guide = project.write(QStringLiteral("guide.md"), "# Guide");
    QStringList opened;
    MarkdownPreview preview(project.path(), [&](const QString &path) { opened.append(path); });
    preview.resize(600, 500);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.setText(
        QStringLiteral("Read [the guide](guide.md).\n\n```json\n{\"a\": 1}\n```\n\n```\nplain\n```\n"), readme);
    // The parts have no value until the text has been worked through.
    ASSERT_TRUE(waitUntil([&] { return preview.parts().has_value(); }));
    const QList<CodeBlock *> blocks = preview.findChildren<CodeBlock *>();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0]->language(), CodeLanguage::json);
    EXPECT_EQ(blocks[1]->language(), CodeLanguage::plain);

    auto *text = preview.findChild<FormattedTextView *>();
    ASSERT_TRUE(text);
    // The click below needs a view that has been laid out, or the cursor's rectangle would have no
    // true place.
    ASSERT_TRUE(waitUntil([&] { return text->isVisible() && text->height() > 0; }));
    QTextCursor cursor(text->document());
    // The shown text reads "Read the guide.", and the link begins after five characters. Position
    // 7 therefore lies inside it.
    cursor.setPosition(QStringLiteral("Read th").size());
    // The cursor's rectangle is given in the viewport's coordinates, so the click goes to the
    // viewport and not to the view.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(cursor).center());
    EXPECT_EQ(opened, QStringList {guide});

    // An edit keeps the code block where a code block stays.
    CodeBlock *first = blocks[0];
    preview.setText(QStringLiteral("Other words.\n\n```json\n[2]\n```\n"), readme);
    // The three old parts stay until the new ones are ready, so the wait is for the new count of
    // two and not just for a value.
    ASSERT_TRUE(waitUntil([&] { return preview.parts() && preview.parts()->size() == 2; }));
    // The first code block is the same widget with new code, and the block of plain text is gone.
    EXPECT_EQ(preview.findChildren<CodeBlock *>(), QList<CodeBlock *> {first});
    EXPECT_EQ(first->code(), QStringLiteral("[2]"));
}

TEST(MarkdownPreview, DrawsDiagramsAndPicturesAndKeepsThemAcrossEdits)
{
    TempDir project;
    const QString readme = project.write(QStringLiteral("docs/readme.md"), "");
    project.write(QStringLiteral("docs/logo.png"), pngOf(80, 40, Qt::darkBlue));
    QStringList opened;
    MarkdownPreview preview(project.path(), [&](const QString &path) { opened.append(path); });
    preview.resize(600, 800);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

    // An empty file shows the empty column, not a busy indicator.
    preview.setText(QString(), readme);
    ASSERT_TRUE(waitUntil([&] { return preview.parts().has_value(); }));
    // An empty list is a finished result and differs from having no value, which means that the
    // work is still going on.
    EXPECT_TRUE(preview.parts()->isEmpty());
    EXPECT_TRUE(preview.findChild<QScrollArea *>()->isVisible());
    for (const Spinner *spinner : preview.findChildren<Spinner *>())
        EXPECT_FALSE(spinner->isVisible());

    // A picture inside a paragraph stays text; one on its own line and a diagram whose fence
    // says Mermaid with a capital M are drawn.
    const QString diagram = QStringLiteral("```Mermaid\nflowchart LR\n  A --> B\n```\n");
    preview.setText(
        QStringLiteral("See ![inline](logo.png) here.\n\n") + diagram + QStringLiteral("\n![Logo](logo.png)\n"),
        readme);
    ASSERT_TRUE(waitUntil([&] { return preview.parts() && preview.parts()->size() == 3; }));
    // The views match the parts by index: the paragraph is 0, the diagram 1 and the picture 2.
    auto *mermaid = qobject_cast<MermaidPicture *>(preview.partViews()[1]);
    auto *picture = qobject_cast<MarkdownPicture *>(preview.partViews()[2]);
    ASSERT_TRUE(mermaid && picture);
    EXPECT_EQ(mermaid->source(), QStringLiteral("flowchart LR\n  A --> B"));
    // The inline picture has the same source but gets no widget of its own.
    EXPECT_EQ(preview.findChildren<MarkdownPicture *>().size(), 1);
    // The diagram and the picture finish on their own, after the parts are known.
    ASSERT_TRUE(waitUntil([&] { return mermaid->drawing() && picture->found() && !picture->isLoading(); }));
    EXPECT_TRUE(mermaid->drawing()->hasValue());
    ASSERT_TRUE(picture->found()->picture);

    // An edit of the text around them and of the picture's alternative text keeps both in
    // place and neither draws nor loads again.
    const int draws = mermaid->drawsStarted();
    preview.setText(QStringLiteral("Other words.\n\n") + diagram + QStringLiteral("\n![The logo](logo.png)\n"), readme);
    // There are three parts before and after the edit, so their number cannot tell when the new
    // text has arrived. The new alternative text can.
    ASSERT_TRUE(waitUntil([&] { return picture->alt() == QStringLiteral("The logo"); }));
    runEventLoop(50);
    // The diagram and the picture must be the same widgets as before; the view of the changed
    // paragraph is left open.
    EXPECT_EQ(preview.partViews(), (QList<QWidget *> {preview.partViews()[0], mermaid, picture}));
    EXPECT_EQ(mermaid->drawsStarted(), draws);
    EXPECT_EQ(picture->loadsStarted(), 1);

    // Of two quick texts, the later one stays on screen.
    preview.setText(QStringLiteral("# First"), readme);
    preview.setText(QStringLiteral("```js\nlet a\n```\n"), readme);
    ASSERT_TRUE(waitUntil([&] { return preview.parts() && preview.parts()->size() == 1; }));
    // Both texts give a single part, so the wait above could end on the first one. The pause lets
    // a late result arrive, and the kind of the part then tells which text is shown.
    runEventLoop(100);
    ASSERT_EQ(preview.parts()->size(), 1);
    EXPECT_TRUE(preview.parts()->first().as<MarkdownPart::Code>());
}

TEST(MarkdownPreview, PartsFarBelowAreBuiltOnlyOnceScrolledNear)
{
    TempDir project;
    const QString readme = project.write(QStringLiteral("readme.md"), "");
    project.write(QStringLiteral("logo.png"), pngOf(80, 40, Qt::darkBlue));
    // The callback is left empty because no link is followed here.
    MarkdownPreview preview(project.path(), {});
    preview.resize(500, 400);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QString text = QStringLiteral("![Top](logo.png)\n\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Paragraph %1 of filler text.\n\n").arg(i);
    text += QStringLiteral("```mermaid\nflowchart LR\n  A --> B\n```\n\n![Bottom](logo.png)\n");
    preview.setText(text, readme);
    // The 200 paragraphs join into one text part, which makes four: the top picture, the text, the
    // diagram and the bottom picture.
    ASSERT_TRUE(waitUntil([&] { return preview.parts() && preview.parts()->size() == 4; }));
    auto *top = qobject_cast<MarkdownPicture *>(preview.partViews()[0]);
    ASSERT_TRUE(top);
    ASSERT_TRUE(waitUntil([&] { return top->found().has_value(); }));
    // Time for parts below to be built by mistake; in a window 400 high they lie far out of sight.
    runEventLoop(100);
    EXPECT_TRUE(preview.findChildren<MermaidPicture *>().isEmpty());
    EXPECT_EQ(preview.findChildren<MarkdownPicture *>(), QList<MarkdownPicture *> {top});

    QScrollBar *bar = preview.findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    MermaidPicture *mermaid = nullptr;
    MarkdownPicture *bottom = nullptr;
    // The views are asked for again on every try, because the entries for the diagram and the
    // picture become those widgets only once they are built. Until then the casts give null.
    ASSERT_TRUE(waitUntil([&] {
        mermaid = qobject_cast<MermaidPicture *>(preview.partViews()[2]);
        bottom = qobject_cast<MarkdownPicture *>(preview.partViews()[3]);
        return mermaid && bottom && bottom->found() && mermaid->drawing();
    }));
    EXPECT_TRUE(bottom->found()->picture);
    EXPECT_TRUE(mermaid->drawing()->hasValue());
    // What was shown at the bottom stays in view as the parts above it are built.
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
    // A region with some height means that part of the picture is really on screen, not just
    // present in the scrolled column.
    EXPECT_TRUE(bottom->visibleRegion().boundingRect().height() > 0);
}

#include "MarkdownPreviewTest.moc"
