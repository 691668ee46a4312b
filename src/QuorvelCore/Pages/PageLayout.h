#pragma once

#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <set>

namespace quorvel {

class Settings;

// A card of a project's dashboard, in the order the dashboard shows them.
enum class DashboardPart {
    numbers,
    commitGrid,
    folders,
    plan,
    reminders,
    whatsNext,
    recent,
    claudeCommands,
    gitHub,
    code
};
// A line of a Today card.
enum class TodayDetail { description, attention, nextStep, reminder, git, progress, version, claude };
// What the dashboard loads only when a shown card needs it. Not stored.
enum class DashboardData { recentCommits, yearOfCommits, claudeSessions, versionTag, gitHubActivity };

const std::array<DashboardPart, 10> &allDashboardParts();
const std::array<TodayDetail, 8> &allTodayDetails();
const std::array<DashboardData, 5> &allDashboardData();

// Raw values are the case names ("commitGrid"); a text that names no case gives nothing.
QString rawValue(DashboardPart part);
QString rawValue(TodayDetail detail);
QString rawValue(DashboardData data);
std::optional<DashboardPart> dashboardPartFromRawValue(const QString &text);
std::optional<TodayDetail> todayDetailFromRawValue(const QString &text);
std::optional<DashboardData> dashboardDataFromRawValue(const QString &text);

// The card's heading (also its label in settings) and its one-line description.
QString title(DashboardPart part);
QString detail(DashboardPart part);
// The label of the line's switch in settings.
QString title(TodayDetail detail);
// The data the card needs loaded.
QList<DashboardData> neededData(DashboardPart part);

// What the pages show: hidden dashboard cards and Today lines, the statuses Today lists,
// whether Today lists only projects that need the user and shows the week recap, and
// whether Smart Schedule plans by itself. A plain value kept in the settings under keys
// beginning "pages.".
struct PageLayout {
    std::set<DashboardPart> hiddenDashboardParts;
    std::set<TodayDetail> hiddenTodayDetails;
    std::set<ProjectStatus> todayStatuses = defaultTodayStatusSet();
    bool todayOnlyNeedingAttention = false;
    bool todayShowsRecap = true;
    bool smartScheduleAutomatic = false;

    PageLayout() = default;
    PageLayout(std::set<DashboardPart> hiddenDashboardParts, std::set<TodayDetail> hiddenTodayDetails,
        std::set<ProjectStatus> todayStatuses, bool todayOnlyNeedingAttention, bool todayShowsRecap,
        bool smartScheduleAutomatic);

    // Reads every member; a missing key gives its default, names of nothing are skipped,
    // and a stored empty status list stays empty.
    explicit PageLayout(const Settings &settings);
    // Writes all six keys: the lists (raw values sorted ascending), then the Booleans.
    void save(Settings &settings) const;

    bool shows(DashboardPart part) const;
    bool shows(TodayDetail detail) const;
    bool isDefault() const;
    // The chosen statuses in the order Today and the phone list them: active, planning,
    // paused, idea, shipped, archived.
    QList<ProjectStatus> todayStatusOrder() const;
    // What the shown dashboard cards need loaded.
    std::set<DashboardData> dashboardData() const;

    // The statuses Today lists until the user chooses others (the phone overview's list).
    static QList<ProjectStatus> defaultTodayStatuses();
    static std::set<ProjectStatus> defaultTodayStatusSet();

    friend bool operator==(const PageLayout &, const PageLayout &) = default;
};

} // namespace quorvel
