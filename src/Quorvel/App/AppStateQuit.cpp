// Unsaved edits of the Code tab, the agents at work, and whether the application may end now.
#include "Quorvel/App/AppState.h"

#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace quorvel {

namespace {

// The last component of a draft's path, as the quit question names the file.
QString draftFileName(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is the name. For
    // “src/main.cpp” the slash is at 3 and the name starts at 4.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The quit question's alerts as application-modal message boxes over the active window.
int askQuitInMessageBox(const AppState::QuitAlert &alert)
{
    // An alert without buttons is a plain notice: it gets a warning icon and an OK button, and its
    // answer is -1 because OK isn't in the list below.
    const bool question = !alert.buttons.isEmpty();
    QPointer<QMessageBox> box =
        plainMessageBox(QApplication::activeWindow(), question ? QMessageBox::Question : QMessageBox::Warning,
                        alert.text, alert.informativeText, question ? QMessageBox::NoButton : QMessageBox::Ok);
    // The box is read after it closed, and the quit may come while no window is shown.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowModality(Qt::ApplicationModal);
    QList<QAbstractButton *> buttons;
    // Roles go by position, so callers must list their buttons as accept, reject, destructive. A
    // fourth button would not be shown.
    static constexpr QMessageBox::ButtonRole roles[] = {QMessageBox::AcceptRole, QMessageBox::RejectRole,
                                                        QMessageBox::DestructiveRole};
    for (qsizetype i = 0; i < alert.buttons.size() && i < qsizetype(std::size(roles)); ++i)
        buttons.append(box->addButton(mnemonicSafe(alert.buttons[i]), roles[i]));
    if (buttons.size() > 0)
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons[0]));
    // Escape stands for the second button, which is Cancel in both quit questions.
    if (buttons.size() > 1)
        box->setEscapeButton(buttons[1]);
    // Runs its own event loop, during which the parent window may be destroyed and take the box
    // with it. The QPointer is then null and the answer is -1, which callers treat as not
    // quitting.
    box->exec();
    if (!box)
        return -1;
    const int answer = int(buttons.indexOf(box->clickedButton()));
    delete box.data();
    return answer;
}

} // namespace

void AppState::setCodeDrafts(const QHash<QString, CodeDraft> &drafts)
{
    change(m_codeDrafts, drafts, &AppState::codeDraftsChanged);
}

// Saves one draft and drops it from the drafts on success; on failure it stays, so the text isn't
// lost. A path without a draft gives the gone failure. The version seen on opening is passed along
// with overwrite.
Expected<FileVersion, SaveFailure> AppState::saveCodeDraft(const QString &path, bool overwrite)
{
    const auto draft = m_codeDrafts.constFind(path);
    if (draft == m_codeDrafts.constEnd())
        return unexpected(SaveFailure{SaveFailure::Kind::gone, {}});
    const auto saved = ProjectFiles::save(draft->text, path, draft->root, draft->openedVersion, overwrite);
    if (saved) {
        // Changed in a copy and handed to setCodeDrafts, so that removal takes the same route as
        // other draft changes.
        QHash<QString, CodeDraft> drafts = m_codeDrafts;
        drafts.remove(path);
        setCodeDrafts(drafts);
    }
    return saved;
}

// Returns true if quitting may go on: no drafts, all of them saved, or the user chose to lose
// them.
bool AppState::confirmQuit()
{
    if (m_codeDrafts.isEmpty())
        return true;
    const QuitPrompter ask = m_quitPrompter ? m_quitPrompter : QuitPrompter(askQuitInMessageBox);

    QStringList paths = m_codeDrafts.keys();
    // The keys of a hash come in no fixed order; sorting makes saving and the list of failures
    // predictable.
    std::sort(paths.begin(), paths.end(), codePointLess);
    QStringList names;
    for (const QString &path : std::as_const(paths))
        names.append(draftFileName(path));
    // Sorted apart from the paths, so the two lists don't match by index: “a/z.txt” and “b/c.txt”
    // give the names “c.txt”, “z.txt”.
    std::sort(names.begin(), names.end(), codePointLess);

    QuitAlert question;
    if (names.size() == 1) {
        question.text = QStringLiteral("Save your changes to “%1” before quitting?").arg(names.first());
        question.informativeText = QStringLiteral("If you don’t save, your changes are lost.");
    } else {
        question.text = QStringLiteral("Save your changes to %1 files before quitting?").arg(names.size());
        question.informativeText = names.join(QStringLiteral(", "));
    }
    question.buttons = {names.size() == 1 ? QStringLiteral("Save") : QStringLiteral("Save All"),
                        QStringLiteral("Cancel"), QStringLiteral("Don’t Save")};

    // The numbers are positions in question.buttons: 0 saves, 2 quits without saving. Cancel and
    // -1 both keep the application running.
    switch (ask(question)) {
    case 0: break;
    case 2: return true;
    default: return false;
    }

    // Every save is tried, in path order; a file changed on disk is never overwritten here.
    QStringList failures;
    for (const QString &path : std::as_const(paths)) {
        const auto saved = saveCodeDraft(path, false);
        if (!saved)
            failures.append(draftFileName(path) + QStringLiteral(": ") + saved.error().message());
    }
    if (failures.isEmpty())
        return true;
    // A notice without buttons, whose answer is ignored. Files that were saved have left the
    // drafts, so the next attempt to quit asks about the remaining ones.
    ask({QStringLiteral("Some files weren’t saved"),
         failures.join(u'\n') + QStringLiteral("\n\nOpen them in the Code tab to choose what to keep."),
         {}});
    return false;
}

// Asks before quitting while an agent is busy, meaning in any state but ready. Agents waiting for
// the user count too.
bool AppState::confirmEndingAgents()
{
    QStringList busy;
    for (const RunningClaude &agent : m_terminals->runningClaudes()) {
        const ClaudeActivity::Kind kind = agent.activity.kind();
        if (kind == ClaudeActivity::Kind::ready)
            continue;
        const std::optional<Project> project = m_library->project(agent.projectID);
        const QString where = !project ? QString()
                              : project->name.isEmpty() ? ProjectFolder::directoryName(project->folderPath)
                                                        : project->name;
        // Whatever is neither ready nor working is worded as needing the user.
        busy.append((kind == ClaudeActivity::Kind::working ? QStringLiteral("%1 is working in “%2”")
                                                           : QStringLiteral("%1 needs you in “%2”"))
                        .arg(agent.agent.name(), where));
    }
    if (busy.isEmpty())
        return true;
    std::sort(busy.begin(), busy.end(), codePointLess);

    QuitAlert question;
    // The single entry completes the sentence, as in “Quit while X is working in “Y”?”; several
    // are counted in the title and listed below it.
    if (busy.size() == 1) {
        question.text = QStringLiteral("Quit while %1?").arg(busy.first());
        question.informativeText = QStringLiteral("Quitting ends it, and changes it is making may be left half-done.");
    } else {
        question.text = QStringLiteral("Quit while %1 coding agents are at work?").arg(busy.size());
        question.informativeText = busy.join(QStringLiteral(".\n"))
            + QStringLiteral(".\n\nQuitting ends them, and changes they are making may be left half-done.");
    }
    question.buttons = {QStringLiteral("Quit"), QStringLiteral("Cancel")};
    const QuitPrompter ask = m_quitPrompter ? m_quitPrompter : QuitPrompter(askQuitInMessageBox);
    // Just the first button agrees; Cancel, Escape and a box that vanished all keep the agents
    // running.
    return ask(question) == 0;
}

} // namespace quorvel
