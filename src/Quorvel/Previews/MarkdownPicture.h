#pragma once

#include "Quorvel/Previews/LoadedPicture.h"

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace quorvel {

template<typename T> class LoadCoalescer;

// One picture that a Markdown file references on a line of its own, read from the project
// only: relative to the Markdown file, or from the project root when the target begins with
// a slash. Web pictures are never fetched, and a target that leads out of the project counts
// as not found. The file is resolved and decoded on the picture pool, one load per key (the
// Markdown file's path, "|", the target); the last outcome stays on screen until the load
// for a new key ends, and an older load never replaces a newer one's outcome. A changed
// alternative text alone loads nothing. A deferred picture starts no load until it is told
// it may (the preview wakes the pictures near the visible area). GUI thread; nothing
// reaches a picture once it is gone.
class MarkdownPicture : public QWidget {
    Q_OBJECT
public:
    // The outcome of a load: no target when the reference leads to no file of the
    // project, no picture when that file cannot be shown.
    struct Found {
        std::optional<QString> target;
        std::optional<LoadedPicture> picture;
    };

    MarkdownPicture(
        const QString &alt, const QString &source, const QString &file, const QString &root, QWidget *parent = nullptr);
    ~MarkdownPicture() override;

    const QString &alt() const { return m_alt; }
    const QString &source() const { return m_source; }
    // Takes a new reference in place (the preview keeps a picture at its position).
    void setReference(const QString &alt, const QString &source, const QString &file);

    bool isDeferred() const { return m_deferred; }
    void setDeferred(bool deferred);

    // Whether the target is a web address, which is shown as a note and never loaded.
    bool isWebPicture() const;
    // The outcome shown: none before the first load has ended.
    const std::optional<Found> &found() const { return m_found; }
    // Whether a load runs or waits for one that runs.
    bool isLoading() const;
    // How many loads this picture has started.
    int loadsStarted() const { return m_loadsStarted; }

    // Resolves the target from `file` inside `root` and decodes it when it is a picture;
    // any other file is not read. Blocks; call it off the GUI thread.
    static Found find(const QString &source, const QString &file, const QString &root);

signals:
    // A new outcome is shown.
    void foundChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Loaded {
        QString key;
        Found found;
    };

    QString key() const;
    // Starts a load unless the outcome shown, or the load under way, is for this key; a
    // missing or broken picture shown for it loads again when `againOnFailure`.
    void loadIfNeeded(bool againOnFailure);
    void showContent();
    QWidget *note(const QString &message, const QString &symbol);

    QString m_alt;
    QString m_source;
    QString m_file;
    QString m_root;
    bool m_deferred = false;
    std::optional<Found> m_found;
    QString m_foundKey;
    // The key of the load running or queued; empty when none.
    QString m_pendingKey;
    int m_loadsStarted = 0;
    LoadCoalescer<Loaded> *m_load;
    QHBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};

} // namespace quorvel
