/*
 * Supplies the fixed texts behind the settings pages, alerts and the folder chooser. Each settings
 * tab is mapped by one switch per text, and callers walk the tabs through one shared array.
 * Nothing here keeps changing state, so the functions can be called in any order.
 */
#include "Quorvel/App/AppStateTypes.h"

namespace quorvel {

const std::array<SettingsTab, 4> &allSettingsTabs()
{
    // Static, so the returned reference stays valid. A new tab must be added here by hand, with
    // the array's size in both files.
    static constexpr std::array<SettingsTab, 4> all {SettingsTab::general, SettingsTab::pages, SettingsTab::iPhone,
                                                     SettingsTab::gitHub};
    return all;
}

QString rawValue(SettingsTab tab)
{
    // There is no default case, so compilers can warn when a new tab is missing; a value outside
    // the enum gives an empty string.
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("general");
    case SettingsTab::pages: return QStringLiteral("pages");
    case SettingsTab::iPhone: return QStringLiteral("iPhone");
    case SettingsTab::gitHub: return QStringLiteral("gitHub");
    }
    return {};
}

QString title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::pages: return QStringLiteral("Pages");
    // The shown title differs from the raw value, which stays "iPhone", so don't use one for the
    // other.
    case SettingsTab::iPhone: return QStringLiteral("Sync");
    case SettingsTab::gitHub: return QStringLiteral("GitHub");
    }
    return {};
}

QString systemImage(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::pages: return QStringLiteral("rectangle.3.group");
    case SettingsTab::iPhone: return QStringLiteral("folder");
    case SettingsTab::gitHub: return QStringLiteral("arrow.triangle.pull");
    }
    return {};
}

QString summary(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("Terminal, system tray, updates, and where your data is kept.");
    case SettingsTab::pages: return QStringLiteral("What projects, Today, and the Dashboard show.");
    case SettingsTab::iPhone: return QStringLiteral("Your projects and agents in your sync folder, and commands from it.");
    case SettingsTab::gitHub: return QStringLiteral("GitHub accounts, and the repositories they share.");
    }
    return {};
}

AlertContent AlertContent::fromTexts(const QString &description, const QString &recoverySuggestion)
{
    // Only the description has a fallback; an empty suggestion leaves the alert's message empty.
    return {description.isEmpty() ? QStringLiteral("Something went wrong.") : description, recoverySuggestion};
}

QString FolderPurpose::message() const
{
    // Depends on the kind alone; the identifiers play no part in the text.
    switch (kind) {
    case Kind::relocate: return QStringLiteral("Find this project’s folder.");
    case Kind::startFromInboxIdea: return QStringLiteral("Choose a folder for this project, or make a new one.");
    case Kind::addFolder:
        return QStringLiteral("Choose another folder of this project, such as its backend or mobile app.");
    case Kind::relocateFolder: return QStringLiteral("Find this folder.");
    case Kind::addProject: return QStringLiteral("Choose a project folder, or make a new one.");
    }
    return {};
}

} // namespace quorvel
