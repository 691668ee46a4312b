/*
 * Keeps one open file in step with its disk copy and its unsaved draft. Choosing a file starts a
 * load on a worker thread; its result sets the content, disk text and version, then a repeating
 * version check is started. A version that differs reloads the file when there is no draft, and
 * otherwise only makes the changed-on-disk bar show. Drafts live in the shared application state,
 * so edits, reverts and saves go through it and come back as a change signal. Worker results are
 * matched against the current file before they touch any member.
 */
#include "Quorvel/Code/FileContentController.h"

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelShared/Code/CodeLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <sys/stat.h>

namespace quorvel {

// One load's result, tagged with the file it read and its place among the loads started.
struct FileContentController::Loaded {
    QString path;
    quint64 number = 0;
    ProjectFileContent content;
    std::optional<FileVersion> version;
    bool opensSafely = false;
};

namespace {

// Pictures and documents are drawn by their previews, which read them; here only a link
// is told apart from anything else, without reading a byte.
bool fileContentIsSymbolicLink(const QString &path)
{
    // `lstat` reports on the link itself rather than its target. A path that can't be examined
    // counts as no link.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

} // namespace

FileContentController::FileContentController(AppState &state, const QString &root,
                                             std::unique_ptr<DebounceTimer> checkTimer, QObject *parent)
    : QObject(parent), m_state(state), m_root(root),
      m_checkTimer(checkTimer ? std::move(checkTimer) : std::make_unique<QtDebounceTimer>())
{
    m_checkTimer->setAction([this] { checkNow(); });
    m_load = new LoadCoalescer<Loaded>(
        [this]() -> QFuture<Loaded> {
            // Numbered as the load starts, so a later load has a higher number; Keep Mine relies
            // on this order.
            const quint64 number = ++m_loadsStarted;
            // With no file the result carries an empty path, which `loadFinished` drops.
            if (!m_file)
                return QtFuture::makeReadyFuture(Loaded{{}, number, {}, {}, false});
            // The path is copied in, so the worker reads no member that `setFile` may change
            // meanwhile.
            return QtConcurrent::run(&m_state.workers(), [path = *m_file, number] {
                Loaded loaded = loadNow(path);
                loaded.number = number;
                return loaded;
            });
        },
        [this](const Loaded &loaded) { loadFinished(loaded); }, this);
    connect(&m_state, &AppState::codeDraftsChanged, this, &FileContentController::draftsChanged);
}

FileContentController::~FileContentController() = default;

FileContentController::Loaded FileContentController::loadNow(const QString &path)
{
    Loaded loaded;
    loaded.path = path;
    loaded.opensSafely = ProjectFiles::opensSafely(path);
    switch (projectFileKind(QFileInfo(path).fileName())) {
    case ProjectFileKind::text:
    case ProjectFileKind::markdown:
    case ProjectFileKind::svg:
        // The version is read before the text: if the file changes between the two reads, the
        // recorded version is the older one and the next check reloads. The other way round, old
        // text could pass for current.
        loaded.version = ProjectFiles::version(path);
        loaded.content = ProjectFiles::content(path);
        break;
    case ProjectFileKind::image:
    case ProjectFileKind::quickLook:
        loaded.content = fileContentIsSymbolicLink(path) ? ProjectFiles::content(path)
                                                         : ProjectFileContent{ProjectFileContent::Binary{}};
        loaded.version = ProjectFiles::version(path);
        break;
    }
    return loaded;
}

void FileContentController::setFile(const std::optional<QString> &path)
{
    if (path == m_file)
        return;
    m_file = path;
    // Makes the answer of a check still running stale. The path alone can't do that: going from
    // file A to B and back to A would let A's first check through.
    ++m_task;
    // A stale answer returns before it clears this flag, so without the reset `checkNow` would
    // refuse to run for the new file.
    m_checking = false;
    m_checkTimer->stop();
    m_rebaseAfter.reset();
    m_content.reset();
    m_diskText.reset();
    m_diskVersion.reset();
    m_currentVersion.reset();
    m_opensSafely = false;
    m_hadDraft = draft().has_value();
    // A reload of the file before (Revert, Use Disk Version, Keep Mine) can only be stale now.
    if (m_file)
        m_load->requestFresh();
    emit changed();
    emit textReplaced();
}

std::optional<CodeDraft> FileContentController::draft() const
{
    if (!m_file)
        return std::nullopt;
    const auto &drafts = m_state.codeDrafts();
    const auto found = drafts.constFind(*m_file);
    if (found == drafts.cend())
        return std::nullopt;
    return *found;
}

// The draft wins, then the disk text, then the loaded content. Disk text goes before content
// because a save updates only the former. Read-only text is never put in the disk text, so it is
// found last; binary content or a file not yet loaded gives an empty string.
QString FileContentController::shownText() const
{
    if (const auto current = draft())
        return current->text;
    if (m_diskText)
        return *m_diskText;
    if (m_content) {
        if (const auto *text = std::get_if<ProjectFileContent::Text>(&m_content->value))
            return text->text;
        if (const auto *text = std::get_if<ProjectFileContent::ReadOnlyText>(&m_content->value))
            return text->text;
    }
    return {};
}

// Asks the disk again instead of repeating the last load's answer, and signals only when the
// answer differs. False when no file is set.
bool FileContentController::checkOpensSafely()
{
    const bool safe = m_file && ProjectFiles::opensSafely(*m_file);
    if (safe != m_opensSafely) {
        m_opensSafely = safe;
        emit changed();
    }
    return safe;
}

bool FileContentController::isLoading() const { return m_load->isLoading(); }

bool FileContentController::isEditableText() const
{
    return m_content && std::holds_alternative<ProjectFileContent::Text>(m_content->value);
}

bool FileContentController::showsChangedOnDiskBar() const
{
    // Until a load finishes the current version is empty, and a draft with an opened version would
    // wrongly seem out of date.
    if (!m_content)
        return false;
    const auto current = draft();
    return current && current->openedVersion != m_currentVersion;
}

void FileContentController::loadFinished(const Loaded &loaded)
{
    if (!m_file || loaded.path != *m_file)
        return;
    m_content = loaded.content;
    m_opensSafely = loaded.opensSafely;
    m_diskVersion = loaded.version;
    m_currentVersion = loaded.version;
    if (const auto *text = std::get_if<ProjectFileContent::Text>(&m_content->value))
        m_diskText = text->text;
    else
        m_diskText.reset();

    const auto current = draft();
    // The draft is what is on screen, so it feeds the preview and line count; content that isn't
    // editable text gives an empty string, counted as 1 line.
    setPaused(current ? current->text : m_diskText.value_or(QString()));
    if (current && m_diskText && current->text == *m_diskText)
        removeDraft();

    // Keep Mine goes on from the draft as it stands now, with whatever was typed while
    // the file loaded.
    if (m_rebaseAfter && loaded.number > *m_rebaseAfter) {
        // If Keep Mine was asked for after load 4 had started, load 4 doesn't count, as it may
        // have read the older file; load 5 does. The draft then takes the version just read as its
        // opened version, which takes the bar away.
        m_rebaseAfter.reset();
        if (auto mine = draft()) {
            mine->openedVersion = m_diskVersion;
            if (m_diskText && *m_diskText == mine->text)
                removeDraft();
            else
                putDraft(*mine);
        }
    }

    // While a check is running, its answer restarts the timer instead.
    if (!m_checking)
        m_checkTimer->start(checkInterval);
    emit changed();
    emit textReplaced();
}

void FileContentController::checkNow()
{
    if (!m_file || m_checking)
        return;
    m_checking = true;
    const QString path = *m_file;
    const quint64 task = m_task;
    async::onFinished(QtConcurrent::run(&m_state.workers(), [path] { return ProjectFiles::version(path); }),
                      this, [this, path, task](const std::optional<FileVersion> &version) {
                          versionChecked(path, task, version);
                      });
}

void FileContentController::versionChecked(const QString &path, quint64 task,
                                           const std::optional<FileVersion> &version)
{
    if (task != m_task || m_file != path)
        return;
    m_checking = false;
    if (version != m_currentVersion) {
        // Recorded before the reload ends, so the next check doesn't take the same change for a
        // new one. The disk version stays as it was until new text is loaded.
        m_currentVersion = version;
        // Without a draft the file follows the disk; with one, the bar now shows. A file
        // that is gone keeps its last text until it comes back.
        if (!draft() && version)
            m_load->request();
        emit changed();
    }
    m_checkTimer->start(checkInterval);
}

void FileContentController::edited(const QString &text, const QString &path)
{
    const auto &drafts = m_state.codeDrafts();
    const auto existing = drafts.constFind(path);
    std::optional<FileVersion> opened = m_diskVersion;
    // Further typing keeps the version the draft began from. Taking the newest one at each edit
    // would hide a disk change made since then.
    if (existing != drafts.cend() && existing->openedVersion)
        opened = existing->openedVersion;
    auto changedDrafts = drafts;
    changedDrafts.insert(path, CodeDraft{text, opened, m_root});
    m_state.setCodeDrafts(changedDrafts);
}

void FileContentController::paused(const QString &text, const QString &path)
{
    // A pause can arrive after another file was chosen; its text must not reach the new file's
    // preview.
    if (m_file != path)
        return;
    setPaused(text);
    // Typed back to the saved text: nothing is unsaved any more.
    const auto current = draft();
    // The draft must still equal the paused text, or typing done since the pause would be lost.
    if (m_diskText && *m_diskText == text && current && current->text == text)
        removeDraft();
}

void FileContentController::setPaused(const QString &text)
{
    m_lineCount = lines(text);
    m_previewText = text;
    emit pauseStateChanged();
}

void FileContentController::save(bool overwrite)
{
    if (!m_file)
        return;
    const auto current = draft();
    // Copied before the save, since a successful one removes the draft; it then becomes the disk
    // text.
    const std::optional<QString> text = current ? std::optional(current->text) : std::nullopt;
    // The draft goes away during a successful save while the text on screen stays; the
    // editor is not given the old disk text meanwhile.
    m_saving = true;
    const auto saved = m_state.saveCodeDraft(*m_file, overwrite);
    m_saving = false;
    // Brought up to date by hand, so a later draft change isn't mistaken for this draft going
    // away.
    m_hadDraft = draft().has_value();
    if (saved) {
        m_diskText = text;
        m_diskVersion = *saved;
        m_currentVersion = *saved;
        emit changed();
        return;
    }
    if (saved.error().kind == SaveFailure::Kind::changedOnDisk) {
        m_asksToOverwrite = true;
        emit asksToOverwriteChanged();
    } else {
        m_saveProblem = saved.error().message();
        emit saveProblemChanged();
    }
    emit changed();
}

void FileContentController::revert()
{
    if (!m_file)
        return;
    // Removing the draft brings back the disk text already held; the load then fetches what is on
    // disk now.
    removeDraft();
    m_load->request();
}

void FileContentController::keepMine()
{
    if (!m_file || !draft())
        return;
    // Only a load started from here on may rebase the draft; see `loadFinished`.
    m_rebaseAfter = m_loadsStarted;
    m_load->request();
}

void FileContentController::discardChanges() { removeDraft(); }

void FileContentController::dismissOverwrite()
{
    if (!m_asksToOverwrite)
        return;
    m_asksToOverwrite = false;
    emit asksToOverwriteChanged();
}

void FileContentController::dismissSaveProblem()
{
    if (!m_saveProblem)
        return;
    m_saveProblem.reset();
    emit saveProblemChanged();
}

// Needs a file to be set. The drafts are replaced as a whole map, which keeps those of other
// files.
void FileContentController::putDraft(const CodeDraft &changedDraft)
{
    auto drafts = m_state.codeDrafts();
    drafts.insert(*m_file, changedDraft);
    m_state.setCodeDrafts(drafts);
}

void FileContentController::removeDraft()
{
    if (!m_file || !m_state.codeDrafts().contains(*m_file))
        return;
    auto drafts = m_state.codeDrafts();
    drafts.remove(*m_file);
    m_state.setCodeDrafts(drafts);
}

// Runs for a change to any file's draft, so the text is replaced only when this file had a draft
// and now has none. Ordinary typing leaves the editor's text alone.
void FileContentController::draftsChanged()
{
    const bool has = draft().has_value();
    // A draft that went away (Revert, Discard Changes, the quit question's save) leaves
    // the disk text on screen.
    if (m_hadDraft && !has && !m_saving)
        emit textReplaced();
    m_hadDraft = has;
    emit changed();
}

// With root `/a/b`, `/a/b/c/d.txt` gives `c/d.txt`. The slash in the prefix keeps `/a/bc/x.txt`
// from matching; a path outside the root gives just its file name.
QString FileContentController::relativePath(const QString &root, const QString &path)
{
    const QString rootPath = QDir::cleanPath(root);
    const QString filePath = QDir::cleanPath(path);
    const QString prefix = rootPath + QLatin1Char('/');
    if (filePath.startsWith(prefix))
        return filePath.mid(prefix.size());
    return QFileInfo(filePath).fileName();
}

// Counts the line after the last feed too: empty text is 1 line and "a\n" is 2.
int FileContentController::lines(const QString &text)
{
    // A line feed is one byte in UTF-8 and one unit in UTF-16, so either form counts alike.
    return 1 + int(text.count(QLatin1Char('\n')));
}

QString FileContentController::languageName(const QString &fileName)
{
    // The scanner's name comes first; the highlighting language's display name fills in when it
    // has none.
    return ProjectScanner::languageOfFileName(fileName).value_or(CodeLanguage::fromFileName(fileName).displayName());
}

QString FileContentController::lineCountText(int count)
{
    return count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count);
}

} // namespace quorvel
