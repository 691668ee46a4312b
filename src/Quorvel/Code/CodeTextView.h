#pragma once

#include "Quorvel/Code/CodeTextSpans.h"
#include "Quorvel/Code/ExactText.h"
#include "QuorvelShared/Code/CodeLanguage.h"

#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
class QThreadPool;
class QTimer;

namespace quorvel {

class CodeEditor;
class DebounceTimer;
class LineNumberRuler;

// One text shown as code (monospaced, token colours, line numbers, editable when the caller
// takes edits) or as a unified diff (coloured line by line, no line numbers). The text is
// exact: what the caller gives is what `text()` and the edit callback give back, breaks,
// byte-order mark, no-break spaces and all (see ExactText).
//
// Every edit reaches `onEdit` at once; after 0.15 s without typing `onPause` is called and
// the text is coloured again off the GUI thread, the result applied only when no edit or
// update came in between. Colours go into the layouts of the blocks on screen only, so no
// recolouring walks a long file. A long text of a new document shows its first screen at once
// and goes into the editor piece by piece over later turns of the event loop; a key, an input
// method, a context menu or a paste first puts in the rest, so edits always act on the whole
// text. GUI thread only.
class CodeTextView : public QWidget {
    Q_OBJECT
public:
    class Style {
    public:
        static Style code(CodeLanguage language) { return Style(false, language); }
        static Style diff() { return Style(true, CodeLanguage::plain); }
        bool isDiff() const { return m_diff; }
        // `plain` for a diff.
        CodeLanguage language() const { return m_language; }
        friend bool operator==(const Style &, const Style &) = default;

    private:
        Style(bool diff, CodeLanguage language)
            : m_diff(diff)
            , m_language(language)
        {
        }
        bool m_diff;
        CodeLanguage m_language;
    };

    using Callback = std::function<void(const QString &text)>;
    struct Content {
        QString text;
        Style style = Style::code(CodeLanguage::plain);
        // The file's path; none for diffs.
        std::optional<QString> documentID;
        // Set: editable; empty: read-only (still selectable and searchable).
        Callback onEdit;
        // After 0.15 s without typing.
        Callback onPause;
        bool wrapsLines = true;
    };

    // How a text's tokens are found; SyntaxHighlighter unless a test puts in its own. Runs
    // on a worker thread.
    using Tokenizer = std::function<QList<SyntaxToken>(CodeLanguage language, const QString &text)>;

    explicit CodeTextView(QWidget *parent = nullptr);
    ~CodeTextView() override;

    // The update: a no-op while text, style and documentID are unchanged (callbacks,
    // editability and wrapping are refreshed); caret and scroll kept for the same documentID
    // (caret clamped to the new length), reset otherwise; an outside change clears undo.
    void setContent(const Content &content);
    // The exact text: the last text set or the text after the last edit.
    QString text() const;
    // For the find bar and focus.
    QPlainTextEdit *textEdit() const;

    // The code font: the system's fixed font at 12 px; keywords and diff headers are
    // semibold.
    static QFont codeFont();

    // Seams for tests and benchmarks.
    LineNumberRuler *ruler() const { return m_ruler; }
    void setTokenizer(Tokenizer tokenizer);
    void setWorkerPool(QThreadPool *pool) { m_pool = pool; }
    void setPauseTimer(std::unique_ptr<DebounceTimer> timer);
    // Raised at every edit and every update from outside.
    int edits() const { return m_edits; }
    // The caret as an offset of the exact text.
    qsizetype caretOffset() const;
    // Whether part of the text is still to go into the editor.
    bool isLoading() const { return m_loadedTo < m_loadText.size(); }
    // Puts the rest of the text into the editor now.
    void finishLoading();

signals:
    // The colours of a pause were applied.
    void recoloured();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setWrapping(bool wraps);
    void textEdited();
    void contentsChanged(int position, int removed, int added);
    void pause();
    void applySpans(CodeTextSpans spans);
    void applyVisibleColours();
    void resolveFormats();
    void placeRuler();
    void loadMore();
    void appendUpTo(qsizetype end);
    void stopLoading();

    CodeEditor *m_editor;
    LineNumberRuler *m_ruler;
    std::unique_ptr<DebounceTimer> m_pauseTimer;
    QThreadPool *m_pool;
    Tokenizer m_tokenizer;

    // What the editor shows.
    std::optional<QString> m_shown;
    std::optional<Style> m_style;
    std::optional<QString> m_documentID;
    bool m_wrapsLines = false;
    Callback m_onEdit;
    Callback m_onPause;
    int m_edits = 0;

    ExactText::Break m_mainBreak = ExactText::Break::lineFeed;
    bool m_hasOtherBreaks = false;
    QList<qsizetype> m_crlfs;
    bool m_loading = false;
    int m_blockCount = 1;
    // The text being put into the editor piece by piece, and the end of what is in.
    QString m_loadText;
    qsizetype m_loadedTo = 0;
    qsizetype m_pieceUnits = 0;
    QTimer *m_loadTimer;

    // The pending pause: the text and edit number it is for.
    QString m_pauseText;
    int m_pauseEdit = 0;

    // The colours for the text of edit number m_spansEdit.
    CodeTextSpans m_spans;
    int m_spansEdit = -1;
    std::array<QTextCharFormat, 10> m_formats;
};

} // namespace quorvel
