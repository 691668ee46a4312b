#include "Quorvel/Previews/MarkdownPreview.h"

#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/CodeBlock.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Previews/MarkdownPicture.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Files/ProjectFiles.h"
#include "QuorvelShared/Markdown/MarkdownInline.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// The column with its margins is at most this wide and keeps to the leading edge.
constexpr int markdownPreviewMaxWidth = 900;

} // namespace

MarkdownPreview::MarkdownPreview(QString root, OpenFile openFile, QWidget *parent)
    : QWidget(parent)
    , m_root(std::move(root))
    , m_openFile(std::move(openFile))
    , m_loading(new QWidget(this))
    , m_scroll(new QScrollArea(this))
    , m_column(nullptr)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new Spinner(m_loading), 0, Qt::AlignCenter);
    layout->addWidget(m_loading);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(m_scroll);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(page);
    column->setMaximumWidth(markdownPreviewMaxWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(24, 16, 24, 16);
    m_column->setSpacing(12);
    m_column->setAlignment(Qt::AlignTop);
    pageLayout->addWidget(column, 1);
    pageLayout->addStretch(0);
    m_scroll->setWidget(page);
    m_scroll->hide();
    // The view or the column changed size, or the view scrolled: other diagrams and
    // pictures may have come near.
    m_scroll->viewport()->installEventFilter(this);
    column->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &MarkdownPreview::queueWake);
    layout->addWidget(m_scroll);

    m_parse = new LoadCoalescer<QList<MarkdownPart>>(
        [this] {
            return QtConcurrent::run(
                QThreadPool::globalInstance(), [text = m_text] { return MarkdownPart::parse(text); });
        },
        [this](const QList<MarkdownPart> &parts) { present(parts); }, this);
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::setText(const QString &text, const QString &filePath)
{
    if (filePath != m_file) {
        m_file = filePath;
        // Pictures are found from the Markdown file's folder.
        for (QWidget *view : std::as_const(m_views)) {
            if (auto *picture = qobject_cast<MarkdownPicture *>(view))
                picture->setReference(picture->alt(), picture->source(), m_file);
        }
    }
    if (m_hasText && text == m_text)
        return;
    m_hasText = true;
    m_text = text;
    m_parse->requestFresh();
}

MarkdownPreview::LinkOutcome MarkdownPreview::open(const QString &href)
{
    const QUrl url(href);
    if (!MarkdownInline::keepsLink(url, true))
        return LinkOutcome::discarded;
    if (!url.scheme().isEmpty()) {
        QDesktopServices::openUrl(url);
        return LinkOutcome::toSystem;
    }
    const std::optional<QString> file = ProjectFiles::resolveLink(href, m_file, m_root);
    if (!file)
        return LinkOutcome::discarded;
    if (m_openFile)
        m_openFile(*file);
    return LinkOutcome::handled;
}

void MarkdownPreview::present(const QList<MarkdownPart> &parts)
{
    // A part keeps its view where the new document has a part of the same kind at the same
    // place, so code keeps its colouring while the text around it is edited.
    const std::optional<QList<MarkdownPart>> before = std::move(m_parts);
    QList<QWidget *> views;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QWidget *reuse = nullptr;
        if (before && i < before->size() && (*before)[i].value.index() == parts[i].value.index())
            reuse = m_views[i];
        // An unchanged part keeps its view untouched: an edit of one paragraph lays out
        // only that one again.
        QWidget *view = reuse && (*before)[i] == parts[i] ? reuse : viewFor(parts[i], reuse);
        if (view != reuse)
            m_column->insertWidget(int(i), view);
        views.append(view);
    }
    for (QWidget *old : std::as_const(m_views)) {
        if (!views.contains(old))
            delete old;
    }
    m_views = views;
    m_parts = parts;
    m_loading->hide();
    m_scroll->show();
    // Once the column has its new layout, the parts in view may draw and load.
    queueWake();
    emit partsShown();
}

bool MarkdownPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        queueWake();
    return QWidget::eventFilter(watched, event);
}

void MarkdownPreview::queueWake()
{
    if (m_wakeQueued)
        return;
    m_wakeQueued = true;
    QTimer::singleShot(0, this, &MarkdownPreview::wakePartsNearView);
}

void MarkdownPreview::wakePartsNearView()
{
    m_wakeQueued = false;
    if (!m_scroll->isVisible())
        return;
    // Places from the column as laid out now, not as it stood before the last change: the
    // preview's layout, the page inside the scroll area (sized by the column's height for
    // its width) and then the column itself, each before they would have been on their own.
    layout()->activate();
    m_scroll->widget()->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    m_column->activate();
    const QRect viewport = m_scroll->viewport()->rect();
    const QRect near = viewport.adjusted(0, -viewport.height(), 0, viewport.height());
    for (QWidget *view : std::as_const(m_views)) {
        auto *diagram = qobject_cast<MermaidPicture *>(view);
        auto *picture = qobject_cast<MarkdownPicture *>(view);
        if (!(diagram && diagram->isDeferred()) && !(picture && picture->isDeferred()))
            continue;
        const int top = view->mapTo(m_scroll->viewport(), QPoint(0, 0)).y();
        if (top > near.bottom() || top + view->height() < near.top())
            continue;
        if (diagram)
            diagram->setDeferred(false);
        else
            picture->setDeferred(false);
    }
}

QWidget *MarkdownPreview::viewFor(const MarkdownPart &part, QWidget *reuse)
{
    QWidget *column = m_column->parentWidget();
    if (const auto *blocks = part.as<MarkdownPart::Blocks>()) {
        if (auto *text = qobject_cast<MarkdownText *>(reuse)) {
            text->setBlocks(blocks->blocks);
            return text;
        }
        auto *text = new MarkdownText(blocks->blocks, MarkdownText::Style::document, true, column);
        text->setSelectable(true);
        connect(text, &MarkdownText::linkActivated, this, [this](const QString &href) { open(href); });
        return text;
    }
    const auto codeBlock = [&](const QString &code, CodeLanguage language) -> QWidget * {
        if (auto *block = qobject_cast<CodeBlock *>(reuse)) {
            block->setCode(code, language);
            return block;
        }
        return new CodeBlock(code, language, column);
    };
    if (const auto *code = part.as<MarkdownPart::Code>())
        return codeBlock(code->text, CodeLanguage::fromFenceName(code->language));
    // A new diagram or picture waits until it comes near the visible area; one kept in
    // place takes its new input at once.
    if (const auto *mermaid = part.as<MarkdownPart::Mermaid>()) {
        if (auto *diagram = qobject_cast<MermaidPicture *>(reuse)) {
            diagram->setSource(mermaid->text);
            return diagram;
        }
        auto *diagram = new MermaidPicture(mermaid->text, true, column);
        diagram->setDeferred(true);
        return diagram;
    }
    const auto &image = *part.as<MarkdownPart::Image>();
    if (auto *picture = qobject_cast<MarkdownPicture *>(reuse)) {
        picture->setReference(image.alt, image.source, m_file);
        return picture;
    }
    auto *picture = new MarkdownPicture(image.alt, image.source, m_file, m_root, column);
    picture->setDeferred(true);
    return picture;
}

} // namespace quorvel
