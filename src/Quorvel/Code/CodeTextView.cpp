#include "Quorvel/Code/CodeTextView.h"

#include "Quorvel/Code/CodeEditor.h"
#include "Quorvel/Code/LineNumberRuler.h"
#include "Quorvel/Code/SyntaxColors.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelShared/Foundation/DebounceTimer.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <climits>

namespace quorvel {

namespace {

constexpr std::chrono::milliseconds codeTextPauseDelay {150};
// What goes into the editor before the first paint: more than a wide screen shows. Qt builds
// a document at about 60 ms a megabyte, so a long text goes in later, one piece a turn of the
// event loop, each piece sized by the speed of the last to take about a frame's time. Every
// piece costs a repaint and a scroll bar update besides, so pieces are few and large.
constexpr qsizetype firstLoadUnits = 64 * 1024;
constexpr qsizetype firstPieceUnits = 64 * 1024;
constexpr qsizetype smallestPieceUnits = 16 * 1024;
constexpr qsizetype largestPieceUnits = 2 * 1024 * 1024;
constexpr qint64 loadTurnNanoseconds = 12'000'000;

} // namespace

CodeTextView::CodeTextView(QWidget *parent)
    : QWidget(parent)
    , m_editor(new CodeEditor(this))
    , m_ruler(new LineNumberRuler(m_editor))
    , m_pool(QThreadPool::globalInstance())
    , m_tokenizer([](CodeLanguage language, const QString &text) { return SyntaxHighlighter(language).tokens(text); })
    , m_loadTimer(new QTimer(this))
{
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &CodeTextView::loadMore);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);

    // Not editable until an update with an edit callback.
    m_editor->setReadOnly(true);
    m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor->setFrameShape(QFrame::NoFrame);
    const QFont font = codeFont();
    m_editor->setFont(font);
    m_editor->document()->setDocumentMargin(8);
    m_editor->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(u' '));
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);

    setPauseTimer(std::make_unique<QtDebounceTimer>());
    resolveFormats();

    QTextDocument *document = m_editor->document();
    connect(document, &QTextDocument::contentsChange, this, &CodeTextView::contentsChanged);
    connect(document, &QTextDocument::contentsChanged, this, &CodeTextView::textEdited);
    connect(m_ruler, &LineNumberRuler::thicknessChanged, this, &CodeTextView::placeRuler);
    connect(m_editor, &CodeEditor::resized, this, &CodeTextView::placeRuler);
    connect(m_editor, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            m_ruler->scroll(0, dy);
        else
            m_ruler->update(0, rect.y(), m_ruler->width(), rect.height());
    });
    m_editor->setBeforePaint([this] { applyVisibleColours(); });
    m_editor->setBeforeInput([this] { finishLoading(); });
    placeRuler();
}

CodeTextView::~CodeTextView()
{
    // The editor signals as it goes (it loses focus), which must not reach a view that is
    // half gone.
    m_editor->document()->disconnect(this);
    m_editor->disconnect(this);
    m_editor->setBeforePaint({});
    m_editor->setBeforeInput({});
    m_loadTimer->stop();
    delete m_editor;
}

QFont CodeTextView::codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    return font;
}

QPlainTextEdit *CodeTextView::textEdit() const
{
    return m_editor;
}

QString CodeTextView::text() const
{
    return m_shown.value_or(QString());
}

void CodeTextView::setTokenizer(Tokenizer tokenizer)
{
    m_tokenizer = std::move(tokenizer);
}

void CodeTextView::setPauseTimer(std::unique_ptr<DebounceTimer> timer)
{
    m_pauseTimer = std::move(timer);
    m_pauseTimer->setAction([this] { pause(); });
}

qsizetype CodeTextView::caretOffset() const
{
    return ExactText::toOffset(m_crlfs, m_editor->textCursor().position());
}

void CodeTextView::setContent(const Content &content)
{
    m_onEdit = content.onEdit;
    m_onPause = content.onPause;
    const bool readOnly = !m_onEdit;
    if (m_editor->isReadOnly() != readOnly) {
        m_editor->setReadOnly(readOnly);
        m_editor->setTextInteractionFlags(
            readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::TextEditorInteraction);
    }
    if (content.wrapsLines != m_wrapsLines) {
        m_wrapsLines = content.wrapsLines;
        setWrapping(m_wrapsLines);
    }
    // The common case while the user types: the edit already stored its text.
    if (m_shown && *m_shown == content.text && m_style == content.style && m_documentID == content.documentID)
        return;

    const bool resets = !content.documentID || content.documentID != m_documentID;
    const qsizetype caret = caretOffset();
    const int verticalScroll = m_editor->verticalScrollBar()->value();
    const int horizontalScroll = m_editor->horizontalScrollBar()->value();

    m_shown = content.text;
    m_style = content.style;
    m_documentID = content.documentID;
    m_pauseTimer->stop();
    ++m_edits;

    const QString &text = content.text;
    stopLoading();
    // A new document's first screen goes in now and the rest later; an update of the same one
    // keeps its caret and scroll, which may lie anywhere in the text.
    const qsizetype firstEnd = resets ? ExactText::breakAfter(text, firstLoadUnits) : text.size();
    m_loading = true;
    m_mainBreak = ExactText::mainBreak(text);
    m_hasOtherBreaks = ExactText::load(*m_editor, firstEnd < text.size() ? text.left(firstEnd) : text, m_mainBreak);
    m_loading = false;
    m_blockCount = m_editor->blockCount();
    m_crlfs = ExactText::crlfOffsets(text);
    if (firstEnd < text.size()) {
        m_loadText = text;
        m_loadedTo = firstEnd;
        m_pieceUnits = firstPieceUnits;
        m_loadTimer->start();
    }

    // An outside update colours at once, on this thread; blocks take their colours as they
    // come on screen.
    m_spans = content.style.isDiff() ? CodeTextSpans::forDiff(text)
                                     : CodeTextSpans::fromTokens(text, m_tokenizer(content.style.language(), text));
    m_spansEdit = m_edits;

    QTextCursor cursor(m_editor->document());
    if (!resets)
        cursor.setPosition(int(ExactText::toPosition(m_crlfs, std::min(caret, text.size()))));
    m_editor->setTextCursor(cursor);
    m_editor->verticalScrollBar()->setValue(resets ? 0 : verticalScroll);
    m_editor->horizontalScrollBar()->setValue(resets ? 0 : horizontalScroll);

    const bool diff = content.style.isDiff();
    m_ruler->setVisible(!diff);
    if (!diff)
        m_ruler->updateFor(text, m_crlfs);
    placeRuler();
}

void CodeTextView::finishLoading()
{
    if (isLoading())
        appendUpTo(m_loadText.size());
}

void CodeTextView::stopLoading()
{
    m_loadTimer->stop();
    m_loadText.clear();
    m_loadedTo = 0;
}

void CodeTextView::loadMore()
{
    QElapsedTimer turn;
    turn.start();
    const qsizetype from = m_loadedTo;
    appendUpTo(ExactText::breakAfter(m_loadText, from + m_pieceUnits));
    if (!isLoading())
        return;
    // At most twice or half the last size, so that one slow turn does not swing it.
    const qint64 spent = std::max<qint64>(turn.nsecsElapsed(), 1);
    const qsizetype fitting = qsizetype(double(m_loadedTo - from) * double(loadTurnNanoseconds) / double(spent));
    m_pieceUnits
        = std::clamp(std::clamp(fitting, m_pieceUnits / 2, m_pieceUnits * 2), smallestPieceUnits, largestPieceUnits);
    m_loadTimer->start();
}

void CodeTextView::appendUpTo(qsizetype end)
{
    // A caret at the end of what is in would move with the text added after it.
    const QTextCursor before = m_editor->textCursor();
    const int position = before.position();
    const int anchor = before.anchor();
    m_loading = true;
    if (ExactText::append(
            *m_editor->document(), QStringView(m_loadText).sliced(m_loadedTo, end - m_loadedTo), m_mainBreak))
        m_hasOtherBreaks = true;
    m_loading = false;
    m_loadedTo = end;
    m_blockCount = m_editor->blockCount();
    const QTextCursor after = m_editor->textCursor();
    if (after.position() != position || after.anchor() != anchor) {
        QTextCursor cursor(m_editor->document());
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(cursor);
    }
    if (!isLoading())
        stopLoading();
}

void CodeTextView::setWrapping(bool wraps)
{
    m_editor->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_editor->setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void CodeTextView::placeRuler()
{
    const bool shown = !m_style || !m_style->isDiff();
    const int width = shown ? m_ruler->thickness() : 0;
    m_editor->setLeftMargin(width);
    const QRect viewport = m_editor->viewport()->geometry();
    m_ruler->setGeometry(m_editor->contentsRect().left(), viewport.top(), width, viewport.height());
}

void CodeTextView::contentsChanged(int position, int removed, int added)
{
    if (m_loading)
        return;
    // Colours move with the characters until the pause colours the text again.
    QTextDocument *document = m_editor->document();
    QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return;
    const int at = position - block.position();
    QList<QTextLayout::FormatRange> ranges = block.layout()->formats();
    const QTextBlock last = document->findBlock(position + added);
    if (last == block && m_editor->blockCount() == m_blockCount) {
        if (!ranges.isEmpty()) {
            shiftFormatRanges(ranges, at, removed, added, block.length() - 1);
            block.layout()->setFormats(ranges);
        }
    } else {
        // Lines were split or joined: the first keeps its colours up to the edit, the lines
        // the edit made start plain.
        if (!ranges.isEmpty()) {
            shiftFormatRanges(ranges, at, INT_MAX / 2, 0, block.length() - 1);
            block.layout()->setFormats(ranges);
        }
        for (QTextBlock next = block.next(); next.isValid() && next.position() <= position + added; next = next.next())
            next.layout()->clearFormats();
    }
    m_blockCount = m_editor->blockCount();
}

void CodeTextView::textEdited()
{
    if (m_loading || !m_style)
        return;
    // An edit that did not come through the keys: the rest of the text follows what it
    // changed, which lies in what was in.
    finishLoading();
    const QString text = ExactText::read(*m_editor->document(), m_mainBreak, m_hasOtherBreaks);
    m_shown = text;
    // Only those two can hold a CRLF: every carriage return is a break of the document.
    if (m_mainBreak == ExactText::Break::crlf || m_hasOtherBreaks)
        m_crlfs = ExactText::crlfOffsets(text);
    // The numbers follow every edit, since the ruler repaints with the text.
    if (!m_style->isDiff())
        m_ruler->updateFor(text, m_crlfs);
    if (m_onEdit)
        m_onEdit(text);
    // The callback may have set another text from outside.
    if (!m_shown || !m_shown->isSharedWith(text))
        return;
    m_pauseTimer->stop();
    ++m_edits;
    m_pauseEdit = m_edits;
    m_pauseText = text;
    m_pauseTimer->start(codeTextPauseDelay);
}

void CodeTextView::pause()
{
    if (!m_style)
        return;
    const int number = m_pauseEdit;
    const QString text = m_pauseText;
    if (m_onPause)
        m_onPause(text);
    if (m_edits != number)
        return;
    const Style style = *m_style;
    if (!style.isDiff())
        m_ruler->updateFor(text, m_crlfs);
    const QFuture<CodeTextSpans> spans = QtConcurrent::run(m_pool, [text, style, tokenizer = m_tokenizer] {
        return style.isDiff() ? CodeTextSpans::forDiff(text)
                              : CodeTextSpans::fromTokens(text, tokenizer(style.language(), text));
    });
    async::onFinished(spans, this, [this, number](const CodeTextSpans &spans) {
        // Only for the text it was made from: no edit or update since.
        if (m_edits == number)
            applySpans(spans);
    });
}

void CodeTextView::applySpans(CodeTextSpans spans)
{
    m_spans = std::move(spans);
    m_spansEdit = m_edits;
    applyVisibleColours();
    emit recoloured();
}

void CodeTextView::applyVisibleColours()
{
    if (m_spansEdit != m_edits)
        return;
    int from = -1;
    int to = -1;
    m_editor->forEachVisibleBlock([&](const QTextBlock &block, qreal) {
        QList<QTextLayout::FormatRange> wanted;
        for (const CodeSpan &span : m_spans.of(block.blockNumber()))
            wanted.append({span.start, span.length, m_formats[size_t(span.kind)]});
        QTextLayout *layout = block.layout();
        if (layout->formats() != wanted) {
            layout->setFormats(wanted);
            if (from < 0)
                from = block.position();
            to = block.position() + block.length();
        }
        return true;
    });
    if (from >= 0)
        m_editor->document()->markContentsDirty(from, to - from);
}

void CodeTextView::resolveFormats()
{
    const QPalette &colours = palette();
    for (int kind = 0; kind <= int(SyntaxToken::Kind::comment); ++kind) {
        QTextCharFormat format;
        format.setForeground(SyntaxColors::color(SyntaxToken::Kind(kind), colours));
        if (SyntaxToken::Kind(kind) == SyntaxToken::Kind::keyword)
            format.setFontWeight(QFont::DemiBold);
        m_formats[size_t(kind)] = format;
    }
    auto lineFormat = [&](CodeSpanKind kind, std::optional<NamedColor> colour) {
        QTextCharFormat format;
        if (colour) {
            const QColor foreground = namedColor(*colour, colours);
            format.setForeground(foreground);
            if (kind != CodeSpanKind::diffHunk) {
                QColor background = foreground;
                background.setAlphaF(0.08f);
                format.setBackground(background);
            }
        } else {
            format.setFontWeight(QFont::DemiBold);
        }
        m_formats[size_t(kind)] = format;
    };
    lineFormat(CodeSpanKind::diffHeader, std::nullopt);
    lineFormat(CodeSpanKind::diffAdded, NamedColor::green);
    lineFormat(CodeSpanKind::diffRemoved, NamedColor::red);
    lineFormat(CodeSpanKind::diffHunk, NamedColor::blue);
}

void CodeTextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // Blocks on screen take the new colours before the next paint, the others as they
        // come on screen.
        resolveFormats();
        m_editor->viewport()->update();
        m_ruler->update();
    }
}

} // namespace quorvel
