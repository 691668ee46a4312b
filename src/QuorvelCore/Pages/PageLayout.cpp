/*
 * Keeps the choice of what the dashboard and Today pages show, and moves it between memory and the
 * settings. The enums declared with it each have an array of their cases and a raw text per case;
 * reading a text back searches the array, so a case must be in both to survive a save and a load.
 * The layout records what is hidden rather than what is shown, so a newly added card or line is
 * visible until someone hides it. Loading overrides the members' defaults with what the settings
 * hold, and save() writes the same keys back. dashboardData() combines the visible cards with
 * neededData() to tell what has to be loaded.
 */
#include "QuorvelCore/Pages/PageLayout.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include <QStringList>

#include <algorithm>

namespace quorvel {

namespace {

// These keys are the stored form: after a rename the saved choice is no longer found and the
// member falls back to its default.
const QString hiddenDashboardPartsKey = QStringLiteral("pages.hiddenDashboardParts");
const QString hiddenTodayDetailsKey = QStringLiteral("pages.hiddenTodayDetails");
const QString todayStatusesKey = QStringLiteral("pages.todayStatuses");
const QString todayOnlyNeedingAttentionKey = QStringLiteral("pages.todayOnlyNeedingAttention");
// Stored the other way round from the member todayShowsRecap, so a missing key, read as false,
// leaves the recap shown.
const QString todayHidesRecapKey = QStringLiteral("pages.todayHidesRecap");
const QString smartScheduleAutomaticKey = QStringLiteral("pages.smartScheduleAutomatic");

// A plain search that compares each case's raw text exactly, case included: "commitGrid" is found,
// "commitgrid" is not. Using rawValue() in both directions means there is no second table to keep
// in step.
template<typename Enum, size_t count>
std::optional<Enum> fromRawValue(const std::array<Enum, count> &all, const QString &text)
{
    for (Enum value : all) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

// The members that a stored list names; strings that name nothing are skipped.
template<typename Enum, typename Parse> std::set<Enum> readSet(const QStringList &stored, Parse parse)
{
    // A name stored twice ends up in the set once. A name that is skipped here is also gone from
    // the settings after the next save, because only the parsed values are kept.
    std::set<Enum> set;
    for (const QString &text : stored) {
        if (const std::optional<Enum> value = parse(text))
            set.insert(*value);
    }
    return set;
}

// The raw values sorted ascending (plain code-point order).
template<typename Enum> QStringList storedList(const std::set<Enum> &set)
{
    QStringList list;
    for (Enum value : set)
        list.append(rawValue(value));
    // The set iterates in the order the cases are declared, so sorting the texts makes the stored
    // list independent of that order. Folders, plan and code are stored as "code", "folders",
    // "plan".
    std::sort(list.begin(), list.end(), codePointLess);
    return list;
}

} // namespace

// A new card needs an entry here and a larger size in both declarations. If the size grows without
// an entry, the last slot is filled with the zero value, which is numbers, and the compiler
// accepts it.
const std::array<DashboardPart, 10> &allDashboardParts()
{
    static constexpr std::array<DashboardPart, 10> all {DashboardPart::numbers, DashboardPart::commitGrid,
        DashboardPart::folders, DashboardPart::plan, DashboardPart::reminders, DashboardPart::whatsNext,
        DashboardPart::recent, DashboardPart::claudeCommands, DashboardPart::gitHub, DashboardPart::code};
    return all;
}

// A line left out of this array could not be read back from the settings, so hiding it would be
// forgotten at the next load.
const std::array<TodayDetail, 8> &allTodayDetails()
{
    static constexpr std::array<TodayDetail, 8> all {TodayDetail::description, TodayDetail::attention,
        TodayDetail::nextStep, TodayDetail::reminder, TodayDetail::git, TodayDetail::progress, TodayDetail::version,
        TodayDetail::claude};
    return all;
}

const std::array<DashboardData, 5> &allDashboardData()
{
    static constexpr std::array<DashboardData, 5> all {DashboardData::recentCommits, DashboardData::yearOfCommits,
        DashboardData::claudeSessions, DashboardData::versionTag, DashboardData::gitHubActivity};
    return all;
}

// The texts are what the settings store, so they have to stay as they are even if a heading
// changes. The switch has no default label, which lets a compiler that warns about unhandled enum
// cases point out a new one.
QString rawValue(DashboardPart part)
{
    switch (part) {
    case DashboardPart::numbers:
        return QStringLiteral("numbers");
    case DashboardPart::commitGrid:
        return QStringLiteral("commitGrid");
    case DashboardPart::folders:
        return QStringLiteral("folders");
    case DashboardPart::plan:
        return QStringLiteral("plan");
    case DashboardPart::reminders:
        return QStringLiteral("reminders");
    case DashboardPart::whatsNext:
        return QStringLiteral("whatsNext");
    case DashboardPart::recent:
        return QStringLiteral("recent");
    case DashboardPart::claudeCommands:
        return QStringLiteral("claudeCommands");
    case DashboardPart::gitHub:
        return QStringLiteral("gitHub");
    case DashboardPart::code:
        return QStringLiteral("code");
    }
    // Reached only by a value that is none of the cases above.
    return {};
}

QString rawValue(TodayDetail detail)
{
    switch (detail) {
    case TodayDetail::description:
        return QStringLiteral("description");
    case TodayDetail::attention:
        return QStringLiteral("attention");
    case TodayDetail::nextStep:
        return QStringLiteral("nextStep");
    case TodayDetail::reminder:
        return QStringLiteral("reminder");
    case TodayDetail::git:
        return QStringLiteral("git");
    case TodayDetail::progress:
        return QStringLiteral("progress");
    case TodayDetail::version:
        return QStringLiteral("version");
    case TodayDetail::claude:
        return QStringLiteral("claude");
    }
    return {};
}

QString rawValue(DashboardData data)
{
    switch (data) {
    case DashboardData::recentCommits:
        return QStringLiteral("recentCommits");
    case DashboardData::yearOfCommits:
        return QStringLiteral("yearOfCommits");
    case DashboardData::claudeSessions:
        return QStringLiteral("claudeSessions");
    case DashboardData::versionTag:
        return QStringLiteral("versionTag");
    case DashboardData::gitHubActivity:
        return QStringLiteral("gitHubActivity");
    }
    return {};
}

std::optional<DashboardPart> dashboardPartFromRawValue(const QString &text)
{
    return fromRawValue(allDashboardParts(), text);
}

std::optional<TodayDetail> todayDetailFromRawValue(const QString &text)
{
    return fromRawValue(allTodayDetails(), text);
}

std::optional<DashboardData> dashboardDataFromRawValue(const QString &text)
{
    return fromRawValue(allDashboardData(), text);
}

// Text for display only. It is not stored or parsed, so it can be reworded without touching saved
// settings.
QString title(DashboardPart part)
{
    switch (part) {
    case DashboardPart::numbers:
        return QStringLiteral("Numbers at the top");
    case DashboardPart::commitGrid:
        return QStringLiteral("Commits in the last year");
    case DashboardPart::folders:
        return QStringLiteral("Folders");
    case DashboardPart::plan:
        return QStringLiteral("Plan");
    case DashboardPart::reminders:
        return QStringLiteral("Reminders");
    case DashboardPart::whatsNext:
        return QStringLiteral("What\u2019s next");
    case DashboardPart::recent:
        return QStringLiteral("Recent");
    case DashboardPart::claudeCommands:
        return QStringLiteral("Commands run by Claude");
    case DashboardPart::gitHub:
        return QStringLiteral("GitHub");
    case DashboardPart::code:
        return QStringLiteral("Code");
    }
    return {};
}

QString detail(DashboardPart part)
{
    switch (part) {
    case DashboardPart::numbers:
        return QStringLiteral("Progress, version, branch, last commit, commits and Claude sessions this week");
    case DashboardPart::commitGrid:
        return QStringLiteral("A year of commits as a grid");
    case DashboardPart::folders:
        return QStringLiteral(
            "The project\u2019s folders, such as its app and backend, with each one\u2019s branch and changes");
    case DashboardPart::plan:
        return QStringLiteral("Now, Next, and Blocked from QUORVEL.md");
    case DashboardPart::reminders:
        return QStringLiteral("Reminders for you or Claude, from QUORVEL.md");
    case DashboardPart::whatsNext:
        return QStringLiteral("Suggestions from Git, TODOs, Claude, and GitHub");
    case DashboardPart::recent:
        return QStringLiteral("Latest commits and Claude sessions");
    case DashboardPart::claudeCommands:
        return QStringLiteral("Shell commands Claude ran in this project");
    case DashboardPart::gitHub:
        return QStringLiteral("Pull requests, issues, and checks");
    case DashboardPart::code:
        return QStringLiteral("Lines of code per language");
    }
    return {};
}

QString title(TodayDetail detail)
{
    switch (detail) {
    case TodayDetail::description:
        return QStringLiteral("Description");
    case TodayDetail::attention:
        return QStringLiteral("Why it needs you");
    case TodayDetail::nextStep:
        return QStringLiteral("Next step");
    case TodayDetail::reminder:
        return QStringLiteral("Next reminder");
    case TodayDetail::git:
        return QStringLiteral("Branch and changes");
    case TodayDetail::progress:
        return QStringLiteral("Tasks done");
    case TodayDetail::version:
        return QStringLiteral("Version");
    case TodayDetail::claude:
        return QStringLiteral("Last Claude session");
    }
    return {};
}

// Ties each card to the data it draws on. Data missing from a card's list is loaded only if
// another visible card asks for it, so a card that starts using new data must name it here.
QList<DashboardData> neededData(DashboardPart part)
{
    switch (part) {
    case DashboardPart::numbers:
        return {DashboardData::recentCommits, DashboardData::claudeSessions, DashboardData::versionTag};
    case DashboardPart::commitGrid:
        return {DashboardData::yearOfCommits, DashboardData::claudeSessions};
    case DashboardPart::whatsNext:
        return {DashboardData::claudeSessions, DashboardData::gitHubActivity};
    case DashboardPart::recent:
        return {DashboardData::recentCommits, DashboardData::claudeSessions};
    case DashboardPart::claudeCommands:
        return {DashboardData::claudeSessions};
    case DashboardPart::gitHub:
        return {DashboardData::gitHubActivity};
    // Listed one by one rather than left to the final return, so that a new card calls for a
    // deliberate decision.
    case DashboardPart::folders:
    case DashboardPart::plan:
    case DashboardPart::reminders:
    case DashboardPart::code:
        return {};
    }
    return {};
}

// The parameters have the same names as the members. In the initialiser list the name before the
// parentheses is the member and the one inside is the parameter; in the constructor's body the
// plain name would mean the parameter, which has already been moved from.
PageLayout::PageLayout(std::set<DashboardPart> hiddenDashboardParts, std::set<TodayDetail> hiddenTodayDetails,
    std::set<ProjectStatus> todayStatuses, bool todayOnlyNeedingAttention, bool todayShowsRecap,
    bool smartScheduleAutomatic)
    : hiddenDashboardParts(std::move(hiddenDashboardParts))
    , hiddenTodayDetails(std::move(hiddenTodayDetails))
    , todayStatuses(std::move(todayStatuses))
    , todayOnlyNeedingAttention(todayOnlyNeedingAttention)
    , todayShowsRecap(todayShowsRecap)
    , smartScheduleAutomatic(smartScheduleAutomatic)
{
}

PageLayout::PageLayout(const Settings &settings)
{
    // The members already hold their defaults from the class when this body runs. For the two
    // hidden lists a missing key and an empty list mean the same: nothing is hidden.
    hiddenDashboardParts = readSet<DashboardPart>(
        settings.stringListValue(hiddenDashboardPartsKey).value_or(QStringList()), dashboardPartFromRawValue);
    hiddenTodayDetails = readSet<TodayDetail>(
        settings.stringListValue(hiddenTodayDetailsKey).value_or(QStringList()), todayDetailFromRawValue);
    // Here a missing key and an empty list differ. Without the key the default statuses stay in
    // place; with an empty list the set becomes empty and Today lists no status. Using value_or()
    // as above would lose that difference.
    if (const std::optional<QStringList> statuses = settings.stringListValue(todayStatusesKey))
        todayStatuses = readSet<ProjectStatus>(*statuses, projectStatusFromRawValue);
    todayOnlyNeedingAttention = settings.boolValue(todayOnlyNeedingAttentionKey, false);
    todayShowsRecap = !settings.boolValue(todayHidesRecapKey, false);
    smartScheduleAutomatic = settings.boolValue(smartScheduleAutomaticKey, false);
}

void PageLayout::save(Settings &settings) const
{
    // Members that still have their default value are written as well. Once a layout has been
    // saved, a later change to the defaults in code therefore does not reach it.
    settings.setStringList(hiddenDashboardPartsKey, storedList(hiddenDashboardParts));
    settings.setStringList(hiddenTodayDetailsKey, storedList(hiddenTodayDetails));
    settings.setStringList(todayStatusesKey, storedList(todayStatuses));
    settings.setBool(todayOnlyNeedingAttentionKey, todayOnlyNeedingAttention);
    // Negated to match the constructor, which negates it again; the two must change together.
    settings.setBool(todayHidesRecapKey, !todayShowsRecap);
    settings.setBool(smartScheduleAutomaticKey, smartScheduleAutomatic);
}

bool PageLayout::shows(DashboardPart part) const
{
    return !hiddenDashboardParts.contains(part);
}

bool PageLayout::shows(TodayDetail detail) const
{
    return !hiddenTodayDetails.contains(detail);
}

bool PageLayout::isDefault() const
{
    // Compares every member with a fresh layout. The statuses are compared as sets, so the order
    // in which the user chose them makes no difference.
    return *this == PageLayout();
}

QList<ProjectStatus> PageLayout::todayStatusOrder() const
{
    // Begins with the full list in display order and removes what was not chosen, because a set
    // iterates by enum value and knows nothing of display order. Choosing archived and active
    // gives active, archived. The default list must not contain shipped or archived, or they would
    // appear twice, and a status in neither place would not be listed even when chosen.
    QList<ProjectStatus> order = defaultTodayStatuses();
    order << ProjectStatus::shipped << ProjectStatus::archived;
    order.removeIf([&](ProjectStatus status) { return !todayStatuses.contains(status); });
    return order;
}

std::set<DashboardData> PageLayout::dashboardData() const
{
    // A set, because cards overlap: numbers and recent both need recentCommits, so hiding one of
    // them still loads it and hiding both drops it. With only plan and gitHub visible the result
    // is gitHubActivity alone.
    std::set<DashboardData> data;
    for (DashboardPart part : allDashboardParts()) {
        if (shows(part)) {
            for (DashboardData needed : neededData(part))
                data.insert(needed);
        }
    }
    return data;
}

QList<ProjectStatus> PageLayout::defaultTodayStatuses()
{
    // Built on the first call and kept; the returned copies share its data until one is changed,
    // as the caller in todayStatusOrder() does.
    static const QList<ProjectStatus> statuses(
        SyncOverview::defaultTodayStatuses.begin(), SyncOverview::defaultTodayStatuses.end());
    return statuses;
}

std::set<ProjectStatus> PageLayout::defaultTodayStatusSet()
{
    // The two iterators are taken as a range, since they cannot be converted to ProjectStatus and
    // so cannot be read as a list of two elements.
    return {SyncOverview::defaultTodayStatuses.begin(), SyncOverview::defaultTodayStatuses.end()};
}

} // namespace quorvel
