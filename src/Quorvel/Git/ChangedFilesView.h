#pragma once

#include "QuorvelCore/Git/GitFileDiff.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

namespace quorvel {

class AppState;
class ChangedFilesModel;
class CodeTextView;
class ElidedLabel;
class FileRowDelegate;
class WrapLinesToggle;

// The changed files of a repository: a list of files in sections under an optional
// message, or, in its place, the patch of one opened file. A commit's detail shows it with
// the commit message's body; the working copy's changes with the files Git does not track
// yet. It only shows what it is given. Long patch lines wrap as `AppState::wrapsLongLines`
// says, the setting the code browser shares. GUI thread.
class ChangedFilesView : public QWidget {
    Q_OBJECT
public:
    ChangedFilesView(AppState &state, const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated,
        const QString &message, QWidget *parent = nullptr);
    ~ChangedFilesView() override;

    // New files to show. The opened file stays open with its new patch while the new diffs
    // hold its id, and the list comes back when they do not.
    void setFiles(
        const QList<GitFileDiff> &diffs, const QStringList &newFiles, bool isTruncated, const QString &message);

    // The id ("group|path") of the file whose patch shows; none while the list shows.
    const std::optional<QString> &opened() const { return m_opened; }
    // Shows the patch of the first diff with this id; an id no diff has shows the list.
    void open(const QString &id);
    // Back to the list ("All Files", Escape).
    void showList();
    bool showsPatch() const;

    // Seams for tests.
    QListView *fileList() const { return m_list; }
    ChangedFilesModel *model() const { return m_model; }
    // The message's label; null while there is no message.
    QLabel *messageLabel() const;
    QToolButton *allFilesButton() const { return m_allFiles; }
    ElidedLabel *pathLabel() const { return m_path; }
    QLabel *groupLabel() const { return m_group; }
    WrapLinesToggle *wrapToggle() const { return m_wrap; }
    CodeTextView *patchView() const { return m_patch; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMode();
    void placeMessage();
    void rowActivated(const QModelIndex &index);

    AppState &m_state;
    QList<GitFileDiff> m_diffs;
    QStringList m_newFiles;
    bool m_isTruncated = false;
    QString m_messageText;
    std::optional<QString> m_opened;

    QStackedWidget *m_pages;
    QListView *m_list;
    ChangedFilesModel *m_model;
    FileRowDelegate *m_delegate;
    QPointer<QLabel> m_message;
    QWidget *m_patchPage;
    QToolButton *m_allFiles;
    ElidedLabel *m_path;
    QLabel *m_group;
    WrapLinesToggle *m_wrap;
    CodeTextView *m_patch;
};

} // namespace quorvel
