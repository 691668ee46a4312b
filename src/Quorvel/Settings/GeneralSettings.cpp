#include "Quorvel/Settings/GeneralSettings.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Shell/FileManager.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Update/AppUpdater.h"
#include "Quorvel/Update/Updater.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/HomeFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A path label that keeps to one line and leaves out the middle when it is too long.
class MiddleElidedLabel : public QLabel {
public:
    explicit MiddleElidedLabel(const QString &text, QWidget *parent = nullptr) : QLabel(parent), m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(Qt::convertFromPlainText(text));
        setText(text);
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

QWidget *trailingButton(QPushButton *button)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(button);
    return row;
}

} // namespace

GeneralSettings::GeneralSettings(AppState &state, std::function<bool()> hasSystemTray, QWidget *parent)
    : QWidget(parent), m_state(state), m_menuBarToday(new QCheckBox(QStringLiteral("Show projects that need me in the system tray")))
{
    setObjectName(QStringLiteral("generalSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    auto *apps = new SettingsSection(new SettingsHeader(
        QStringLiteral("Apps"),
        QStringLiteral("The system tray icon lists the projects that need you, so you can check without opening the "
                       "window.")));
    m_menuBarToday->setChecked(state.showsMenuBarToday());
    connect(m_menuBarToday, &QCheckBox::toggled, &state, &AppState::setShowsMenuBarToday);
    connect(&state, &AppState::showsMenuBarTodayChanged, m_menuBarToday,
            [this] { m_menuBarToday->setChecked(m_state.showsMenuBarToday()); });
    apps->addWide(m_menuBarToday);
    if (!hasSystemTray || !hasSystemTray()) {
        m_menuBarToday->setEnabled(false);
        apps->addWide(new SettingsFooter(QStringLiteral("Your desktop has no system tray.")));
    }
    layout->addWidget(apps);

    auto *agent = new SettingsSection(new SettingsHeader(
        QStringLiteral("Coding agent"),
        QStringLiteral("The terminal’s Start Chat button (its arrow has both), Project › Start (Ctrl+Alt+C), task chat "
                       "buttons, Smart Schedule’s tasks, and Start from the iPhone use this one. Setting up QUORVEL.md, "
                       "pull request reviews, and reminders for Claude always use Claude. The first time Codex starts "
                       "from Quorvel, it asks you to trust Quorvel’s hooks once, so its tab can show what it’s "
                       "doing.")));
    m_agent = new QComboBox;
    for (const CodingAgent choice : CodingAgent::allCases())
        m_agent->addItem(choice.productName(), choice.program());
    m_agent->setCurrentIndex(m_agent->findData(state.codingAgent().program()));
    connect(m_agent, &QComboBox::activated, this, [this](int index) {
        if (const auto chosen = CodingAgent::fromRawValue(m_agent->itemData(index).toString()))
            m_state.setCodingAgent(*chosen);
    });
    connect(&state, &AppState::codingAgentChanged, m_agent,
            [this] { m_agent->setCurrentIndex(m_agent->findData(m_state.codingAgent().program())); });
    agent->rows()->addRow(QStringLiteral("Start buttons, tasks, and iPhone use"), m_agent);
    layout->addWidget(agent);

    AppUpdater &updater = state.updater();
    if (Updater *controller = updater.controller()) {
        const QString host = controller->feedURL().host();
        auto *updates = new SettingsSection(new SettingsHeader(
            QStringLiteral("Updates"),
            QStringLiteral("Quorvel asks %1 about once a day whether a new version is out, and installs one only "
                           "when you agree. Updates are signed, and checked before they’re installed.")
                .arg(host)));
        m_checksAutomatically = new QCheckBox(QStringLiteral("Check for updates automatically"));
        m_checksAutomatically->setChecked(updater.checksAutomatically());
        connect(m_checksAutomatically, &QCheckBox::toggled, &updater, &AppUpdater::setChecksAutomatically);
        connect(&updater, &AppUpdater::checksAutomaticallyChanged, m_checksAutomatically,
                [this, &updater] { m_checksAutomatically->setChecked(updater.checksAutomatically()); });
        m_checkNow = new QPushButton(QStringLiteral("Check Now"));
        m_checkNow->setEnabled(updater.canCheckForUpdates());
        connect(m_checkNow, &QPushButton::clicked, &updater, &AppUpdater::checkForUpdates);
        connect(&updater, &AppUpdater::canCheckForUpdatesChanged, m_checkNow,
                [this, &updater] { m_checkNow->setEnabled(updater.canCheckForUpdates()); });
        updates->addWide(m_checksAutomatically);
        updates->addWide(trailingButton(m_checkNow));
        layout->addWidget(updates);
    }

    auto *data = new SettingsSection(new SettingsHeader(
        QStringLiteral("Your data"),
        QStringLiteral("Project details and ideas are stored only on this computer, in a readable JSON file. Save a "
                       "copy anytime with File › Export Backup… (Ctrl+Shift+E). Quorvel never copies or uploads your "
                       "source code.")));
    if (const std::optional<QString> file = state.library().storageLocation()) {
        m_libraryPath = new MiddleElidedLabel(abbreviatedPath(*file));
        QFont mono = roleFont(FontRole::callout, QFontDatabase::systemFont(QFontDatabase::FixedFont));
        m_libraryPath->setFont(mono);
        data->rows()->addRow(QStringLiteral("Library file"), m_libraryPath);
        auto *show = new QPushButton(QStringLiteral("Show in File Manager"));
        connect(show, &QPushButton::clicked, this, [this, file = *file] {
            // Saved first, so the file exists and is current.
            m_state.library().saveNow();
            showInFileManager(file);
        });
        data->addWide(trailingButton(show));
    }
    data->setFooter(QStringLiteral("Kept only on this computer. Back up with File › Export Backup… (Ctrl+Shift+E)."));
    layout->addWidget(data);
    layout->addStretch();
}

} // namespace quorvel
