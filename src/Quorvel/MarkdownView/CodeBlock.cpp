/*
 * Shows code in a read-only text view whose height fits its lines, so only sideways scrolling is
 * left to it. `render()` fills the view with what `text()` returns: short code is coloured right
 * there, while long code appears plain until tokens worked out on the thread pool arrive and
 * `render()` runs again. `m_key` says what is shown, and stored tokens count only while their key
 * equals it.
 */
#include "Quorvel/MarkdownView/CodeBlock.h"

#include "Quorvel/Code/SyntaxColors.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/FutureContinuation.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

constexpr int codeBlockPadding = 8;

} // namespace

CodeBlock::CodeBlock(const QString &code, CodeLanguage language, QWidget *parent)
    : QWidget(parent), m_key{code, language}, m_view(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(codeBlockPadding, codeBlockPadding, codeBlockPadding, codeBlockPadding);
    layout->addWidget(m_view);
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->setFont(font());
    // The layout's padding is the only margin, which lets `fitHeight()` count nothing but lines.
    m_view->document()->setDocumentMargin(0);
    m_view->document()->setUndoRedoEnabled(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The box grows by the scroll bar while there is one, so that no line hides behind it.
    m_view->horizontalScrollBar()->installEventFilter(this);
    // Rendering first puts long code on screen at once, without waiting for its colours.
    render();
    startColoring();
}

void CodeBlock::setCode(const QString &code, CodeLanguage language)
{
    const Key key{code, language};
    if (key == m_key)
        return;
    m_key = key;
    render();
    startColoring();
}

QFont CodeBlock::font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(roleFont(FontRole::callout).pixelSize());
    return font;
}

// The size limit is inclusive, and `startColoring()` uses the same test, so code coloured here
// never starts a background job.
StyledText CodeBlock::text() const
{
    if (m_key.language == CodeLanguage::plain)
        return {m_key.code, {}};
    if (m_key.code.size() <= coloredOnTheSpot)
        return colored(m_key.code, SyntaxHighlighter(m_key.language).tokens(m_key.code), palette());
    if (m_colored && m_colored->key == m_key)
        return colored(m_key.code, m_colored->tokens, palette());
    return {m_key.code, {}};
}

// A token's end is exclusive: 4 to 7 becomes start 4, length 3. Empty tokens and those reaching
// outside the code are skipped.
StyledText CodeBlock::colored(const QString &code, const QList<SyntaxToken> &tokens, const QPalette &palette)
{
    StyledText styled{code, {}};
    styled.formats.reserve(tokens.size());
    for (const SyntaxToken &token : tokens) {
        if (token.start < 0 || token.end > code.size() || token.end <= token.start)
            continue;
        QTextLayout::FormatRange range;
        range.start = int(token.start);
        range.length = int(token.end - token.start);
        range.format.setForeground(SyntaxColors::color(token.kind, palette));
        styled.formats.append(range);
    }
    return styled;
}

void CodeBlock::startColoring()
{
    // Raised before the early return, so that switching to short or plain code also outdates a job
    // still running.
    const quint64 generation = ++m_coloringGeneration;
    if (m_key.language == CodeLanguage::plain || m_key.code.size() <= coloredOnTheSpot)
        return;
    // The worker gets its own copy of the key and touches nothing of the widget.
    const Key key = m_key;
    QFuture<QList<SyntaxToken>> tokens = QtConcurrent::run(QThreadPool::globalInstance(), [key] {
        return SyntaxHighlighter(key.language).tokens(key.code);
    });
    // Dropped with this block; a result for code shown no longer is dropped here.
    continueOn(this, tokens, [this, key, generation](const QList<SyntaxToken> &found) {
        if (generation != m_coloringGeneration || key != m_key)
            return;
        // Tokens are stored rather than colours, so a palette change can colour them again without
        // a new job.
        m_colored = Coloring{key, found};
        render();
        emit coloringStored();
    });
}

void CodeBlock::render()
{
    QTextDocument *document = m_view->document();
    document->clear();
    QTextCursor cursor(document);
    text().insert(cursor, QTextCharFormat());
    fitHeight();
}

// Without wrapping, each text block is one line: three lines at a spacing of 17 give 53 pixels.
// Empty code still has one block and keeps the height of a line.
void CodeBlock::fitHeight()
{
    const int lines = m_view->document()->blockCount();
    int height = lines * QFontMetrics(m_view->font()).lineSpacing() + 2;
    if (m_view->horizontalScrollBar()->isVisible())
        height += m_view->horizontalScrollBar()->sizeHint().height();
    m_view->setFixedHeight(height);
}

// Plain code has no token colours to renew.
void CodeBlock::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_key.language != CodeLanguage::plain)
        render();
}

// The event is only observed and goes on to the scroll bar.
bool CodeBlock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->horizontalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void CodeBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void CodeBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = quaternaryColor(palette());
    // Halves the colour's own opacity instead of setting a fixed one, so an alpha of 0.1 becomes
    // 0.05.
    fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, fill);
}

} // namespace quorvel
