#include "Quorvel/Previews/MarkdownPreview.h"

#include "Quorvel/Diagrams/MermaidPicture.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/CodeBlock.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Previews/MarkdownPicture.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Files/ProjectFiles.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Markdown/MarkdownInline.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// The column with its margins is at most this wide and keeps to the leading edge.
constexpr int markdownPreviewMaxWidth = 900;
constexpr int markdownPreviewSideMargin = 24;
// How long one turn of the event loop may spend building views of parts near the visible
// area but not on it, so that scrolling keeps its frame rate.
constexpr qint64 markdownPreviewBuildBudgetMilliseconds = 4;

// What a part's height is guessed from: the column's text width and the fonts of a document.
struct MarkdownPreviewMeasure {
    int width;
    QFontMetrics text {MarkdownText::textFont(MarkdownText::Style::document)};
    QFontMetrics code {MarkdownText::codeFont(MarkdownText::Style::document)};
};

// About how tall a part's view stands.
int markdownPreviewEstimatedHeight(const MarkdownPart &part, const MarkdownPreviewMeasure &measure)
{
    const int width = measure.width;
    const QFontMetrics &text = measure.text;
    const QFontMetrics &code = measure.code;
    const auto lines = [](const QString &content) { return int(content.count(u'\n')) + 1; };
    const auto wrapped = [&](const QString &content) {
        const qint64 advance = qint64(content.size()) * text.averageCharWidth();
        return int(std::max<qint64>(1, (advance + width - 1) / std::max(1, width))) + int(content.count(u'\n'));
    };
    if (const auto *blocks = part.as<MarkdownPart::Blocks>()) {
        int height = 0;
        for (const MarkdownBlock &block : blocks->blocks) {
            if (const auto *paragraph = block.as<MarkdownBlock::Paragraph>())
                height += wrapped(paragraph->text) * text.lineSpacing() + 12;
            else if (const auto *item = block.as<MarkdownBlock::ListItem>())
                height += wrapped(item->text) * text.lineSpacing() + 6;
            else if (const auto *quote = block.as<MarkdownBlock::Quote>())
                height += wrapped(quote->text) * text.lineSpacing() + 12;
            else if (const auto *fenced = block.as<MarkdownBlock::Code>())
                height += lines(fenced->text) * code.lineSpacing() + 28;
            else if (const auto *table = block.as<MarkdownBlock::Table>())
                height += int(table->rows.size() + 1) * (text.lineSpacing() + 8) + 12;
            else if (block.as<MarkdownBlock::Heading>())
                height += 2 * text.lineSpacing() + 12;
            else
                height += 20;
        }
        return std::max(1, height);
    }
    if (const auto *fenced = part.as<MarkdownPart::Code>())
        return lines(fenced->text) * code.lineSpacing() + 24;
    // The busy indicators of a diagram and of a picture.
    if (part.as<MarkdownPart::Mermaid>())
        return 120;
    return 80;
}

// The document of a text view of the column: its formatted text or a code block's text.
QTextDocument *markdownPreviewDocument(QAbstractScrollArea *view)
{
    if (auto *text = qobject_cast<QTextEdit *>(view))
        return text->document();
    if (auto *code = qobject_cast<QPlainTextEdit *>(view))
        return code->document();
    return nullptr;
}

void markdownPreviewMark(QAbstractScrollArea *view, const QList<QTextEdit::ExtraSelection> &marks)
{
    if (auto *text = qobject_cast<QTextEdit *>(view))
        text->setExtraSelections(marks);
    else if (auto *code = qobject_cast<QPlainTextEdit *>(view))
        code->setExtraSelections(marks);
}

QRect markdownPreviewCursorRect(QAbstractScrollArea *view, const QTextCursor &cursor)
{
    if (auto *text = qobject_cast<QTextEdit *>(view))
        return text->cursorRect(cursor);
    if (auto *code = qobject_cast<QPlainTextEdit *>(view))
        return code->cursorRect(cursor);
    return {};
}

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
    // The page is as tall as the column's views stand, sized here: text views know their
    // height only once they have their width, which the scroll area's own sizing misses.
    m_scroll->setWidgetResizable(false);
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
            if (auto *picture = view ? qobject_cast<MarkdownPicture *>(view) : nullptr)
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
        if (m_openWeb)
            m_openWeb(url);
        else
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
    // place, so code keeps its colouring and a picture its bitmap while the text around
    // them is edited. A part without a view holds its place by a spacer of about its
    // height; the views near the visible area are built at once, the rest as they come
    // near. Spacers, not widgets: every widget shown lays out the whole column again.
    const std::optional<QList<MarkdownPart>> before = std::move(m_parts);
    const MarkdownPreviewMeasure measure {textWidth()};
    QList<QWidget *> views(parts.size(), nullptr);
    for (qsizetype i = 0; i < parts.size() && before && i < before->size(); ++i) {
        QWidget *old = m_views[i];
        if (!old || (*before)[i].value.index() != parts[i].value.index())
            continue;
        // An unchanged part keeps its view untouched: an edit of one paragraph lays out
        // only that one again.
        views[i] = (*before)[i] == parts[i] ? old : viewFor(parts[i], old);
    }
    const auto spacer = [&](qsizetype i) {
        return new QSpacerItem(
            0, markdownPreviewEstimatedHeight(parts[i], measure), QSizePolicy::Minimum, QSizePolicy::Fixed);
    };
    if (before && before->size() == parts.size()) {
        // The same number of parts (an edit within a paragraph, say): only the places whose
        // view changed are replaced, so the column keeps what it knows of the others' sizes.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (views[i] == m_views[i] && (views[i] || (*before)[i] == parts[i]))
                continue;
            QLayoutItem *item = m_column->takeAt(int(i));
            if (QWidget *widget = item->widget(); widget && widget != views[i])
                delete widget;
            delete item;
            if (views[i])
                m_column->insertWidget(int(i), views[i]);
            else
                m_column->insertItem(int(i), spacer(i));
        }
    } else {
        while (QLayoutItem *item = m_column->takeAt(m_column->count() - 1)) {
            if (QWidget *widget = item->widget(); widget && !views.contains(widget))
                delete widget;
            delete item;
        }
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (views[i])
                m_column->addWidget(views[i]);
            else
                m_column->addItem(spacer(i));
        }
    }
    m_views = views;
    m_parts = parts;
    m_loading->hide();
    m_scroll->show();
    // The parts in view are built before the first paint; once the column has its new
    // layout, more may have come near.
    wakePartsNearView();
    if (!m_findText.isEmpty()) {
        // An edit moved the text under an open search: its matches are counted again, and
        // the current one keeps its number where it can, without scrolling.
        const qsizetype current = m_currentMatch;
        countMatches();
        m_currentMatch = m_matches.isEmpty() ? -1 : std::clamp<qsizetype>(current, 0, m_matches.size() - 1);
        showMatch(false);
        emit findMatchesChanged();
    }
    emit partsShown();
}

QAbstractScrollArea *MarkdownPreview::currentMatchView() const
{
    return m_currentMatch >= 0 && m_currentMatch < m_matches.size() ? m_matches[m_currentMatch].view.data() : nullptr;
}

QTextDocument *MarkdownPreview::currentMatchDocument() const
{
    QAbstractScrollArea *view = currentMatchView();
    return view ? markdownPreviewDocument(view) : nullptr;
}

void MarkdownPreview::findOpened()
{
    if (!m_findText.isEmpty())
        showMatch(true);
}

void MarkdownPreview::findTextChanged(const QString &text)
{
    m_findText = text;
    countMatches();
    m_currentMatch = m_matches.isEmpty() ? -1 : 0;
    showMatch(true);
}

void MarkdownPreview::findStep(int delta)
{
    if (m_matches.isEmpty())
        return;
    const qsizetype count = m_matches.size();
    m_currentMatch = ((m_currentMatch + delta) % count + count) % count;
    showMatch(true);
}

void MarkdownPreview::findClosed()
{
    m_findText.clear();
    m_matches.clear();
    m_currentMatch = -1;
    clearMatchMark();
}

QString MarkdownPreview::findCountText() const
{
    if (m_findText.isEmpty())
        return {};
    if (m_matches.isEmpty())
        return QStringLiteral("No matches");
    return QStringLiteral("%1 of %2").arg(formattedNumber(double(m_currentMatch + 1)),
        formattedNumber(double(m_matches.size())));
}

void MarkdownPreview::countMatches()
{
    m_matches.clear();
    if (m_findText.isEmpty() || !m_parts)
        return;
    bool built = false;
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        if (m_views[i])
            continue;
        QWidget *view = viewFor((*m_parts)[i], nullptr);
        delete m_column->takeAt(int(i));
        m_column->insertWidget(int(i), view);
        view->show();
        m_views[i] = view;
        built = true;
    }
    if (built)
        settleLayout();
    QWidget *column = m_column->parentWidget();
    for (QWidget *view : std::as_const(m_views)) {
        QList<QAbstractScrollArea *> texts;
        for (QAbstractScrollArea *area : view->findChildren<QAbstractScrollArea *>())
            if (markdownPreviewDocument(area))
                texts.append(area);
        // Reading order: a table's cells row by row, left to right.
        std::stable_sort(texts.begin(), texts.end(), [column](QAbstractScrollArea *a, QAbstractScrollArea *b) {
            const QPoint pa = a->mapTo(column, QPoint());
            const QPoint pb = b->mapTo(column, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        for (QAbstractScrollArea *text : std::as_const(texts)) {
            if (!text->isVisibleTo(column))
                continue;
            const QTextDocument *document = markdownPreviewDocument(text);
            QTextCursor found = document->find(m_findText, 0);
            while (!found.isNull()) {
                m_matches.append({text, found.selectionStart(), found.selectionEnd() - found.selectionStart()});
                found = document->find(m_findText, found);
            }
        }
    }
}

void MarkdownPreview::clearMatchMark()
{
    if (m_markedView)
        markdownPreviewMark(m_markedView, {});
    m_markedView = nullptr;
}

void MarkdownPreview::showMatch(bool scroll)
{
    clearMatchMark();
    QAbstractScrollArea *view = currentMatchView();
    if (!view)
        return;
    const FindMatch &match = m_matches[m_currentMatch];
    QTextCursor cursor(markdownPreviewDocument(view));
    cursor.setPosition(match.start);
    cursor.setPosition(match.start + match.length, QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.format.setBackground(namedColor(NamedColor::yellow, palette()));
    mark.format.setForeground(QColor(Qt::black));
    markdownPreviewMark(view, {mark});
    m_markedView = view;
    if (!scroll)
        return;
    settleLayout();
    QTextCursor at = cursor;
    at.clearSelection();
    const QPoint place = view->viewport()->mapTo(m_scroll->widget(), markdownPreviewCursorRect(view, at).center());
    m_scroll->ensureVisible(place.x(), place.y(), 0, m_scroll->viewport()->height() / 3);
}

int MarkdownPreview::textWidth() const
{
    const int column = m_column->parentWidget()->width() - 2 * markdownPreviewSideMargin;
    return column > 0 ? std::min(column, markdownPreviewMaxWidth - 2 * markdownPreviewSideMargin)
                      : markdownPreviewMaxWidth - 2 * markdownPreviewSideMargin;
}

bool MarkdownPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport changed its size: the page is sized again, and other parts may have come
    // near.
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
    if (!m_scroll->isVisible() || !m_parts)
        return;
    // Views built in one round may be shorter than their places, bringing more parts near;
    // a few rounds fill the view.
    QElapsedTimer turn;
    turn.start();
    BuildRound built;
    for (int round = 0; round < 8; ++round) {
        built = buildPartsNearView(turn);
        if (!built.built)
            break;
    }
    if (built.waiting)
        queueWake();
}

MarkdownPreview::BuildRound MarkdownPreview::buildPartsNearView(const QElapsedTimer &turn)
{
    settleLayout();
    QWidget *viewport = m_scroll->viewport();
    QWidget *column = m_column->parentWidget();
    const QRect shown = viewport->rect();
    const QRect near = shown.adjusted(0, -shown.height(), 0, shown.height());
    // How much taller the views built above the visible area are than their spacers: the
    // view scrolls by as much, so what is shown stays in place.
    int grownAbove = 0;
    BuildRound round;
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        const QRect place = m_column->itemAt(int(i))->geometry();
        const int top = column->mapTo(viewport, place.topLeft()).y();
        const int bottom = top + place.height();
        if (top > near.bottom() || bottom < near.top())
            continue;
        QWidget *view = m_views[i];
        const bool onScreen = top <= shown.bottom() && bottom >= shown.top();
        if (!view && !onScreen && turn.elapsed() >= markdownPreviewBuildBudgetMilliseconds) {
            round.waiting = true;
            continue;
        }
        if (!view) {
            view = viewFor((*m_parts)[i], nullptr);
            delete m_column->takeAt(int(i));
            m_column->insertWidget(int(i), view);
            // Shown now, not on the layout's next turn, so it takes its place in this one.
            view->show();
            if (bottom <= 0) {
                const int width = place.width();
                const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
                grownAbove += height - place.height();
            }
            m_views[i] = view;
            round.built = true;
        }
        if (auto *diagram = qobject_cast<MermaidPicture *>(view))
            diagram->setDeferred(false);
        else if (auto *picture = qobject_cast<MarkdownPicture *>(view))
            picture->setDeferred(false);
    }
    if (!round.built)
        return round;
    settleLayout();
    if (grownAbove != 0) {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->value() + grownAbove);
    }
    return round;
}

void MarkdownPreview::settleLayout()
{
    // The page takes the viewport's width, then the height the column's views ask for at
    // that width (text views know their height only once they have their width).
    layout()->activate();
    QWidget *page = m_scroll->widget();
    const int width = m_scroll->viewport()->width();
    if (page->width() != width)
        page->resize(width, page->height());
    page->layout()->activate();
    const int columnWidth = m_column->parentWidget()->width();
    const int wanted = m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(columnWidth)
                                                     : m_column->totalSizeHint().height();
    const QSize size(width, std::max(m_scroll->viewport()->height(), wanted));
    if (page->size() != size)
        page->resize(size);
    page->layout()->activate();
}

QWidget *MarkdownPreview::viewFor(const MarkdownPart &part, QWidget *reuse)
{
    QWidget *column = m_column->parentWidget();
    if (const auto *blocks = part.as<MarkdownPart::Blocks>()) {
        if (auto *text = qobject_cast<MarkdownText *>(reuse)) {
            // Hidden while its block views are made, so they show with it at once instead of
            // each laying out the column again on its own.
            const bool shown = text->isVisible();
            text->hide();
            text->setBlocks(blocks->blocks);
            if (shown)
                text->show();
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
        // A drawn diagram takes another height than its busy indicator.
        connect(diagram, &MermaidPicture::drawingChanged, this, &MarkdownPreview::queueWake);
        return diagram;
    }
    const auto &image = *part.as<MarkdownPart::Image>();
    if (auto *picture = qobject_cast<MarkdownPicture *>(reuse)) {
        picture->setReference(image.alt, image.source, m_file);
        return picture;
    }
    auto *picture = new MarkdownPicture(image.alt, image.source, m_file, m_root, column);
    picture->setDeferred(true);
    connect(picture, &MarkdownPicture::foundChanged, this, &MarkdownPreview::queueWake);
    return picture;
}

} // namespace quorvel
