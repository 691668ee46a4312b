#pragma once

#include "QuorvelShared/Projects/RunCommand.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

class QuorvelFile;

// Run-command discovery: the commands offered for running a project (run) and the further
// scripts found beside them (other), from the Run section of its QUORVEL.md, from script
// files in the project folder and its script folders, and from the manifests (package.json,
// Makefile, Cargo.toml, …) of the project folder and its subfolders. Discovery lists folders
// and reads files under the shared read rule; it never runs or writes anything and never
// fails. Every function is static, keeps no state and may be called from any thread.
//
// The command lines are typed later into the user's login shell, which may be fish: a
// folder name enters a command only as a word that POSIX shells and fish read alike.
class RunCommands {
public:
    RunCommands() = delete;

    struct Found {
        QList<RunCommand> run;
        QList<RunCommand> other;
        friend bool operator==(const Found &, const Found &) = default;
    };

    // Script names of a package.json, split into run and other scripts.
    struct ScriptNames {
        QStringList run;
        QStringList other;
        friend bool operator==(const ScriptNames &, const ScriptNames &) = default;
    };

    static constexpr qsizetype maxRunCommands = 20;
    static constexpr qsizetype maxOtherScripts = 40;

    // ---- Discovery ----

    // Scripts, then the project folder's manifests, then each subfolder's manifests (as
    // "cd <subfolder> && …"). A Run section with commands replaces the discovered run list;
    // other keeps only what the final run list does not already run. At most 20 run
    // commands and 40 other scripts, repeated command texts dropped.
    static Found find(const QString &folder, const QuorvelFile *file);

    // Script files of the project folder (shell scripts only) and of its folders "scripts",
    // "script", "bin" and "tools". Every script enters other; run scripts also enter run.
    static Found scripts(const QString &folder);

    // The command that runs a script file, or nothing: `path` alone when executable (and
    // its extension is empty or has an interpreter), else "<interpreter> <path>". The name
    // must be an ASCII letter, digit or underscore followed by letters, digits, "_", "." or
    // "-"; in the project folder itself only shell scripts count.
    static std::optional<QString> scriptCommand(
        const QString &name, const QString &path, bool isExecutable, bool inProjectFolder);

    // The text as one shell word that POSIX shells and fish read alike: unchanged when made
    // of ASCII letters, digits, "_", ".", "/" and "-", otherwise single-quoted. Nothing for
    // an empty text, one beginning with "-", one that is not plain text, or one holding a
    // single quote or a backslash.
    static std::optional<QString> shellWord(const QString &text);

    // The first command of each command text, at most `limit` of them; commands that then
    // share a name are renamed to their command text.
    static QList<RunCommand> unique(const QList<RunCommand> &commands, qsizetype limit);

    // ---- Manifests ----

    // The commands that the manifests of one folder declare: Package.swift, package.json,
    // a makefile, Cargo.toml, go.mod with main.go, manage.py, a Flutter pubspec.yaml and
    // compose files, in that order. `root` is the project folder (whose lock files can
    // decide the package manager of a subfolder).
    static Found manifestCommands(const QString &folder, const QString &root);

    // The executable products and targets of a Package.swift, in order, without repeats.
    static QStringList packageExecutables(const QString &text);
    // The package manager for a package.json's scripts: its "packageManager" member, else
    // the lock files of the folder, then of the root, else "npm".
    static QString packageManager(const QString &manifest, const QString &folder, const QString &root);
    static ScriptNames packageScripts(const QString &manifest);
    // The run targets ("run", "dev", "start", "serve") a makefile defines, in that order.
    static QStringList makeTargets(const QString &text);

    // ---- Words ----

    // An ASCII letter, digit or underscore, then ASCII letters, digits and the characters
    // of `more` (the names that scripts and package scripts may have).
    static bool isSimpleName(const QString &name, QLatin1StringView more);

    // The lower-case words of a name without its last extension ("Deploy-Prod.sh" gives
    // deploy and prod).
    static QSet<QString> words(const QString &name);
    // True when a command of this name asks before it runs (release, deploy, publish, …).
    static bool asksFirst(const QString &name);

    static const QSet<QString> &askWords();
    static const QSet<QString> &runWords();
    static const QSet<QString> &otherWords();
    // Lower-case extension to the program that runs such a file.
    static const QHash<QString, QString> &interpreters();
};

} // namespace quorvel
