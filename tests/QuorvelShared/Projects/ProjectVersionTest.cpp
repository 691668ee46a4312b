/*
 * Covers how a project's version is found: cleaning one version text, picking a tag from git's
 * listing, reading a project file, and choosing between these sources. Found versions pass through
 * tables of inputs, and a result also carries its source, so equal numbers from different sources
 * do not compare equal. The last test feeds the tag parser with the output of a real repository,
 * to check that the hand-written listings match what git prints.
 */
#include "QuorvelShared/Projects/ProjectVersion.h"

#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "support/TempGitRepository.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using quorvel::ProjectVersion;
using quorvel::QuorvelFile;

TEST(ProjectVersion, Normalize)
{
    // One leading "v" or "V" is dropped, so "vv1" fails. The limit of 40 characters applies after
    // that: "v1" with 39 zeros is 41 long and passes, while "1" with 40 zeros is also 41 long and
    // fails. The full-width digit and the accented letter are refused, not converted.
    const struct {
        QString text;
        std::optional<QString> version;
    } cases[] = {
        {u" v2.0.1 "_qs, u"2.0.1"_qs},
        {u"V10"_qs, u"10"_qs},
        {u"v"_qs, std::nullopt},
        {u"version"_qs, std::nullopt},
        {u"vv1"_qs, std::nullopt},
        {u"1.0 beta"_qs, std::nullopt},
        {u"1.0.0-rc.1+build_5"_qs, u"1.0.0-rc.1+build_5"_qs},
        {u"２.0"_qs, std::nullopt},
        {u"1.0é"_qs, std::nullopt},
        {u"1"_qs + QString(39, u'0'), u"1"_qs + QString(39, u'0')},
        {u"v1"_qs + QString(39, u'0'), u"1"_qs + QString(39, u'0')},
        {u"1"_qs + QString(40, u'0'), std::nullopt},
        {u"$(VERSION)"_qs, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectVersion::normalize(c.text), c.version) << c.text.toStdString();
}

TEST(ProjectVersion, LatestTag)
{
    using GitTag = ProjectVersion::GitTag;
    // The same moment as 1'700'000'000 seconds, written out as a calendar date.
    const QDateTime date = QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), QTimeZone::utc());
    // A line holds a tag name, the byte 0x1f and a time in seconds. Literals are split after \x1f
    // because digits that follow would be read as part of the escape. Lines without a usable
    // version, such as "nightly", are passed over. A bad time costs only the date, not the tag:
    // "0x10" and "1e300" leave it empty, while "1.5" gives 1500 milliseconds.
    const struct {
        QByteArray output;
        std::optional<ProjectVersion> version;
    } cases[] = {
        {"v2.0.0\x1f" "1700000000\nv1.9.0\x1f" "1690000000\n",
         ProjectVersion{u"2.0.0"_qs, GitTag{u"v2.0.0"_qs, date}}},
        {"nightly\x1f" "1\nv1.0\x1f" "2", ProjectVersion{u"1.0"_qs, GitTag{u"v1.0"_qs, QDateTime::fromSecsSinceEpoch(2, QTimeZone::utc())}}},
        {"v3.0", ProjectVersion{u"3.0"_qs, GitTag{u"v3.0"_qs, std::nullopt}}},
        {"\n\nv3.0\x1f\n", ProjectVersion{u"3.0"_qs, GitTag{u"v3.0"_qs, std::nullopt}}},
        {"v3.0\x1fnan", ProjectVersion{u"3.0"_qs, GitTag{u"v3.0"_qs, std::nullopt}}},
        {"v3.0\x1f" "0x10", ProjectVersion{u"3.0"_qs, GitTag{u"v3.0"_qs, std::nullopt}}},
        {"v3.0\x1f" "1e300", ProjectVersion{u"3.0"_qs, GitTag{u"v3.0"_qs, std::nullopt}}},
        {"v3.0\x1f" "1.5", ProjectVersion{u"3.0"_qs, GitTag{u"v3.0"_qs, QDateTime::fromMSecsSinceEpoch(1500, QTimeZone::utc())}}},
        {"\x1f" "5\nrelease-3\x1f" "5", std::nullopt},
        {"", std::nullopt},
        {"1.0\xff\x1f" "5", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectVersion::latestTag(c.output), c.version) << c.output.toStdString();
}

TEST(ProjectVersion, VersionInFile)
{
    // Each file type has its own key and rules. In project.pbxproj a placeholder is passed over
    // for the next match, but in Cargo.toml the unusable "abc" ends the search although "1.0"
    // follows. Only certain TOML sections count, so [workspace] and [tool.black] give nothing. In
    // pubspec.yaml the key must not be indented, and the build part is cut, turning 1.2.0+7 into
    // 1.2.0.
    const struct {
        QString fileName;
        QString text;
        std::optional<QString> version;
    } cases[] = {
        {u"project.pbxproj"_qs, u"MARKETING_VERSION = $(VERSION);\nMARKETING_VERSION = 1.2;"_qs, u"1.2"_qs},
        {u"project.pbxproj"_qs, u"MARKETING_VERSION = \"2.0\";"_qs, u"2.0"_qs},
        {u"project.yml"_qs, u"    MARKETING_VERSION: \"3.1.4\"\n"_qs, u"3.1.4"_qs},
        {u"Info.plist"_qs, u"<key>CFBundleShortVersionString</key>\n<string>4.0</string>"_qs, u"4.0"_qs},
        {u"package.json"_qs, u"{\n  \"version\": \"v5.0.0\"\n}"_qs, u"5.0.0"_qs},
        {u"pubspec.yaml"_qs, u"name: app\r\nversion: 1.2.0+7\r\n"_qs, u"1.2.0"_qs},
        {u"pubspec.yaml"_qs, u"  version: 1.2.0"_qs, std::nullopt},
        {u"build.gradle"_qs, u"versionName \"6.1\""_qs, u"6.1"_qs},
        {u"build.gradle.kts"_qs, u"versionName = \"6.2\""_qs, u"6.2"_qs},
        {u"App.csproj"_qs, u"<PropertyGroup><Version>7.0.1</Version></PropertyGroup>"_qs, u"7.0.1"_qs},
        {u"Cargo.toml"_qs, u"[package]\nname = \"x\"\nversion = \"0.3.1\"\n"_qs, u"0.3.1"_qs},
        {u"Cargo.toml"_qs, u"[package]\nversion = \"abc\"\nversion = \"1.0\"\n[other]\nversion = \"2.0\""_qs, std::nullopt},
        {u"Cargo.toml"_qs, u"[workspace]\nversion = \"1.0\"\n[package]\nversion.workspace = true"_qs, std::nullopt},
        {u"Cargo.toml"_qs, u"[package]\nversion = \"1.0\" # comment"_qs, std::nullopt},
        {u"Cargo.toml"_qs, u"[[bin]]\nversion = \"1.0\"\n[ package ]\r\n  version='2.5'"_qs, u"2.5"_qs},
        {u"pyproject.toml"_qs, u"[tool.poetry]\nversion = \"0.9\""_qs, u"0.9"_qs},
        {u"pyproject.toml"_qs, u"[project]\nname = \"p\"\nversion = \"1.4.2\""_qs, u"1.4.2"_qs},
        {u"pyproject.toml"_qs, u"[tool.black]\nversion = \"1.0\""_qs, std::nullopt},
        {u"Makefile"_qs, u"version = \"1.0\""_qs, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProjectVersion::versionInFile(c.fileName, c.text), c.version)
            << c.fileName.toStdString() << ": " << c.text.toStdString();
}

TEST(ProjectVersion, BestPrefersStatusFileThenTagThenProjectFile)
{
    // The three sources hold different numbers, so the result shows which one was chosen.
    QuorvelFile versioned;
    versioned.version = u"3.0"_qs;
    const ProjectVersion tag{u"2.0"_qs, ProjectVersion::GitTag{u"v2.0"_qs, std::nullopt}};
    const ProjectVersion file{u"1.0"_qs, ProjectVersion::ProjectFile{u"package.json"_qs}};
    EXPECT_EQ(ProjectVersion::best(&versioned, tag, file),
              (ProjectVersion{u"3.0"_qs, ProjectVersion::StatusFile{}}));
    // A status file without a version does not block the others; the tag is used as if no file had
    // been given.
    const QuorvelFile plain;
    EXPECT_EQ(ProjectVersion::best(&plain, tag, file), tag);
    EXPECT_EQ(ProjectVersion::best(nullptr, std::nullopt, file), file);
    EXPECT_EQ(ProjectVersion::best(nullptr, std::nullopt, std::nullopt), std::nullopt);
}

// The tag listing as git prints it: lightweight and annotated tags, sorted by version.
TEST(ProjectVersion, LatestTagFromRealGitListing)
{
    quorvel::test::TempGitRepository repository;
    repository.write(u"a.txt"_qs, "a");
    // Fixed commit times make the dates in the listing predictable. A lightweight tag has no date
    // of its own, so git reports that of its commit.
    repository.commitAll(u"first"_qs, 1'700'000'000);
    repository.git({u"tag"_qs, u"v1.9.0"_qs});
    repository.git({u"tag"_qs, u"nightly"_qs});
    repository.write(u"a.txt"_qs, "b");
    repository.commitAll(u"second"_qs, 1'700'000'600);
    // An annotated tag stores its own date. The expectations below need it to equal the time of
    // the second commit.
    repository.git({u"tag"_qs, u"-a"_qs, u"v2.0.0"_qs, u"-m"_qs, u"Release"_qs});
    // Like "nightly", this tag has no version in its name, so the parser has to ignore it wherever
    // the sorting puts it.
    repository.git({u"tag"_qs, u"release-3"_qs});

    // In the format, %1f prints the separator byte the parser splits on, and creatordate:unix
    // gives seconds for both kinds of tag. The minus sign in the sort key puts the highest version
    // first, which matters because the first usable line decides.
    const QByteArray listing = repository.git(
        {u"for-each-ref"_qs, u"--sort=-v:refname"_qs, u"--count=50"_qs,
         u"--format=%(refname:short)%1f%(creatordate:unix)"_qs, u"refs/tags"_qs});
    // Checking git's raw output first tells a change in the listing apart from a mistake in the
    // parser.
    ASSERT_TRUE(listing.contains("v2.0.0\x1f" "1700000600\n")) << listing.toStdString();
    EXPECT_EQ(ProjectVersion::latestTag(listing),
              (ProjectVersion{u"2.0.0"_qs, ProjectVersion::GitTag{u"v2.0.0"_qs,
                                                                  QDateTime::fromSecsSinceEpoch(1'700'000'600, QTimeZone::utc())}}));
}
