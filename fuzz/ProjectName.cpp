// The project name readers: a name from any project file or README is a clean name.
//   input: <file kind> file text
#include "support/FuzzTarget.h"

#include "QuorvelShared/Projects/ProjectName.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    static const QString fileNames[] = {QStringLiteral("project.pbxproj"), QStringLiteral("project.yml"),
                                        QStringLiteral("Info.plist"), QStringLiteral("package.json"),
                                        QStringLiteral("README.md")};
    const QString &fileName = fileNames[input.number(std::size(fileNames))];
    const QString text = input.textRest();
    const std::optional<QString> name = fileName == u"README.md" ? ProjectName::titleFromReadme(text)
                                                                 : ProjectName::nameInFile(fileName, text);
    if (name)
        FUZZ_CHECK(ProjectName::clean(*name) == name);
    return 0;
}
