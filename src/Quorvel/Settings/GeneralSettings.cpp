/*
 * Builds a settings page from top to bottom in the constructor: apps, terminal theme, coding
 * agent, updates and the library file. Values travel in a circle: a control's signal calls a
 * setter on AppState or the updater, whose change signal sets the control again, so a change made
 * elsewhere shows up here too. The pickers write back on activated, which Qt sends for a user's
 * choice and not for changes from code. The terminal list is filled during construction, on two
 * signals and whenever the page is shown, since the installed applications can change.
 */
#include "Quorvel/Settings/GeneralSettings.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Shell/FileManager.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Update/AppUpdater.h"
#include "Quorvel/Update/Updater.h"
#include "Quorvel/Workspace/InstalledApps.h"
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

// The stretch takes the spare width, so the button keeps its own size at the trailing edge. The
// layout makes the row the button's parent; the row itself comes back without a parent, so the
// caller has to place it in a section.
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

// The tray function is asked once, during construction, and not kept, so a tray that appears later
// does not enable the switch on this page. The update widgets and the path label stay null when
// their condition below fails, which callers of the getters must expect.
GeneralSettings::GeneralSettings(AppState &state, std::function<bool()> hasSystemTray, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_terminal(new QComboBox),
      m_theme(new QComboBox),
      m_menuBarToday(new QCheckBox(QStringLiteral("Show projects that need me in the system tray")))
{
    setObjectName(QStringLiteral("generalSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    auto *apps = new SettingsSection(new SettingsHeader(
        QStringLiteral("Apps"),
        QStringLiteral("“Open in Terminal” opens a new window of the chosen app in the project folder. The system "
                       "tray icon lists the projects that need you, so you can check without opening the window.")));
    // Filled before the first signal can arrive, so the picker has its entries from the start.
    fillTerminals();
    // The identifier is read from the item's data, not its title. With currentIndexChanged instead
    // of activated, the clear and refill in fillTerminals() would write passing selections into
    // the state.
    connect(m_terminal, &QComboBox::activated, this,
            [this](int index) { m_state.setTerminalBundleIdentifier(m_terminal->itemData(index).toString()); });
    connect(&state, &AppState::terminalBundleIdentifierChanged, this, &GeneralSettings::fillTerminals);
    connect(&InstalledAppsCache::of(state), &InstalledAppsCache::changed, this, &GeneralSettings::fillTerminals);
    apps->rows()->addRow(QStringLiteral("Open projects in"), m_terminal);
    // Set before toggled is connected, so showing the stored value does not write it back.
    m_menuBarToday->setChecked(state.showsMenuBarToday());
    connect(m_menuBarToday, &QCheckBox::toggled, &state, &AppState::setShowsMenuBarToday);
    // The echo ends by itself: setChecked() emits toggled only when the value differs, so a change
    // that began at this checkbox stops here.
    connect(&state, &AppState::showsMenuBarTodayChanged, m_menuBarToday,
            [this] { m_menuBarToday->setChecked(m_state.showsMenuBarToday()); });
    apps->addWide(m_menuBarToday);
    // An empty function counts as no tray; it is tested first because calling an empty
    // std::function throws.
    if (!hasSystemTray || !hasSystemTray()) {
        m_menuBarToday->setEnabled(false);
        apps->addWide(new SettingsFooter(QStringLiteral("Your desktop has no system tray.")));
    }
    layout->addWidget(apps);

    // No font ships with the build: the text promises prompt icons only with the font installed.
    auto *terminal = new SettingsSection(new SettingsHeader(
        QStringLiteral("Terminal"),
        QStringLiteral("Quorvel’s theme uses soft colors for light and dark mode, and JetBrains Mono Nerd Font, with "
                       "the icons that prompt themes such as Starship and Powerlevel10k draw, when that font is "
                       "installed. System uses the system’s monospaced font and standard terminal colors; prompt "
                       "icons may show as boxes.")));
    // Items are added in the order of allCases, which lets the activated handler below use the row
    // index directly as an index into allCases.
    for (const TerminalTheme theme : TerminalThemes::allCases)
        m_theme->addItem(TerminalThemes::title(theme), TerminalThemes::rawValue(theme));
    // Selects by raw value rather than by position. Were the value not in the list, findData()
    // would give -1, and the picker would show no selection.
    const auto showTheme = [this] {
        m_theme->setCurrentIndex(m_theme->findData(TerminalThemes::rawValue(m_state.terminalTheme())));
    };
    showTheme();
    connect(m_theme, &QComboBox::activated, this, [this](int index) {
        // value() returns its second argument for an index outside the list, so such an index
        // chooses this theme instead of reading past the end.
        m_state.setTerminalTheme(TerminalThemes::allCases.value(index, TerminalTheme::quorvel));
    });
    connect(&state, &AppState::terminalThemeChanged, m_theme, showTheme);
    terminal->rows()->addRow(QStringLiteral("Theme"), m_theme);
    layout->addWidget(terminal);

    auto *agent = new SettingsSection(new SettingsHeader(
        QStringLiteral("Coding agent"),
        QStringLiteral("The terminal’s Start Chat button (its arrow has both), Project › Start (Ctrl+Alt+C), task chat "
                       "buttons, Smart Schedule’s tasks, and Start commands from the sync folder use this one. Setting up QUORVEL.md, "
                       "pull request reviews, and reminders for Claude always use Claude. The first time Codex starts "
                       "from Quorvel, it asks you to trust Quorvel’s hooks once, so its tab can show what it’s "
                       "doing.")));
    m_agent = new QComboBox;
    // The title is for the user; the program name is the item's data, and both the selection and
    // the handler below go by it.
    for (const CodingAgent choice : CodingAgent::allCases())
        m_agent->addItem(choice.productName(), choice.program());
    m_agent->setCurrentIndex(m_agent->findData(state.codingAgent().program()));
    connect(m_agent, &QComboBox::activated, this, [this](int index) {
        // The stored text is turned back into an agent, and if it names none, the state keeps its
        // present choice.
        if (const auto chosen = CodingAgent::fromRawValue(m_agent->itemData(index).toString()))
            m_state.setCodingAgent(*chosen);
    });
    connect(&state, &AppState::codingAgentChanged, m_agent,
            [this] { m_agent->setCurrentIndex(m_agent->findData(m_state.codingAgent().program())); });
    agent->rows()->addRow(QStringLiteral("Start buttons, tasks, and sync commands use"), m_agent);
    layout->addWidget(agent);

    AppUpdater &updater = state.updater();
    // Without a controller the whole section is left out, and m_checksAutomatically and m_checkNow
    // stay null. The host in the text is read once, here, so it does not follow a later change of
    // the feed address.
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
        // Capturing updater by reference refers to the AppUpdater itself, not to the local name,
        // so it stays usable after the constructor returns. That object is also the sender, so the
        // lambda runs only while it exists.
        connect(&updater, &AppUpdater::checksAutomaticallyChanged, m_checksAutomatically,
                [this, &updater] { m_checksAutomatically->setChecked(updater.checksAutomatically()); });
        m_checkNow = new QPushButton(QStringLiteral("Check Now"));
        // The button's state is set once here and then follows the signal, so it cannot be clicked
        // while the updater reports that no check can start.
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
    // With no storage location the section still appears with its header and footer, but without
    // the path and the button.
    if (const std::optional<QString> file = state.library().storageLocation()) {
        // Eliding in the middle keeps both the start of the path and the file name in view when
        // space is short; the tooltip holds the whole abbreviated path.
        auto *path = new ElidedLabel(Qt::ElideMiddle);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        path->setToolTip(plainToolTip(abbreviatedPath(*file)));
        path->setFullText(abbreviatedPath(*file));
        m_libraryPath = path;
        QFont mono = roleFont(FontRole::callout, QFontDatabase::systemFont(QFontDatabase::FixedFont));
        m_libraryPath->setFont(mono);
        data->rows()->addRow(QStringLiteral("Library file"), m_libraryPath);
        auto *show = new QPushButton(QStringLiteral("Show in File Manager"));
        // The path is copied into the lambda because the optional ends with this block, long
        // before a click. It is the full path; the abbreviated one is for display.
        connect(show, &QPushButton::clicked, this, [this, file = *file] {
            // Saved first, so the file exists and is current.
            m_state.library().saveNow();
            showInFileManager(file);
        });
        data->addWide(trailingButton(show));
    }
    data->setFooter(QStringLiteral("Kept only on this computer. Back up with File › Export Backup… (Ctrl+Shift+E)."));
    layout->addWidget(data);
    // Takes up the spare height, so the sections stay together at the top.
    layout->addStretch();
}

// Rebuilds the list from the installed applications and selects the one chosen() gives for the
// saved identifier. Nothing here writes to the state, so a saved choice that is not in the list is
// kept.
void GeneralSettings::fillTerminals()
{
    QList<TerminalApp> options = InstalledAppsCache::of(m_state).current().terminals;
    // Ensures at least one entry. With installed applications A and B, the list becomes
    // terminal(), A, B; if terminal() is already among them, the order is left alone.
    if (!options.contains(TerminalApp::terminal()))
        options.prepend(TerminalApp::terminal());
    const TerminalApp shown = TerminalApp::chosen(options, m_state.terminalBundleIdentifier());
    // clear() also drops the selection, and adding the first item selects it, so the wanted row
    // has to be set after the loop.
    m_terminal->clear();
    for (const TerminalApp &app : options)
        m_terminal->addItem(app.name, app.bundleIdentifier);
    m_terminal->setCurrentIndex(m_terminal->findData(shown.bundleIdentifier));
}

void GeneralSettings::showEvent(QShowEvent *event)
{
    // Applications installed or removed since the page was last shown.
    QWidget::showEvent(event);
    fillTerminals();
}

} // namespace quorvel
