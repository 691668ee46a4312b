#pragma once

#include "Quorvel/Code/CodeDraft.h"
#include "QuorvelCore/Files/ProjectFiles.h"
#include "QuorvelShared/Foundation/DebounceTimer.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quorvel {

class AppState;
template<typename T> class LoadCoalescer;

// What the Code tab's file pane knows about the one file it shows, apart from its widgets:
// what the last load found, the version last seen on disk, the alerts it raises and the
// file's draft (kept in AppState::codeDrafts, never here). It loads the chosen file on the
// state's worker pool, then looks at the file's version every 2 seconds: a change reloads
// the file while there is no draft, and shows the changed-on-disk bar over one.
// GUI thread; reads of the file run on AppState::workers().
class FileContentController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkInterval{2000};

    // `checkTimer` times the look at the file's version (a single-shot timer started again
    // after each look); none takes a real one.
    FileContentController(AppState &state, const QString &root,
                          std::unique_ptr<DebounceTimer> checkTimer = nullptr, QObject *parent = nullptr);
    ~FileContentController() override;

    const QString &root() const { return m_root; }
    const std::optional<QString> &file() const { return m_file; }
    // Shows another file (or none): the state is reset and the file loads; the old file's
    // draft stays in the state's drafts.
    void setFile(const std::optional<QString> &path);

    // What the last load found; nothing while loading.
    const std::optional<ProjectFileContent> &content() const { return m_content; }
    // The file's text as last read or saved, only for editable text.
    const std::optional<QString> &diskText() const { return m_diskText; }
    const std::optional<FileVersion> &diskVersion() const { return m_diskVersion; }
    // The version last seen on disk; nothing also when the file is gone.
    const std::optional<FileVersion> &currentVersion() const { return m_currentVersion; }
    bool opensSafely() const { return m_opensSafely; }
    // Asks the disk again whether the file may go to its default application: another
    // program may have replaced it, made it executable or a link since the load.
    bool checkOpensSafely();
    int lineCount() const { return m_lineCount; }
    const QString &previewText() const { return m_previewText; }
    const std::optional<QString> &saveProblem() const { return m_saveProblem; }
    bool asksToOverwrite() const { return m_asksToOverwrite; }
    // A load of the file runs (the first one, or a reload).
    bool isLoading() const;

    // The shown file's unsaved edits.
    std::optional<CodeDraft> draft() const;
    // The text the editor shows: the draft's, else the disk text, else the loaded text.
    QString shownText() const;
    bool isEditableText() const;
    // The changed-on-disk bar shows over a draft whose starting version is not the one on
    // disk now; with no version on disk, the file was deleted or moved.
    bool showsChangedOnDiskBar() const;
    bool isGone() const { return !m_currentVersion.has_value(); }

    // The editor's callbacks: every change, and a pause in typing.
    void edited(const QString &text, const QString &path);
    void paused(const QString &text, const QString &path);
    // Saves the draft; a change on disk asks to overwrite, any other failure sets the problem.
    void save(bool overwrite);
    // Drops the draft and reloads the file (also "Use Disk Version").
    void revert();
    // Reloads the file and bases the draft, as it then stands, on the new disk version.
    void keepMine();
    // Drops the draft of a file that is gone.
    void discardChanges();
    void dismissOverwrite();
    void dismissSaveProblem();

    // Looks at the file's version now, as the timer does when it runs out.
    void checkNow();

    // The file's path below the root, or its name when it lies elsewhere.
    static QString relativePath(const QString &root, const QString &path);
    // The language a file's name is labelled with: the name the Dashboard counts it under
    // where it counts the file, else the name of the colouring the editor gives it.
    static QString languageName(const QString &fileName);
    // 1 plus the line feeds.
    static int lines(const QString &text);
    // "1 line", "12 lines".
    static QString lineCountText(int count);

signals:
    // Anything the header, the bar or the content area show changed (a load, the draft, a
    // save, the check).
    void changed();
    // The editor's text is no longer what the user typed last: a load, a revert, a dropped
    // draft. The editor takes shownText() again.
    void textReplaced();
    // previewText() and lineCount() were set: at a pause, after a load.
    void pauseStateChanged();
    void asksToOverwriteChanged();
    void saveProblemChanged();

private:
    struct Loaded;
    static Loaded loadNow(const QString &path);
    void loadFinished(const Loaded &loaded);
    void versionChecked(const QString &path, quint64 task, const std::optional<FileVersion> &version);
    void draftsChanged();
    void putDraft(const CodeDraft &draft);
    void removeDraft();
    void setPaused(const QString &text);

    AppState &m_state;
    QString m_root;
    std::unique_ptr<DebounceTimer> m_checkTimer;
    LoadCoalescer<Loaded> *m_load = nullptr;

    std::optional<QString> m_file;
    // Raised at each file change; a version check of an older one is dropped.
    quint64 m_task = 0;
    bool m_checking = false;
    // Loads started so far; a Keep Mine re-bases after the first load started after it.
    quint64 m_loadsStarted = 0;
    std::optional<quint64> m_rebaseAfter;
    bool m_hadDraft = false;
    bool m_saving = false;

    std::optional<ProjectFileContent> m_content;
    std::optional<QString> m_diskText;
    std::optional<FileVersion> m_diskVersion;
    std::optional<FileVersion> m_currentVersion;
    bool m_opensSafely = false;
    int m_lineCount = 0;
    QString m_previewText;
    std::optional<QString> m_saveProblem;
    bool m_asksToOverwrite = false;
};

} // namespace quorvel
