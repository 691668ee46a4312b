/*
 * Shows a project's status as a clickable badge and offers the statuses in a popup menu. The
 * button keeps its own copy of the project, which setProject replaces; painting, the size hint and
 * the menu's actions all read that copy. A choice goes to the application state and does not alter
 * the copy here, so the badge changes when setProject is next called.
 */
#include "Quorvel/Dashboard/StatusMenu.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/StatusBadge.h"
#include "Quorvel/Style/PlainText.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace quorvel {

namespace {

constexpr int statusMenuPadding = 2;

} // namespace

StatusMenu::StatusMenu(AppState &state, const Project &project, bool isSetByFile, QWidget *parent)
    : QToolButton(parent)
    , m_state(state)
    , m_project(project)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, &StatusMenu::openMenu);
    setProject(project, isSetByFile);
}

void StatusMenu::setProject(const Project &project, bool isSetByFile)
{
    // Compared before m_project is overwritten. The badge's size depends on the status, so a
    // change of status also needs a new layout, while other changes need just a repaint.
    const bool resized = project.status != m_project.status;
    m_project = project;
    setToolTip(plainToolTip(toolTipText(isSetByFile)));
    setAccessibleName(accessibleText(project.status));
    if (resized)
        updateGeometry();
    update();
}

QString StatusMenu::toolTipText(bool isSetByFile)
{
    return isSetByFile ? QStringLiteral("Change status (also changes %1)").arg(QuorvelFile::fileName)
                       : QStringLiteral("Change status");
}

QString StatusMenu::accessibleText(ProjectStatus status)
{
    return QStringLiteral("Status: ") + label(status);
}

QMenu *StatusMenu::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (ProjectStatus status : allProjectStatuses()) {
        QAction *item = menu->addAction(label(status));
        // The project as it is when the item is chosen, not as the menu found it.
        connect(item, &QAction::triggered, this, [this, status] { m_state.setStatus(status, m_project); });
    }
    return menu;
}

void StatusMenu::openMenu()
{
    QMenu *menu = makeMenu(this);
    // popup returns at once, so the menu cannot be deleted here; it goes when it closes. The
    // attribute is set here and not in makeMenu, whose other callers keep a menu that lives as
    // long as its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(QPoint(0, height())));
}

QSize StatusMenu::sizeHint() const
{
    const QSize badge = StatusBadge::size(m_project.status, font());
    return badge + QSize(2 * statusMenuPadding, 2 * statusMenuPadding);
}

void StatusMenu::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize badge = StatusBadge::size(m_project.status, font());
    // Centres the badge vertically: a button 30 high with a badge 20 high draws it from y = 5.
    const QRectF area(QPointF(statusMenuPadding, (height() - badge.height()) / 2.0), QSizeF(badge));
    StatusBadge::paint(painter, area, m_project.status, palette(), font());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace quorvel
