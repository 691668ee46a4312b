#pragma once

#include "QuorvelCore/Advice/ClaudeAdvice.h"
#include "QuorvelShared/Projects/InboxIdea.h"

#include <QWidget>

class QPushButton;

namespace quorvel {

class ProjectLibrary;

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
