// The readers of the manifests that declare run commands (package.json scripts and package
// manager, makefile targets, Package.swift products, and through a real folder Cargo.toml,
// go.mod, manage.py, pubspec.yaml and compose files). Any manifest text gives commands made
// only of names, so that typing one into a shell runs exactly that tool: ASCII letters,
// digits, blanks and "_", ":", ".", "-". The pure readers keep to their promises: script
// names come from the manifest, run and other scripts never overlap, and a makefile reads
// alike with CRLF line ends.
//   input: <mode> <file pick> manifest text
//   mode 0 package.json, 1 makefile, 2 Package.swift, 3 written into a folder as the picked
//   manifest and read by manifestCommands.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Analysis/RunCommands.h"
#include "QuorvelShared/Foundation/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

using namespace quorvel;

namespace {

bool isCommandCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' '
           || u == u'_' || u == u':' || u == u'.' || u == u'-';
}

bool hasRepeats(const QStringList &texts)
{
    return QSet<QString>(texts.begin(), texts.end()).size() != texts.size();
}

void checkPackageJson(const QString &manifest)
{
    const RunCommands::ScriptNames names = RunCommands::packageScripts(manifest);
    QSet<QString> keys;
    if (const auto object = parseJsonObject(manifest.toUtf8())) {
        const QJsonObject scripts = object->value(QLatin1String("scripts")).toObject();
        const QStringList list = scripts.keys();
        keys = QSet<QString>(list.begin(), list.end());
    }
    for (const QStringList *list : {&names.run, &names.other}) {
        FUZZ_CHECK(!hasRepeats(*list));
        for (const QString &name : *list) {
            FUZZ_CHECK(keys.contains(name));
            FUZZ_CHECK(RunCommands::isSimpleName(name, QLatin1StringView(":_.-")));
        }
    }
    for (const QString &name : names.run)
        FUZZ_CHECK(!names.other.contains(name));
    const QString manager = RunCommands::packageManager(manifest, QStringLiteral("/nonexistent/a"),
                                                        QStringLiteral("/nonexistent/b"));
    FUZZ_CHECK(manager == u"npm" || manager == u"pnpm" || manager == u"yarn" || manager == u"bun");
}

void checkMakefile(const QString &text)
{
    const QStringList targets = RunCommands::makeTargets(text);
    FUZZ_CHECK(!hasRepeats(targets));
    for (const QString &target : targets)
        FUZZ_CHECK(target == u"run" || target == u"dev" || target == u"start" || target == u"serve");
    if (!text.contains(u'\r')) {
        QString crlf = text;
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        FUZZ_CHECK(RunCommands::makeTargets(crlf) == targets);
    }
}

void checkPackageSwift(const QString &text)
{
    const QStringList names = RunCommands::packageExecutables(text);
    FUZZ_CHECK(!hasRepeats(names));
    for (const QString &name : names) {
        FUZZ_CHECK(!name.isEmpty() && text.contains(name));
        FUZZ_CHECK(std::all_of(name.begin(), name.end(), [](QChar c) { return isCommandCharacter(c) && c != u' ' && c != u':'; }));
    }
}

void checkFolder(uint8_t pick, const QByteArray &bytes)
{
    static const QTemporaryDir folder;
    static const char *const manifests[] = {"Package.swift", "package.json", "Makefile",     "makefile",
                                            "GNUmakefile",   "Cargo.toml",   "go.mod",       "main.go",
                                            "manage.py",     "pubspec.yaml", "compose.yaml", "docker-compose.yml"};
    constexpr unsigned count = sizeof manifests / sizeof *manifests;
    // One manifest, or with the high bit go.mod beside main.go.
    QStringList written{QString::fromLatin1(manifests[pick % count])};
    if (pick & 0x80)
        written.append(QStringLiteral("main.go"));
    for (const QString &name : written) {
        QFile file(folder.filePath(name));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    const RunCommands::Found found = RunCommands::manifestCommands(folder.path(), folder.path());
    for (const QString &name : written)
        QFile::remove(folder.filePath(name));

    QStringList commands;
    for (const QList<RunCommand> *list : {&found.run, &found.other}) {
        for (const RunCommand &command : *list) {
            FUZZ_CHECK(!command.command().isEmpty());
            FUZZ_CHECK(std::all_of(command.command().begin(), command.command().end(), isCommandCharacter));
            commands.append(command.command());
        }
    }
    FUZZ_CHECK(!hasRepeats(commands));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const unsigned mode = input.byte() & 3;
    const uint8_t pick = input.byte();
    const QByteArray bytes = input.rest();
    const QString text = QString::fromUtf8(bytes);
    switch (mode) {
    case 0:
        checkPackageJson(text);
        break;
    case 1:
        checkMakefile(text);
        break;
    case 2:
        checkPackageSwift(text);
        break;
    default:
        checkFolder(pick, bytes);
        break;
    }
    return 0;
}
