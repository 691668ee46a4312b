/*
 * Fills a project's tab strip by discarding the old row and building a new one from the list that
 * TerminalSessions hands out. Clicks change only the sessions, whose tabsChanged and claudeChanged
 * signals start a zero-delay timer that calls rebuild(). The delay matters: a close button's click
 * handler runs inside the very widgets that rebuild() deletes, so the row may be replaced only
 * after that handler has returned.
 */
#include "Quorvel/Terminal/TerminalTabBar.h"

#include "Quorvel/Style/Style.h"
#include "Quorvel/Terminal/ClaudeActivityViews.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace quorvel {

namespace {

// Text for a button or menu item that comes from outside: '&' is not a mnemonic.
QString plainButtonText(QString text)
{
    // A title "R&D" becomes "R&&D", which the menu shows as "R&D"; undoubled, the ampersand would
    // vanish and mark the D as a shortcut.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// One tab: its select button (dot, play icon, title) and its close button, on a rounded
// background while selected.
class TabItem : public QWidget {
public:
    TabItem(bool selected, QWidget *parent) : QWidget(parent), m_selected(selected)
    {
        setProperty("selected", selected);
        // rebuild() reads this role back for the button, title and play icon, so the choice made
        // here colours them alike.
        setForegroundRole(selected ? QPalette::WindowText : QPalette::PlaceholderText);
    }
    std::function<void()> onClose;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The bar rebuilds (deleting this item) whenever the tabs or their agents change,
        // also while the menu is open: the menu belongs to the window and holds its own
        // copy of the close call.
        auto *menu = new QMenu(window());
        // The window is the parent, so without this attribute each closed menu would stay in
        // memory as long as the window does.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(plainButtonText(m_closeTitle), menu, [close = onClose] {
            if (close)
                close();
        });
        // popup() returns at once, unlike exec(), so this handler has left the item before a
        // rebuild can delete it.
        menu->popup(event->globalPos());
    }

public:
    QString m_closeTitle;

private:
    bool m_selected;
};

} // namespace

TerminalTabBar::TerminalTabBar(const Project &project, TerminalSessions &sessions, QWidget *parent)
    : QWidget(parent)
    , m_project(project)
    , m_sessions(&sessions)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_rowLayout(new QHBoxLayout(m_row))
    , m_rebuild(new QTimer(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // The scroll area takes ownership here, which is why the row was made without a parent; the
    // row's layout has to be in place before this call.
    m_scroll->setWidget(m_row);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowLayout->setContentsMargins(8, 4, 8, 4);
    m_rowLayout->setSpacing(4);
    setAccessibleName(tr("Terminal tabs"));

    m_rebuild->setSingleShot(true);
    m_rebuild->setInterval(0);
    connect(m_rebuild, &QTimer::timeout, this, &TerminalTabBar::rebuild);
    connect(&sessions, &TerminalSessions::tabsChanged, this, &TerminalTabBar::scheduleRebuild);
    connect(&sessions, &TerminalSessions::claudeChanged, this, &TerminalTabBar::scheduleRebuild);
    rebuild();
}

void TerminalTabBar::scheduleRebuild()
{
    // Signals that arrive while the timer is pending share its timeout: ten changes in one turn
    // give one rebuild.
    if (!m_rebuild->isActive())
        m_rebuild->start();
}

void TerminalTabBar::closeTab(const QUuid &tabID)
{
    if (!m_sessions)
        return;
    // stop() leaves the tab in its list and removeTab() doesn't end the process, so closing takes
    // both calls.
    m_sessions->stop(tabID);
    m_sessions->removeTab(tabID, m_project.id);
}

void TerminalTabBar::rebuild()
{
    // takeAt() passes on the layout item but doesn't delete its widget, hence two deletes. The
    // trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_sessions)
        return;
    const TerminalTabs tabs = m_sessions->tabs(m_project.id);
    for (const TerminalTabs::Tab &tab : tabs.tabs()) {
        const bool selected = tabs.selectedID() == tab.id;
        auto *item = new TabItem(selected, m_row);
        auto *itemLayout = new QHBoxLayout(item);
        itemLayout->setContentsMargins(8, 3, 8, 3);
        itemLayout->setSpacing(4);

        auto *select = new QToolButton(item);
        select->setAutoRaise(true);
        select->setObjectName(QStringLiteral("select"));
        select->setForegroundRole(item->foregroundRole());
        auto *selectLayout = new QHBoxLayout(select);
        selectLayout->setContentsMargins(2, 0, 2, 0);
        selectLayout->setSpacing(5);
        if (const auto activity = m_sessions->claudeActivity(tab.id))
            selectLayout->addWidget(new ClaudeActivityDot(*activity, select), 0, Qt::AlignVCenter);
        if (tab.runName) {
            auto *play = new QLabel(select);
            play->setPixmap(symbolIcon(QStringLiteral("play.fill"), palette().color(item->foregroundRole())).pixmap(12, 12));
            selectLayout->addWidget(play, 0, Qt::AlignVCenter);
        }
        auto *title = new QLabel(isolatedText(tab.title()), select);
        title->setObjectName(QStringLiteral("title"));
        title->setTextFormat(Qt::PlainText);
        title->setForegroundRole(item->foregroundRole());
        selectLayout->addWidget(title, 0, Qt::AlignVCenter);
        // A tool button works out its size from its own text and icon, both unset here, and not
        // from a layout placed inside it; without these minimums the dot and title could be cut
        // off.
        select->setMinimumWidth(selectLayout->sizeHint().width());
        select->setMinimumHeight(selectLayout->sizeHint().height());
        select->setAccessibleName(tab.title());
        if (selected)
            select->setAccessibleDescription(tr("selected"));
        // Copied for the handlers below, because `tab` refers into a local list that is gone by
        // the time of a click.
        const QUuid id = tab.id;
        const QUuid projectID = m_project.id;
        connect(select, &QToolButton::clicked, this, [this, id, projectID] {
            if (m_sessions)
                m_sessions->selectTab(id, projectID);
        });

        auto *close = new QToolButton(item);
        close->setObjectName(QStringLiteral("close"));
        close->setAutoRaise(true);
        close->setIcon(symbolIcon(QStringLiteral("xmark"), palette().color(QPalette::ButtonText)));
        close->setIconSize(QSize(10, 10));
        // The title as the tab shows it; screen readers get it as it is written.
        const QString closeTitle = QStringLiteral("Close ") + isolatedText(tab.title());
        // Tooltips detect rich text by themselves; converting the title first makes markup in it
        // appear as typed.
        close->setToolTip(Qt::convertFromPlainText(closeTitle));
        close->setAccessibleName(QStringLiteral("Close ") + tab.title());
        connect(close, &QToolButton::clicked, this, [this, id] { closeTab(id); });
        item->m_closeTitle = closeTitle;
        // An open context menu keeps a copy of this call and can outlive the bar; the guarded
        // pointer is then null and choosing the item does nothing.
        item->onClose = [bar = QPointer<TerminalTabBar>(this), id] {
            if (bar)
                bar->closeTab(id);
        };

        itemLayout->addWidget(select);
        itemLayout->addWidget(close);
        m_rowLayout->addWidget(item);
        // Shown now, not on the layout's later turn, so that the row's height counts it.
        item->show();
    }
    // Takes the spare width, so that a few tabs stay together at the leading edge instead of
    // spreading out.
    m_rowLayout->addStretch(1);
    // As tall as the tabs: the scroll area would take a default height of its own.
    m_scroll->setFixedHeight(m_row->sizeHint().height());
}

} // namespace quorvel
