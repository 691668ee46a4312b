/*
 * Keeps one content widget at a time in its layout and swaps it as outcomes arrive. setContent
 * clears the three state pointers, so each caller sets its own only after calling it; the other
 * way round, the pointer would be lost at once.
 */
#include "Quorvel/Git/ChangesPane.h"

#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "QuorvelCore/Git/GitHistoryFailureText.h"

#include <QVBoxLayout>

namespace quorvel {

ChangesPane::ChangesPane(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new Spinner(loading);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    setContent(loading);
    m_spinner = spinner;
}

void ChangesPane::showFiles(
    const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated, const QString &message)
{
    m_failureText.clear();
    // Reusing the view lets an opened file stay open across a refresh. After a failure m_files is
    // null, so a new view is made.
    if (m_files) {
        m_files->setFiles(diffs, newFiles, isTruncated, message);
        return;
    }
    auto *files = new ChangedFilesView(m_state, diffs, newFiles, isTruncated, message, this);
    setContent(files);
    m_files = files;
}

void ChangesPane::showFailure(const GitHistoryFailure &failure)
{
    m_failureText = gitHistoryFailureText(failure);
    auto *page = new UnavailablePage(
        QStringLiteral("exclamationmark.triangle"), QStringLiteral("Changes can’t be shown"), m_failureText, this);
    setContent(page);
    m_failure = page;
}

void ChangesPane::setContent(QWidget *content)
{
    // The old widget lives on until the event loop deletes it, so the QPointers would not turn
    // null by themselves yet.
    m_spinner = nullptr;
    m_files = nullptr;
    m_failure = nullptr;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content, 1);
}

} // namespace quorvel
