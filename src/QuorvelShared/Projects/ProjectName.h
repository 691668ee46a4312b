#pragma once

#include <QString>

#include <optional>

namespace quorvel {

class QuorvelFile;

// Rules that find and check a project's display name in its own files. Pure; safe on any thread.
class ProjectName {
public:
    ProjectName() = delete;

    // The usable name, or absent: trimmed of spaces and tabs, 1 to 60 characters, no "$(" and
    // no control or format character.
    static std::optional<QString> clean(const QString &text);

    // The name that one project file declares (project.pbxproj, project.yml, Info.plist,
    // package.json); `fileName` is the file's last path component, compared exactly.
    static std::optional<QString> nameInFile(const QString &fileName, const QString &text);

    // The name in a README's first level-1 heading outside fenced code, or absent.
    static std::optional<QString> titleFromReadme(const QString &readme);

    // The preferred name: the front-matter name of the parsed QUORVEL.md (`file`, may be null),
    // else the name the project files declare, else the README's title.
    static std::optional<QString> best(const QuorvelFile *file,
                                       const std::optional<QString> &projectFiles,
                                       const std::optional<QString> &readme);
};

} // namespace quorvel
