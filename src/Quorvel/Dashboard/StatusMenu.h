#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QToolButton>

class QMenu;

namespace quorvel {

class AppState;

// The status of a project as its badge, which opens a menu of every status; choosing one
// asks the state to set it (which also rewrites QUORVEL.md when the project has one). The
// current status carries no mark and may be chosen again, which changes nothing. The menu
// is made each time it opens. GUI thread.
class StatusMenu : public QToolButton {
    Q_OBJECT
public:
    // `isSetByFile`: the project's scan holds a parsed QUORVEL.md; it only chooses the
    // tooltip.
    StatusMenu(AppState &state, const Project &project, bool isSetByFile, QWidget *parent = nullptr);

    void setProject(const Project &project, bool isSetByFile);
    const Project &project() const { return m_project; }

    // "Change status (also changes QUORVEL.md)" with a project file, else "Change status".
    static QString toolTipText(bool isSetByFile);
    // "Status: Active".
    static QString accessibleText(ProjectStatus status);
    // The menu as it opens now, owned by `parent`: one item per status, in order.
    QMenu *makeMenu(QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();

    AppState &m_state;
    Project m_project;
};

} // namespace quorvel
