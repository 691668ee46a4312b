/*
 * Checks how ProjectScanner::technologies turns marker files into an ordered list of technology
 * names. Whole lists are compared, so a missing, extra or misplaced name fails. The table covers
 * the markers of a single folder, and the later tests cover markers that exist but yield no text,
 * and the way subfolder results are merged behind those of the root.
 */
#include "QuorvelCore/Analysis/ProjectScanner.h"

#include "QuorvelCore/Detection/ToolOutputs.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;

TEST(ProjectTechnologies, MarkerRulesOfOneFolder)
{
    // A file name with a slash puts the file inside a subfolder, which is how folder markers such
    // as App.xcodeproj are made. An empty file still counts as a marker: an empty vercel.json
    // gives "Vercel".
    struct Case {
        std::vector<std::pair<const char *, QByteArray>> files;
        QStringList technologies;
    };
    // Used by two rows, so that the only difference is tsconfig.json: adding it turns "Node.js"
    // into "TypeScript" and leaves the frameworks alone.
    const QByteArray nextApp = R"({"dependencies": {"next": "14.0.0", "react": "18.2.0"}})";
    // The presence of package.json is enough for "Node.js", even when its text is not JSON.
    // Dependencies match by full name, so "@scope/react" does not give "React". The result follows
    // the scanner's own order rather than the manifest's: react-native, react, expo comes out as
    // React Native, Expo, React.
    const Case cases[] = {
        {{{"package.json", nextApp}}, {"Node.js", "Next.js", "React"}},
        {{{"package.json", nextApp}, {"tsconfig.json", "{}"}}, {"TypeScript", "Next.js", "React"}},
        {{{"package.json", R"({"devDependencies": {"typescript": "5"}})"}}, {"TypeScript"}},
        {{{"package.json", R"({"dependencies": {"@scope/react": "1"}})"}}, {"Node.js"}},
        {{{"package.json", R"({"dependencies": {"react-native": "1", "react": "1", "expo": "1"}})"}},
         {"Node.js", "React Native", "Expo", "React"}},
        {{{"package.json", test::tooloutput::npmPackageJson}}, {"Node.js"}},
        {{{"package.json", "not json"}}, {"Node.js"}},
        {{{"Gemfile", "gem \"rails\", \"~> 7.1\"\n"}}, {"Rails"}},
        {{{"Gemfile", "gem \"sinatra\"\n"}}, {"Ruby"}},
        {{{"requirements.txt", "Django==5.0\nflask\n"}}, {"Python", "Django", "Flask"}},
        {{{"pyproject.toml", "[project]\ndependencies = [\"FastAPI\"]\n"}}, {"Python", "FastAPI"}},
        {{{"setup.py", "import django\n"}}, {"Python"}},
        {{{"Package.swift", "platforms: [.iOS(.v17), .macOS(.v14)]\n"}}, {"Swift Package", "iOS", "macOS"}},
        {{{"Cargo.toml", test::tooloutput::cargoToml}, {"go.mod", "module x\n"}}, {"Rust", "Go"}},
        {{{"dockerfile", "FROM x\n"}}, {}},
        {{{"Dockerfile", "FROM x\n"}, {"compose.yaml", ""}}, {"Docker"}},
        {{{"App.xcodeproj/project.pbxproj", ""}, {"Other.xcworkspace/contents", ""}, {"project.yml", ""},
          {"Podfile", ""}}, {"Xcode", "XcodeGen", "CocoaPods"}},
        {{{"pubspec.yaml", ""}, {"settings.gradle.kts", ""}, {"supabase/config.toml", ""},
          {"firebase.json", ""}, {"vercel.json", ""}, {"Api.csproj", ""}},
         {"Flutter", "Gradle", "Supabase", "Firebase", "Vercel", ".NET"}},
    };
    for (const Case &c : cases) {
        // A new folder for each row keeps the markers of one case from adding technologies to the
        // next.
        const test::TempDir dir;
        for (const auto &[name, text] : c.files)
            dir.write(QString::fromLatin1(name), text);
        EXPECT_EQ(ProjectScanner::technologies(dir.path()), c.technologies)
            << c.files.front().first << " " << c.files.front().second.toStdString();
    }
}

TEST(ProjectTechnologies, UnreadableMarkersCountAsEmpty)
{
    const test::TempDir dir;
    // If the link below were followed, this vue dependency would add a framework after "Node.js".
    // The expected list has none, so a linked marker counts as present but its target's content is
    // not used.
    dir.write("elsewhere.json", R"({"dependencies": {"vue": "3"}})");
    ASSERT_EQ(::symlink("elsewhere.json", QFile::encodeName(dir.filePath("package.json")).constData()), 0);
    dir.mkdir("Gemfile"); // a folder: present, but no text
    EXPECT_EQ(ProjectScanner::technologies(dir.path()), (QStringList{"Node.js", "Ruby"}));
}

TEST(ProjectTechnologies, SubfoldersFollowTheRootAndWorkflowsOnlyCountThere)
{
    const test::TempDir dir;
    dir.write("package.json", R"({"dependencies": {"vite": "5"}})");
    dir.write("server/go.mod", "module server\n");
    dir.write("server/package.json", "{}");
    dir.write("server/.github/workflows/ci.yml", "on: push\n");
    for (const char *skipped : {"node_modules", ".venv", "vendor", ".hidden"})
        dir.write(QString::fromLatin1(skipped) + "/Cargo.toml", "");
    // "Node.js" is found in both the root and server but listed once, at its first place. A
    // Cargo.toml in any of the four skipped folders would have added "Rust".
    EXPECT_EQ(ProjectScanner::technologies(dir.path()), (QStringList{"Node.js", "Vite", "Go"}));

    dir.write(".github/workflows/ci.yml", "on: push\n");
    // The workflow sits in the root, yet its entry follows "Go" from the subfolder, so it is added
    // after the folders are merged. The second call sees the new file, so the first result is not
    // reused.
    EXPECT_EQ(ProjectScanner::technologies(dir.path()),
              (QStringList{"Node.js", "Vite", "Go", "GitHub Actions"}));
    EXPECT_EQ(ProjectScanner::technologies(dir.filePath("absent")), QStringList());
}
