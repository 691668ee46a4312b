#pragma once

#include "Quorvel/Main/FindBar.h"
#include "QuorvelCore/Markdown/MarkdownPart.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QElapsedTimer;
class QUrl;
class QScrollArea;
class QAbstractScrollArea;
class QTextDocument;
class QVBoxLayout;

namespace quorvel {

template<typename T> class LoadCoalescer;

// A Markdown file drawn as a readable column (the code browser's preview of it, unsaved
// edits included): ordinary Markdown as formatted text with links to project files kept,
// fenced code in code blocks coloured by the fence's language, Mermaid blocks drawn as
// diagrams, and pictures on lines of their own read from the project. The text is parsed
// off the GUI thread; the last document stays until the parse of the newest text is ready,
// and a part keeps its view where the new document has a part of the same kind at the same
// place. Diagrams and pictures draw or load only once they come within a viewport's height
// of the visible area. A clicked link to a file inside the project opens it through
// `openFile`, a web link goes to the browser through `setOpenWeb`, and any other link does nothing.
// As a find bar's target it searches the text it shows, marks the current match and
// scrolls to it. GUI thread.
class MarkdownPreview : public QWidget, private FindBar::Target {
    Q_OBJECT
public:
    using OpenFile = std::function<void(const QString &path)>;

    MarkdownPreview(QString root, OpenFile openFile, QWidget *parent = nullptr);
    ~MarkdownPreview() override;

    void setText(const QString &text, const QString &filePath);

    using OpenWeb = std::function<void(const QUrl &url)>;
    // Who opens web links (and tells when no browser could); none: the desktop, silently.
    void setOpenWeb(OpenWeb openWeb) { m_openWeb = std::move(openWeb); }

    enum class LinkOutcome { discarded, toSystem, handled };
    // What a click on a link with this address does, done.
    LinkOutcome open(const QString &href);

    // The parsed document on screen; nothing before the first parse has ended.
    const std::optional<QList<MarkdownPart>> &parts() const { return m_parts; }

    // The views of the parts in document order; null for a part far from the visible area,
    // whose view is built once it comes near.
    const QList<QWidget *> &partViews() const { return m_views; }

    // What a find bar searches while the preview is what shows.
    FindBar::Target *findTarget() { return this; }
    // The text view that shows the current match (a text or a code block) and its
    // document; none without a match.
    QAbstractScrollArea *currentMatchView() const;
    QTextDocument *currentMatchDocument() const;
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // A parse result is on screen.
    void partsShown();
    // The matches were counted again for a new text: a find bar shows their count anew.
    void findMatchesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findOpened() override;
    void findTextChanged(const QString &text) override;
    void findStep(int delta) override;
    void findClosed() override;
    QString findCountText() const override;
    bool hasFindMatches() const override { return !m_matches.isEmpty(); }
    // Every part gets its view (a match may lie far below), then the text views are searched
    // in the order they stand.
    void countMatches();
    // Marks the current match; with `scroll`, brings it into view.
    void showMatch(bool scroll);
    void clearMatchMark();

    void present(const QList<MarkdownPart> &parts);
    QWidget *viewFor(const MarkdownPart &part, QWidget *reuse);
    // The width of the column's text now, or at its widest before it has a width.
    int textWidth() const;
    void queueWake();
    // Builds the views of the parts within a viewport's height of the visible area and lets
    // their diagrams and pictures start: those on screen at once, the others as far as one
    // turn of the event loop allows, the rest on the next turn.
    void wakePartsNearView();
    // One round of it: whether a view was built, and whether near parts still wait.
    struct BuildRound {
        bool built = false;
        bool waiting = false;
    };
    BuildRound buildPartsNearView(const QElapsedTimer &turn);
    void settleLayout();

    QString m_root;
    QString m_file;
    QString m_text;
    bool m_hasText = false;
    OpenFile m_openFile;
    OpenWeb m_openWeb;
    std::optional<QList<MarkdownPart>> m_parts;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<QWidget *> m_views;
    LoadCoalescer<QList<MarkdownPart>> *m_parse;
    bool m_wakeQueued = false;

    struct FindMatch {
        QPointer<QAbstractScrollArea> view;
        int start = 0;
        int length = 0;
    };
    QString m_findText;
    QList<FindMatch> m_matches;
    qsizetype m_currentMatch = -1;
    QPointer<QAbstractScrollArea> m_markedView;
};

} // namespace quorvel
