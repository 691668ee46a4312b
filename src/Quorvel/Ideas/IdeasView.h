#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class ClaudeAnswersSections;
class CoalescedUpdate;
class GrowingTextEdit;
class InboxIdeaRow;

// The Ideas page: a header with "Ideas", the number of ideas and the Ask Claude menu, then
// Claude's ideas, a form that captures a new idea into the library's inbox, the inbox with
// every idea editable in place, and the projects whose status is Idea. Only the text typed
// into the form is the page's own. GUI thread.
class IdeasView : public QWidget {
    Q_OBJECT
public:
    explicit IdeasView(AppState &state, QWidget *parent = nullptr);

    // Adds what the form holds to the inbox (the library trims it and ignores a blank
    // title), empties the form and puts the focus back into its title field.
    void add();
    // The library's projects at Idea status, in library order.
    QList<Project> ideaProjects() const;

    QLabel *subtitle() const { return m_subtitle; }
    QToolButton *askClaudeButton() const { return m_askClaude; }
    ClaudeAnswersSections *claudeSection() const { return m_claude; }
    QLineEdit *titleField() const { return m_title; }
    GrowingTextEdit *notesField() const { return m_notes; }
    QPushButton *addButton() const { return m_add; }
    QLabel *emptyInboxLabel() const { return m_emptyInbox; }
    QLabel *noIdeaProjectsLabel() const { return m_noIdeaProjects; }
    // The inbox rows in their order, and the Idea-status projects' buttons.
    QList<InboxIdeaRow *> inboxRows() const;
    QList<QPushButton *> ideaProjectButtons() const;

    // Shows the library's state now instead of at the next turn of the event loop.
    void flush();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showInbox();
    void showIdeaProjects();
    void showSubtitle();
    void showAskClaude();

    AppState &m_state;
    QLabel *m_subtitle;
    QToolButton *m_askClaude;
    ClaudeAnswersSections *m_claude;
    QLineEdit *m_title;
    GrowingTextEdit *m_notes;
    QPushButton *m_add;
    QShortcut *m_addKey;
    QLabel *m_emptyInbox;
    QVBoxLayout *m_inbox;
    QHash<QUuid, InboxIdeaRow *> m_inboxRows;
    QLabel *m_noIdeaProjects;
    QVBoxLayout *m_ideaProjects;
    CoalescedUpdate *m_inboxUpdate;
    CoalescedUpdate *m_projectsUpdate;
};

} // namespace quorvel
