/*
 * Checks that a project's name and version are found in the files that npm, cargo, Xcode and
 * others keep in a folder. The first three tests run a real tool in a temporary folder, and a
 * fourth repeats them with stored copies of such output; both ways go through the same expect
 * functions, so they must agree. The last two tests write small files by hand to fix the order of
 * the search and what makes it pass over a file. Name and version are searched separately and may
 * come from different files.
 */
#include "QuorvelCore/Detection/ProjectNameSearch.h"
#include "QuorvelCore/Detection/ProjectVersionSearch.h"

#include "QuorvelCore/Detection/ToolOutputs.h"
#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using quorvel::ProjectNameSearch;
using quorvel::ProjectVersion;
using quorvel::ProjectVersionSearch;
using quorvel::test::TempDir;
namespace tooloutput = quorvel::test::tooloutput;

namespace {

// The path is relative to the folder searched, as in "web/package.json", so the expected value
// does not depend on where the temporary folder lies.
ProjectVersion fromFile(const QString &number, const QString &path)
{
    return ProjectVersion{number, ProjectVersion::ProjectFile{path}};
}

// The path of a tool of scripts/packages.txt; a missing one fails the test.
QString tool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    // The second search looks in cargo's own folder, which may be absent from the PATH of a test
    // run.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QDir::homePath() + u"/.cargo/bin"_qs});
    // This can't be an ASSERT, which returns without a value and so needs a void function. The
    // empty path is returned instead, and callers have to stop on it themselves.
    EXPECT_FALSE(path.isEmpty()) << name.toStdString() << " is missing; scripts/setup installs it";
    return path;
}

// Runs a tool in a folder with a private home; fails the test when it does not succeed.
void run(const QString &program, const QStringList &arguments, const QString &folder, const TempDir &home)
{
    QProcess process;
    // The system's environment is the base, so the tool still finds PATH. The two npm settings
    // then point into the private home, which keeps a user's own npmrc from changing what npm
    // writes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"npm_config_cache"_qs, home.filePath(u"npm-cache"_qs));
    environment.insert(u"npm_config_userconfig"_qs, home.filePath(u"npmrc"_qs));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // It is also false when the program could not start. The limit is 60,000 ms, one minute. A
    // failed ASSERT leaves only this function, so the calling test goes on and its own checks fail
    // as well.
    ASSERT_TRUE(process.waitForFinished(60'000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void expectWebProject(const TempDir &root)
{
    // The name comes from productName, not from "name", which is "web" here.
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(root.path()), u"Web Console"_qs);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(root.path()), fromFile(u"2.4.1"_qs, u"web/package.json"_qs));
}

void expectEngineProject(const TempDir &root)
{
    // The Cargo.toml does hold a name, "engine", but it is not taken as the project's name; just
    // the version is read from it.
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(root.path()), std::nullopt);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(root.path()), fromFile(u"0.1.0"_qs, u"engine/Cargo.toml"_qs));
}

void expectPlistProject(const TempDir &root)
{
    // In the plist the name is written "Tom &amp; Jerry", so this also checks that the XML entity
    // is decoded.
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(root.path()), u"Tom & Jerry"_qs);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(root.path()), fromFile(u"1.5"_qs, u"Info.plist"_qs));
}

} // namespace

TEST(ProjectDetection, PackageJsonWrittenByNpm)
{
    const QString npm = tool(u"npm"_qs);
    ASSERT_FALSE(npm.isEmpty());
    TempDir root;
    // The home is a folder of its own so that npm's cache does not land in the folder that is
    // searched.
    TempDir home;
    const QString web = root.mkdir(u"web"_qs);
    run(npm, {u"init"_qs, u"-y"_qs}, web, home);
    // This changes the file that init wrote and so has to come second. Arguments reach npm without
    // a shell, which is why the space in "Web Console" needs no quotes.
    run(npm, {u"pkg"_qs, u"set"_qs, u"productName=Web Console"_qs, u"version=2.4.1"_qs}, web, home);
    expectWebProject(root);
}

TEST(ProjectDetection, CargoTomlWrittenByCargo)
{
    const QString cargo = tool(u"cargo"_qs);
    ASSERT_FALSE(cargo.isEmpty());
    TempDir root;
    TempDir home;
    // cargo creates the engine folder itself, so root is the working directory. "--vcs none" keeps
    // it from setting up a repository there.
    run(cargo, {u"new"_qs, u"--vcs"_qs, u"none"_qs, u"engine"_qs}, root.path(), home);
    expectEngineProject(root);
}

TEST(ProjectDetection, InfoPlistWrittenByPlistlib)
{
    const QString python = tool(u"python3"_qs);
    ASSERT_FALSE(python.isEmpty());
    TempDir root;
    TempDir home;
    // The script opens Info.plist by its bare name, so it lands in the working directory, which is
    // the folder searched.
    run(python,
        {u"-c"_qs, u"import plistlib; open('Info.plist', 'wb').write(plistlib.dumps("
                   "{'CFBundleName': 'Tom & Jerry', 'CFBundleShortVersionString': '1.5'}))"_qs},
        root.path(), home);
    expectPlistProject(root);
}

TEST(ProjectDetection, CopiesOfToolOutput)
{
    TempDir web;
    web.write(u"web/package.json"_qs, tooloutput::npmPackageJson);
    expectWebProject(web);
    TempDir engine;
    engine.write(u"engine/Cargo.toml"_qs, tooloutput::cargoToml);
    // A source file beside the manifest, as cargo new leaves one; it must not disturb the search.
    engine.write(u"engine/src/main.rs"_qs, "fn main() {}\n");
    expectEngineProject(engine);
    TempDir plist;
    plist.write(u"Info.plist"_qs, tooloutput::plistlibInfoPlist);
    expectPlistProject(plist);
}

TEST(ProjectDetection, SearchOrder)
{
    const QByteArray pbxproj = "INFOPLIST_KEY_CFBundleDisplayName = \"Xcode Name\";\nMARKETING_VERSION = 3.0;\n";

    // Within a folder the Xcode project comes first.
    TempDir both;
    both.write(u"package.json"_qs, R"({"productName": "Pkg", "version": "1.0.0"})");
    both.write(u"App.xcodeproj/project.pbxproj"_qs, pbxproj);
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(both.path()), u"Xcode Name"_qs);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(both.path()),
              fromFile(u"3.0"_qs, u"App.xcodeproj/project.pbxproj"_qs));

    // The folder itself comes before its subfolders.
    TempDir rootFirst;
    rootFirst.write(u"package.json"_qs, R"({"productName": "Root", "version": "1.0.0"})");
    rootFirst.write(u"ios/App.xcodeproj/project.pbxproj"_qs, pbxproj);
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(rootFirst.path()), u"Root"_qs);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(rootFirst.path()), fromFile(u"1.0.0"_qs, u"package.json"_qs));

    // Subfolders in name order; skipped and hidden folders are not searched; .csproj files by name.
    TempDir nested;
    // Folder a comes first, but its .csproj files give no name, so the name search goes on to b
    // while the version stays with a. There Y.csproj wins with 1.1 although Z.csproj was written
    // first. The values 9.0.0 and 8.0.0 would show up if a skipped folder were read.
    nested.write(u"node_modules/package.json"_qs, R"({"productName": "Dep", "version": "9.0.0"})");
    nested.write(u".hidden/package.json"_qs, R"({"productName": "Hidden", "version": "8.0.0"})");
    nested.write(u"b/package.json"_qs, R"({"productName": "B", "version": "2.0.0"})");
    nested.write(u"a/Z.csproj"_qs, "<Version>1.2</Version>");
    nested.write(u"a/Y.csproj"_qs, "<Version>1.1</Version>");
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(nested.path()), u"B"_qs);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(nested.path()), fromFile(u"1.1"_qs, u"a/Y.csproj"_qs));

    // An empty or missing folder gives nothing.
    TempDir empty;
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(empty.path()), std::nullopt);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(empty.filePath(u"missing"_qs)), std::nullopt);
}

// Files that may not be read, or whose values are unusable, pass the search on to the next one.
TEST(ProjectDetection, SkipsUnusableFiles)
{
    TempDir root;
    // Neither value can be used: 61 characters are too long for a name, and $(V) is a reference to
    // a build variable, not a number.
    root.write(u"App.xcodeproj/project.pbxproj"_qs,
               "INFOPLIST_KEY_CFBundleDisplayName = \"" + QByteArray(61, 'x') + "\";\nMARKETING_VERSION = $(V);\n");
    static constexpr char withNul[] = "CFBundleDisplayName: Binary\nMARKETING_VERSION: 7.0\n\0";
    // The size is given because the text would otherwise be cut at its first NUL, which is the
    // very byte under test. The "- 1" removes the terminator the compiler adds and keeps the
    // written \0.
    root.write(u"project.yml"_qs, QByteArray(withNul, sizeof withNul - 1));
    root.write(u"elsewhere.json"_qs, R"({"productName": "Linked", "version": "6.0.0"})");
    // Asserted because without the link there would be no package.json here, and the test would
    // pass without checking that links are passed over. The target's own name, elsewhere.json, is
    // not one the search looks for.
    ASSERT_TRUE(QFile::link(root.filePath(u"elsewhere.json"_qs), root.filePath(u"package.json"_qs)));
    root.write(u"Cargo.toml"_qs, "[package]\nversion = \"0.5.0\"\n");
    root.write(u"sub/package.json"_qs, R"({"productName": "Sub Name"})");
    // No file in the root gives a usable name, so the subfolder supplies it, while the version is
    // already found in the root's Cargo.toml.
    EXPECT_EQ(ProjectNameSearch::inProjectFiles(root.path()), u"Sub Name"_qs);
    EXPECT_EQ(ProjectVersionSearch::inProjectFiles(root.path()), fromFile(u"0.5.0"_qs, u"Cargo.toml"_qs));
}
