// The project version readers: a version from any project file or tag list is a normalized
// version.
//   input: <file kind> file text
#include "support/FuzzTarget.h"

#include "QuorvelShared/Projects/ProjectVersion.h"

using namespace quorvel;

// The start of the input picks a file name and the rest is that file's content, so one target
// covers both readers. Whichever reader gives a version, normalizing it once more must change
// nothing; finding no version is a valid result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    static const QString fileNames[] = {
        QStringLiteral("project.pbxproj"), QStringLiteral("project.yml"),    QStringLiteral("Info.plist"),
        QStringLiteral("package.json"),    QStringLiteral("Cargo.toml"),     QStringLiteral("pyproject.toml"),
        QStringLiteral("pubspec.yaml"),    QStringLiteral("build.gradle"),   QStringLiteral("App.csproj"),
        QStringLiteral("tags"),
    };
    const QString &fileName = fileNames[input.number(std::size(fileNames))];
    const QByteArray bytes = input.rest();
    // "tags" stands in the same list but picks the other reader, which takes the raw bytes; the
    // file readers get them decoded as UTF-8.
    if (fileName == u"tags") {
        if (const std::optional<ProjectVersion> tag = ProjectVersion::latestTag(bytes))
            FUZZ_CHECK(ProjectVersion::normalize(tag->number) == tag->number);
        return 0;
    }
    if (const std::optional<QString> version = ProjectVersion::versionInFile(fileName, QString::fromUtf8(bytes)))
        FUZZ_CHECK(ProjectVersion::normalize(*version) == version);
    return 0;
}
