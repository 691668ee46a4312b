#pragma once

#include "QuorvelCore/Advice/ClaudeAdvice.h"
#include "QuorvelShared/Projects/InboxIdea.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class AppState;
class GrowingTextEdit;
class ProjectLibrary;

// A small borderless button with the "xmark.circle.fill" symbol in the tertiary colour;
// `help` is its tooltip and its name for assistive tools.
class RemoveButton : public QToolButton {
    Q_OBJECT
public:
    RemoveButton(const QString &help, std::function<void()> action, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;
};

// One idea of the library's inbox, edited in place: its title and notes write through to
// the library with every keystroke, "Start Project…" picks a folder for it and the remove
// button deletes it. The row follows the library by the idea's identifier, so an update
// never touches a field whose text already matches. GUI thread.
class InboxIdeaRow : public QWidget {
    Q_OBJECT
public:
    enum class Field { title, details };

    InboxIdeaRow(const InboxIdea &idea, AppState &state, QWidget *parent = nullptr);

    const QUuid &ideaID() const { return m_idea.id; }
    // The field as the library holds it; the row's own copy once the idea is gone.
    QString field(Field which) const;
    // Writes the field into the library, untrimmed; nothing once the idea is gone.
    void setField(Field which, const QString &text);

    QLineEdit *titleField() const { return m_title; }
    GrowingTextEdit *notesField() const { return m_notes; }
    QPushButton *startButton() const { return m_start; }
    RemoveButton *removeButton() const { return m_remove; }

    // Shows what the library holds now.
    void refresh();

private:
    InboxIdea m_idea;
    AppState &m_state;
    QLineEdit *m_title;
    GrowingTextEdit *m_notes;
    QLabel *m_date;
    QPushButton *m_start;
    RemoveButton *m_remove;
};

// One of Claude's ideas: name, description and reason, selectable, with "Add to New
// project ideas", or "Saved" once the inbox holds an idea of that title. GUI thread.
class ProjectIdeaRow : public QWidget {
    Q_OBJECT
public:
    ProjectIdeaRow(const ClaudeAdvice::ProjectIdea &idea, ProjectLibrary &library, QWidget *parent = nullptr);

    // Whether some inbox title equals the idea's name, trimmed as the inbox trims titles,
    // ignoring case.
    static bool isSaved(const ClaudeAdvice::ProjectIdea &idea, const QList<InboxIdea> &inbox);
    bool isSaved() const;

    const ClaudeAdvice::ProjectIdea &idea() const { return m_idea; }
    QPushButton *addButton() const { return m_add; }
    QWidget *savedLabel() const { return m_saved; }

private:
    void showSaved();

    ClaudeAdvice::ProjectIdea m_idea;
    ProjectLibrary &m_library;
    QPushButton *m_add;
    QWidget *m_saved;
};

} // namespace quorvel
