#pragma once

#include "Quorvel/Dashboard/DashboardTint.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace quorvel {

class AppState;
class ClampedLabel;
class HoverReveal;

// One open task of the Plan card: the section's symbol in its tint, the task's text as it
// stands in QUORVEL.md in at most two lines, and, while the pointer is over the row, a
// button that starts the chosen coding agent on the task in a new terminal tab. The
// context menu (also from the Menu key and Shift+F10) and the row's named accessible
// action do the same without hovering. The agent's name follows the setting each time
// the row is drawn or its menu opens. GUI thread.
class PlanTaskRow : public QWidget {
    Q_OBJECT
public:
    PlanTaskRow(AppState &state, const Project &project, QuorvelFile::Section section, const QuorvelFile::Item &item,
        const QString &systemImage, DashboardTint tint, QWidget *parent = nullptr);

    // "Chat with Claude About This Task": the menu item and the accessible action.
    static QString chatActionText(CodingAgent agent);
    // "Chat with Claude about this task (starts Claude in a new terminal tab)".
    static QString chatToolTip(CodingAgent agent);

    const QuorvelFile::Item &item() const { return m_item; }
    QuorvelFile::Section section() const { return m_section; }
    // The project the row's chat starts in; the card hands it the library's current copy.
    void setProject(const Project &project) { m_project = project; }

    bool isHovered() const;
    QToolButton *chatButton() const { return m_chat; }
    ClampedLabel *textLabel() const { return m_text; }
    // The context menu as it would open now, owned by `parent`.
    QMenu *makeMenu(QWidget *parent);
    // Starts the chat, as every way the row offers does.
    void chat();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void openMenuBelow();

    AppState &m_state;
    Project m_project;
    QuorvelFile::Section m_section;
    QuorvelFile::Item m_item;
    QString m_systemImage;
    DashboardTint m_tint;
    QLabel *m_symbol;
    ClampedLabel *m_text;
    QToolButton *m_chat;
    HoverReveal *m_reveal;
};

} // namespace quorvel
