#pragma once

#include "QuorvelCore/Markdown/MarkdownPart.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QElapsedTimer;
class QScrollArea;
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
// `openFile`, a web link goes to the desktop's browser, and any other link does nothing.
// GUI thread.
class MarkdownPreview : public QWidget {
    Q_OBJECT
public:
    using OpenFile = std::function<void(const QString &path)>;

    MarkdownPreview(QString root, OpenFile openFile, QWidget *parent = nullptr);
    ~MarkdownPreview() override;

    void setText(const QString &text, const QString &filePath);

    enum class LinkOutcome { discarded, toSystem, handled };
    // What a click on a link with this address does, done.
    LinkOutcome open(const QString &href);

    // The parsed document on screen; nothing before the first parse has ended.
    const std::optional<QList<MarkdownPart>> &parts() const { return m_parts; }

    // The views of the parts in document order; null for a part far from the visible area,
    // whose view is built once it comes near.
    const QList<QWidget *> &partViews() const { return m_views; }

signals:
    // A parse result is on screen.
    void partsShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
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
    std::optional<QList<MarkdownPart>> m_parts;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<QWidget *> m_views;
    LoadCoalescer<QList<MarkdownPart>> *m_parse;
    bool m_wakeQueued = false;
};

} // namespace quorvel
