/*
 * Builds the settings window and keeps the selected list row, the stacked page and the window
 * title in step. AppState holds the shown tab and is the one source for all three: picking a row
 * only writes the tab there, and the state's change signal then runs showTab, which moves the
 * list, the page and the title. A tab changed elsewhere takes the same way. The constructor makes
 * every page at once, in the order of the list.
 */
#include "Quorvel/Settings/SettingsView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Settings/GeneralSettings.h"
#include "Quorvel/Settings/GitHubSettings.h"
#include "Quorvel/Settings/IPhoneSettings.h"
#include "Quorvel/Settings/PagesSettings.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Style/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel {

SettingsPage::SettingsPage(SettingsTab tab, QWidget *content, QWidget *parent)
    : QWidget(parent), m_tab(tab), m_content(content)
{
    // A child widget normally leaves its background to its parent; filling it makes the page paint
    // the window colour itself.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 18, 20, 8);
    headerLayout->setSpacing(2);
    auto *title = new QLabel(quorvel::title(tab), header);
    applyFont(title, FontRole::title2);
    auto *summary = new QLabel(quorvel::summary(tab), header);
    applyFont(summary, FontRole::callout);
    makeSecondary(summary);
    headerLayout->addWidget(title);
    headerLayout->addWidget(summary);
    header->setAccessibleName(quorvel::title(tab));
    header->setAccessibleDescription(quorvel::summary(tab));
    layout->addWidget(header);

    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's width and scrolls only vertically. Content with a larger
    // minimum width would be cut off, as there is no horizontal bar to reach it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setParent(scroll);
    content->setContentsMargins(8, 0, 8, 8);
    // The scroll area takes ownership here, so m_content is valid only as long as this page lives.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

SettingsView::SettingsView(AppState &state, const Options &options, QWidget *parent)
    : QDialog(parent), m_state(state), m_tabs(new QListWidget(this)), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("settings"));
    setModal(false);
    setFixedSize(fixedSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs->setFixedWidth(sidebarWidth);
    m_tabs->setFrameShape(QFrame::NoFrame);
    m_tabs->setIconSize(QSize(16, 16));
    m_tabs->setAccessibleName(QStringLiteral("Settings"));
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(m_tabs);
    layout->addWidget(divider);
    layout->addWidget(m_pages, 1);

    for (const SettingsTab tab : allSettingsTabs()) {
        auto *item = new QListWidgetItem(symbolIcon(systemImage(tab), palette().color(QPalette::WindowText)),
                                         title(tab), m_tabs);
        // The row carries its tab, so the row handler reads it from the item and needs no
        // arithmetic on row numbers.
        item->setData(Qt::UserRole, int(tab));
        QWidget *content = nullptr;
        // A new tab needs a case here: without one, content stays null and SettingsPage calls
        // setParent on it.
        switch (tab) {
        case SettingsTab::general:
            content = new GeneralSettings(state, options.hasSystemTray);
            break;
        case SettingsTab::pages:
            content = new PagesSettings(state);
            break;
        case SettingsTab::iPhone:
            content = new IPhoneSettings(state);
            break;
        case SettingsTab::gitHub:
            content = new GitHubSettings(state);
            break;
        }
        m_pages->addWidget(new SettingsPage(tab, content, m_pages));
    }

    connect(m_tabs, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports -1 when no row is current; there is no item to read then.
        if (row < 0)
            return;
        const auto tab = SettingsTab(m_tabs->item(row)->data(Qt::UserRole).toInt());
        if (tab != m_state.settingsTab())
            m_state.setSettingsTab(tab);
    });
    connect(&state, &AppState::settingsTabChanged, this, &SettingsView::showTab);
    // The signal tells only of later changes, so the tab the state already holds is shown by hand.
    showTab();
}

SettingsPage *SettingsView::page(SettingsTab tab) const
{
    for (int i = 0; i < m_pages->count(); ++i) {
        // The cast holds because the constructor adds nothing but SettingsPage objects to the
        // stack.
        auto *candidate = static_cast<SettingsPage *>(m_pages->widget(i));
        if (candidate->tab() == tab)
            return candidate;
    }
    return nullptr;
}

SettingsPage *SettingsView::shownPage() const
{
    return static_cast<SettingsPage *>(m_pages->currentWidget());
}

void SettingsView::showTab()
{
    const SettingsTab tab = m_state.settingsTab();
    // The rows were added in the order of allSettingsTabs(), so a tab's index there is its row:
    // the third tab gives 2.
    const int row = int(std::find(allSettingsTabs().begin(), allSettingsTabs().end(), tab) - allSettingsTabs().begin());
    // Keeps the list from reporting this row as a pick while it follows the state; its signals
    // return when the function ends.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentRow(row);
    m_pages->setCurrentWidget(page(tab));
    setWindowTitle(title(tab));
}

} // namespace quorvel
