#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QToolButton;

namespace quorvel {

class DebounceTimer;

// The find bar under a text: a field, the match count ("3 of 12", "No matches"), the
// previous and next buttons and a close button. It searches the document of the text
// view it is attached to for the field's text, case-insensitively and as plain text,
// and selects the current match in that view (read-only views too). In the field
// Return steps to the next match and Shift+Return to the previous one, past the end
// round to the start; Escape closes the bar and gives the focus back to the text.
//
// Matches are counted once the typing has paused (0.15 s) and again after the text
// changes, only while the bar is shown; a step counts at once when the count is out of
// date. So a 2 MB text costs one scan per pause, not one per key.
//
// A page whose matches are not places in a text document (the messages of a chat) attaches
// a Target instead: the bar hands it each change of the field at once, with no pause, and
// the steps and the closing; the target counts and keeps the current match, and the bar
// shows its count text and enables the previous and next buttons while it has matches.
// GUI thread.
class FindBar : public QWidget {
    Q_OBJECT
public:
    // What a find bar searches when it is not a text view. Called on the GUI thread.
    class Target {
    public:
        virtual ~Target() = default;
        // The bar opened (or, already open, took the focus again); its text is unchanged.
        virtual void findOpened() = 0;
        // The field's text changed: count again and make the first match current.
        virtual void findTextChanged(const QString &text) = 0;
        // Make the next (+1) or previous (-1) match current, wrapping round.
        virtual void findStep(int delta) = 0;
        // The bar closed; its field is empty again.
        virtual void findClosed() = 0;
        // "3 of 12", "Not found", or nothing.
        virtual QString findCountText() const = 0;
        virtual bool hasFindMatches() const = 0;
    };

    // The bar's own words, for a page that names them otherwise.
    struct Labels {
        QString placeholder = QStringLiteral("Find");
        QString previous = QStringLiteral("Previous Match");
        QString next = QStringLiteral("Next Match");
        // A text button in place of the close symbol when not empty.
        QString close;
    };

    explicit FindBar(QWidget *parent = nullptr);
    ~FindBar() override;

    void setLabels(const Labels &labels);
    // Searches through the target from now on (none: back to the text view, if any). The
    // target outlives the bar or is attached again before it goes.
    void attach(Target *target);
    // The target's matches changed without the field (the page read its content again):
    // shows its count and the buttons' state anew.
    void refresh();

    // The text to search; the last one attached counts. Attach again after giving the view
    // another document.
    void attach(QPlainTextEdit *editor);
    void attach(QTextEdit *editor);
    // Find, Find Next and Find Previous from the key table, active while the focus is
    // within `scope`, and given up to a focused terminal as the table says.
    void installShortcuts(QWidget *scope);

    // Shows the bar with the field focused and its text selected.
    void open();
    // Shows the bar and selects the next or previous match from the text view's caret or
    // selection, wrapping round; with an empty field, opens the bar instead.
    void findNext();
    void findPrevious();
    // Hides the bar and focuses the text view.
    void dismiss();

    QLineEdit *field() const { return m_field; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *closeButton() const { return m_close; }
    QString countText() const;
    // The matches' starts in the document, counted now when out of date.
    const QList<int> &matches();
    // The match the text view has selected; -1 when its selection is none of them.
    int currentMatch() const;

    // Tests count by hand: the timer that waits for the pause.
    void setPauseTimer(std::unique_ptr<DebounceTimer> timer);

signals:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void connectDocument();
    QTextDocument *document() const;
    QWidget *textView() const;
    QTextCursor textCursor() const;
    void select(int start);
    void step(bool forward);
    void fieldEdited();
    void textChanged();
    void counted();
    void showCount();
    void applyIcons();

    QLineEdit *m_field;
    QLabel *m_count;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_close;
    Target *m_target = nullptr;
    std::unique_ptr<DebounceTimer> m_pause;
    QPointer<QPlainTextEdit> m_plainEditor;
    QPointer<QTextEdit> m_richEditor;
    QList<QMetaObject::Connection> m_editorConnections;
    QList<int> m_matches;
    // What `m_matches` were counted for; out of date when the text or the field changed.
    bool m_matchesValid = false;
    // The pause after typing in the field moves the selection to the first match from it.
    bool m_selectsAfterPause = false;
};

} // namespace quorvel
