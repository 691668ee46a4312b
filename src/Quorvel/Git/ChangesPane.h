#pragma once

#include "QuorvelCore/Git/GitFileDiff.h"
#include "QuorvelCore/Git/GitHistoryError.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class AppState;
class ChangedFilesView;
class Spinner;
class UnavailablePage;

// What stands under a commit's or the working copy's header: a spinner until the first
// outcome, then the changed files, or why they can't be shown. GUI thread.
class ChangesPane : public QWidget {
    Q_OBJECT
public:
    explicit ChangesPane(AppState &state, QWidget *parent = nullptr);

    // The files in the list shown, which keeps its opened file where it can, or in a new one.
    void showFiles(
        const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated, const QString &message);
    void showFailure(const GitHistoryFailure &failure);

    // Each is there only in its state: before the first outcome, with files, after a failure.
    Spinner *spinner() const { return m_spinner; }
    ChangedFilesView *changedFiles() const { return m_files; }
    UnavailablePage *failure() const { return m_failure; }
    // The failure's description; empty unless the last outcome was a failure.
    const QString &failureText() const { return m_failureText; }

private:
    void setContent(QWidget *content);

    AppState &m_state;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QPointer<Spinner> m_spinner;
    QPointer<ChangedFilesView> m_files;
    QPointer<UnavailablePage> m_failure;
    QString m_failureText;
};

} // namespace quorvel
