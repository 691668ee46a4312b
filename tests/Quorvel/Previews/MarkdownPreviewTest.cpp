#include "Quorvel/MarkdownView/CodeBlock.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Previews/MarkdownPreview.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDesktopServices>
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
    MarkdownPreviewBrowser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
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
    MarkdownPreview preview(project.path(), [&](const QString &path) { opened.append(path); });
    preview.setText(QStringLiteral("text"), readme);
    MarkdownPreviewBrowser browser;
    using Outcome = MarkdownPreview::LinkOutcome;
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
        opened.clear();
        browser.opened.clear();
        EXPECT_EQ(preview.open(c.href), c.outcome) << c.href.toStdString();
        EXPECT_EQ(opened, c.file.isEmpty() ? QStringList() : QStringList{c.file}) << c.href.toStdString();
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
    preview.setText(QStringLiteral("Read [the guide](guide.md).\n\n```json\n{\"a\": 1}\n```\n\n```\nplain\n```\n"), readme);
    ASSERT_TRUE(waitUntil([&] { return preview.parts().has_value(); }));
    const QList<CodeBlock *> blocks = preview.findChildren<CodeBlock *>();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0]->language(), CodeLanguage::json);
    EXPECT_EQ(blocks[1]->language(), CodeLanguage::plain);

    auto *text = preview.findChild<FormattedTextView *>();
    ASSERT_TRUE(text);
    ASSERT_TRUE(waitUntil([&] { return text->isVisible() && text->height() > 0; }));
    QTextCursor cursor(text->document());
    cursor.setPosition(QStringLiteral("Read th").size());
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(cursor).center());
    EXPECT_EQ(opened, QStringList{guide});

    // An edit keeps the code block where a code block stays.
    CodeBlock *first = blocks[0];
    preview.setText(QStringLiteral("Other words.\n\n```json\n[2]\n```\n"), readme);
    ASSERT_TRUE(waitUntil([&] { return preview.parts() && preview.parts()->size() == 2; }));
    EXPECT_EQ(preview.findChildren<CodeBlock *>(), QList<CodeBlock *>{first});
    EXPECT_EQ(first->code(), QStringLiteral("[2]"));
}

#include "MarkdownPreviewTest.moc"
