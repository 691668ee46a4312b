// Run commands declared by the manifests of one folder.

#include "QuorvelCore/Analysis/RunCommands.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>

namespace quorvel {

namespace {

// The name found in a manifest becomes the first word of a command, so only these four are
// accepted.
constexpr std::array<QLatin1StringView, 4> packageManagers {
    QLatin1StringView("npm"), QLatin1StringView("pnpm"), QLatin1StringView("yarn"), QLatin1StringView("bun")};

// Whether an item of that name exists (a dangling link counts).
bool itemExists(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The package manager whose lock file the folder holds, in the order they are tried.
std::optional<QString> managerOfLockFiles(const QString &folder)
{
    // The order decides when a folder holds several lock files: package-lock.json beside yarn.lock
    // gives npm.
    static constexpr const char *lockFiles[][2] = {
        {"package-lock.json", "npm"},
        {"pnpm-lock.yaml", "pnpm"},
        {"yarn.lock", "yarn"},
        {"bun.lock", "bun"},
        {"bun.lockb", "bun"},
    };
    for (const auto &lockFile : lockFiles) {
        if (itemExists(folder + u'/' + QString::fromLatin1(lockFile[0])))
            return QString::fromLatin1(lockFile[1]);
    }
    return std::nullopt;
}

} // namespace

// Finds the names by pattern, without evaluating the manifest. A name counts only when it is the
// first argument and a literal made of the listed characters, so it can follow "swift run" without
// quoting.
QStringList RunCommands::packageExecutables(const QString &text)
{
    thread_local const QRegularExpression pattern(
        QStringLiteral(R"re(\.executable(?:Target)?\(\s*name:\s*"([A-Za-z0-9_.\-]+)")re"),
        QRegularExpression::UseUnicodePropertiesOption);
    QStringList names;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text)) {
        const QString name = match.captured(1);
        // A product and its target often share a name: `.executable(name: "tool"` and
        // `.executableTarget(name: "tool"` give one "tool".
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString RunCommands::packageManager(const QString &manifest, const QString &folder, const QString &root)
{
    if (const auto object = parseJsonObject(manifest.toUtf8())) {
        const QJsonValue declared = object->value(QLatin1String("packageManager"));
        if (declared.isString()) {
            const QStringList pieces = declared.toString().split(u'@', Qt::SkipEmptyParts);
            if (!pieces.isEmpty()
                && std::find(packageManagers.begin(), packageManagers.end(), pieces.first()) != packageManagers.end())
                return pieces.first();
        }
    }
    // The folder's own lock file wins over the root's. An unknown declared manager also ends up
    // here instead of giving an empty result.
    if (auto manager = managerOfLockFiles(folder))
        return *manager;
    if (auto manager = managerOfLockFiles(root))
        return *manager;
    return QStringLiteral("npm");
}

// For the scripts dev, dev:web, build, prebuild, postinstall and test, run becomes dev and
// dev:web, and other becomes build and test. A manifest that does not parse, or has no scripts
// object, gives two empty lists.
RunCommands::ScriptNames RunCommands::packageScripts(const QString &manifest)
{
    const auto object = parseJsonObject(manifest.toUtf8());
    if (!object)
        return {};
    const QJsonValue scripts = object->value(QLatin1String("scripts"));
    if (!scripts.isObject())
        return {};
    QStringList names = scripts.toObject().keys();
    // The names go into a command unquoted, so any name with other characters is dropped. The
    // colon is allowed for names such as "dev:web".
    names.removeIf([](const QString &name) { return !isSimpleName(name, QLatin1StringView(":_.-")); });
    // Script names are ASCII, so code-point order needs no normalisation.
    std::sort(names.begin(), names.end(), codePointLess);
    const QSet<QString> nameSet(names.begin(), names.end());

    ScriptNames result;
    // The order of this list, not the alphabet, ranks the run scripts, which matters once find
    // cuts the list.
    for (const char *preferred : {"dev", "start", "serve", "preview", "ios", "android", "web"}) {
        if (nameSet.contains(QLatin1String(preferred)))
            result.run.append(QString::fromLatin1(preferred));
    }
    // The variants follow in sorted order. They cannot repeat a name from above, as none of those
    // has a colon.
    for (const QString &name : std::as_const(names)) {
        if (name.startsWith(QLatin1String("dev:")) || name.startsWith(QLatin1String("start:"))
            || name.startsWith(QLatin1String("serve:")))
            result.run.append(name);
    }

    static const QSet<QString> lifecycle = [] {
        QSet<QString> set;
        for (const char *name :
            {"install", "preinstall", "postinstall", "prepare", "prepublish", "prepublishOnly", "prepack", "postpack"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    // A name is a hook only when the script it belongs to exists: "prebuild" is hidden beside
    // "build", while "prettier" stays because there is no "ttier".
    const auto isHook = [&](const QString &name) {
        for (QLatin1StringView prefix : {QLatin1StringView("pre"), QLatin1StringView("post")}) {
            if (name.startsWith(prefix) && nameSet.contains(name.sliced(prefix.size())))
                return true;
        }
        return false;
    };
    for (const QString &name : std::as_const(names)) {
        // Leaving out what run already holds keeps the two lists apart, so a package script is
        // never in both.
        if (!result.run.contains(name) && !lifecycle.contains(name) && !isHook(name))
            result.other.append(name);
    }
    return result;
}

// A target must stand at the very start of a line, which rules out the indented lines of a recipe.
QStringList RunCommands::makeTargets(const QString &text)
{
    QStringList lines = splitAtLineBreaks(normalizedLineEndings(text));
    lines.removeIf([](const QString &line) { return line.isEmpty(); });
    const auto defines = [&](QLatin1StringView target) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            if (!line.startsWith(target))
                return false;
            // After the name only blanks may come before the colon: "run: build" and "run :"
            // count, "runner:" does not. A "=" right after the colon makes the line a variable
            // assignment, so "run := x" is turned away.
            qsizetype i = target.size();
            while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            return i < line.size() && line[i] == u':' && !(i + 1 < line.size() && line[i + 1] == u'=');
        });
    };
    QStringList targets;
    for (QLatin1StringView target :
        {QLatin1StringView("run"), QLatin1StringView("dev"), QLatin1StringView("start"), QLatin1StringView("serve")}) {
        if (defines(target))
            targets.append(target);
    }
    return targets;
}

RunCommands::Found RunCommands::manifestCommands(const QString &folder, const QString &root)
{
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // Names are compared exactly as listed, so "makefile" does not match "Makefile" even on a file
    // system that ignores case.
    const QSet<QString> names(entries.begin(), entries.end());
    const auto has = [&](const char *name) { return names.contains(QLatin1String(name)); };
    const auto text = [&](const char *name) -> std::optional<QString> {
        if (!has(name))
            return std::nullopt;
        return ProjectScanner::readText(folder + u'/' + QString::fromLatin1(name));
    };
    // Manifest commands have the same text as name and as command.
    const auto add = [](QList<RunCommand> &into, const QString &command, bool asks) {
        // A command that make refuses is left out without affecting the others.
        if (auto made = RunCommand::make(command, command, asks))
            into.append(std::move(*made));
    };

    Found found;
    if (const auto manifest = text("Package.swift")) {
        for (const QString &name : packageExecutables(*manifest))
            add(found.run, QLatin1String("swift run ") + name, false);
    }
    if (const auto manifest = text("package.json")) {
        // The manager is settled once, so all scripts of this manifest start with the same words,
        // such as "pnpm run ".
        const QString run = packageManager(*manifest, folder, root) + QLatin1String(" run ");
        const ScriptNames scripts = packageScripts(*manifest);
        for (const QString &script : scripts.run)
            add(found.run, run + script, false);
        // Here the script's name decides about asking: "deploy:prod" contains the word deploy and
        // asks first.
        for (const QString &script : scripts.other)
            add(found.other, run + script, asksFirst(script));
    }
    // Stops at the first makefile that can be read, even if it defines none of the targets. One
    // that is missing or unreadable lets the next name have its turn.
    for (const char *makefile : {"Makefile", "makefile", "GNUmakefile"}) {
        if (const auto manifest = text(makefile)) {
            for (const QString &target : makeTargets(*manifest))
                add(found.run, QLatin1String("make ") + target, false);
            break;
        }
    }
    // A manifest with only a "[workspace]" section describes no package of its own, so it gives no
    // command.
    if (const auto manifest = text("Cargo.toml"); manifest && manifest->contains(QLatin1String("[package]")))
        add(found.run, QStringLiteral("cargo run"), false);
    // Both names are needed, because a module without a main.go may be a library with nothing to
    // run.
    if (has("go.mod") && has("main.go"))
        add(found.run, QStringLiteral("go run ."), false);
    if (has("manage.py"))
        add(found.run, QStringLiteral("python3 manage.py runserver"), false);
    // The "flutter:" text separates a Flutter app from a plain Dart package, which also has a
    // pubspec.yaml.
    if (const auto manifest = text("pubspec.yaml"); manifest && manifest->contains(QLatin1String("flutter:")))
        add(found.run, QStringLiteral("flutter run"), false);
    // The command names no file, so one entry is enough however many of these files exist.
    if (has("compose.yaml") || has("compose.yml") || has("docker-compose.yaml") || has("docker-compose.yml"))
        add(found.run, QStringLiteral("docker compose up"), false);
    return found;
}

} // namespace quorvel
