// Technologies named by marker files in a project folder and its subfolders.

#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "QuorvelCore/Detection/ProjectFileCandidates.h"

#include <QFileInfo>

#include <algorithm>

namespace quorvel {

namespace {

// The list of one folder, in the order of adding, without repeats.
class TechnologyList {
public:
    // Keeps the place of the first adding: a second "React" changes nothing. The search is linear,
    // which suits a list this short.
    void add(const char *name)
    {
        const QString technology = QString::fromLatin1(name);
        if (!m_list.contains(technology))
            m_list.append(technology);
    }
    // Moves the list out, so call it once, after the last add.
    QStringList take() { return std::move(m_list); }

private:
    QStringList m_list;
};

} // namespace

// The order of the checks below is the order of the result, so moving a check changes what the
// caller sees first.
QStringList ProjectScanner::technologiesInSingleFolder(const QString &folder)
{
    const QStringList entries = ProjectFileCandidates::sortedEntryNames(folder);
    // The set answers exact, case-sensitive name checks. The list stays in use for the endings,
    // which a set cannot look up.
    const QSet<QString> names(entries.begin(), entries.end());
    const auto has = [&](const char *name) { return names.contains(QString::fromLatin1(name)); };
    const auto hasEnding = [&](std::initializer_list<const char *> endings) {
        return std::any_of(entries.begin(), entries.end(), [&](const QString &entry) {
            return std::any_of(endings.begin(), endings.end(),
                [&](const char *ending) { return entry.endsWith(QLatin1String(ending)); });
        });
    };
    // A marker that cannot be read counts as empty text: its base technology still counts.
    const auto text
        = [&](const char *name) { return readText(folder + u'/' + QString::fromLatin1(name)).value_or(QString()); };

    TechnologyList list;
    if (has("Package.swift")) {
        list.add("Swift Package");
        // The platforms are found by plain text search, without parsing the manifest, so a mention
        // in a comment counts as well.
        const QString manifest = text("Package.swift");
        if (manifest.contains(QLatin1String(".iOS(")))
            list.add("iOS");
        if (manifest.contains(QLatin1String(".macOS(")))
            list.add("macOS");
    }
    if (hasEnding({".xcodeproj", ".xcworkspace"}))
        list.add("Xcode");
    if (has("project.yml"))
        list.add("XcodeGen");
    if (has("Podfile"))
        list.add("CocoaPods");
    if (has("package.json")) {
        const QString package = text("package.json");
        // Adds exactly one of the two: a tsconfig.json or a quoted "typescript" in the manifest
        // decides for TypeScript.
        list.add(has("tsconfig.json") || package.contains(QLatin1String("\"typescript\"")) ? "TypeScript" : "Node.js");
        static constexpr const char *needles[][2] = {
            {"next", "Next.js"},
            {"react-native", "React Native"},
            {"expo", "Expo"},
            {"react", "React"},
            {"vue", "Vue"},
            {"svelte", "Svelte"},
            {"astro", "Astro"},
            {"electron", "Electron"},
            {"express", "Express"},
            {"tailwindcss", "Tailwind"},
            {"vite", "Vite"},
        };
        for (const auto &needle : needles) {
            // The quotes on both sides make the whole name match: "react-native" adds React Native
            // but not React, which needs its own "react" entry.
            if (package.contains(u'"' + QString::fromLatin1(needle[0]) + u'"'))
                list.add(needle[1]);
        }
    }
    if (has("Cargo.toml"))
        list.add("Rust");
    if (has("go.mod"))
        list.add("Go");
    if (has("pyproject.toml") || has("requirements.txt") || has("setup.py")) {
        list.add("Python");
        // Both files are joined so that either can name a framework, and lower-cased so that
        // "Django==4.2" matches "django". With only a setup.py the text is empty and the result is
        // just Python.
        const QString requirements = (text("pyproject.toml") + text("requirements.txt")).toLower();
        static constexpr const char *needles[][2] = {{"django", "Django"}, {"flask", "Flask"}, {"fastapi", "FastAPI"}};
        for (const auto &needle : needles) {
            if (requirements.contains(QLatin1String(needle[0])))
                list.add(needle[1]);
        }
    }
    // Rails stands in for Ruby here, so a folder never gives both.
    if (has("Gemfile"))
        list.add(text("Gemfile").contains(QLatin1String("rails")) ? "Rails" : "Ruby");
    if (has("pubspec.yaml"))
        list.add("Flutter");
    if (has("build.gradle") || has("build.gradle.kts") || has("settings.gradle.kts"))
        list.add("Gradle");
    if (has("Dockerfile") || has("docker-compose.yml") || has("compose.yaml"))
        list.add("Docker");
    if (has("supabase"))
        list.add("Supabase");
    if (has("firebase.json"))
        list.add("Firebase");
    if (has("vercel.json"))
        list.add("Vercel");
    // These project files carry names of their own, so only the ending can identify them.
    if (hasEnding({".csproj", ".sln", ".slnx"}))
        list.add(".NET");
    return list.take();
}

// Joins the lists of all searched folders in the order they are visited. A technology found in
// several folders keeps the place of its first find.
QStringList ProjectScanner::technologies(const QString &folder)
{
    QStringList result;
    for (const QString &searched : ProjectFileCandidates::searchFolders(folder)) {
        for (const QString &technology : technologiesInSingleFolder(searched)) {
            if (!result.contains(technology))
                result.append(technology);
        }
    }
    // Followed when it is a link, as a workflow folder shared between repositories is.
    if (QFileInfo::exists(folder + QLatin1String("/.github/workflows")))
        result.append(QStringLiteral("GitHub Actions"));
    // The workflow entry is looked for in the given folder alone. It needs no check for repeats,
    // because no single-folder list contains it.
    return result;
}

} // namespace quorvel
