#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// A named shell command that runs a project (a build script, a development server).
// It is typed into a shell as it stands, so its name and command are always one line
// of plain text of bounded length.
class RunCommand {
public:
    static constexpr qsizetype maxNameLength = 60;    // user-perceived characters
    static constexpr qsizetype maxCommandLength = 500; // user-perceived characters

    // Trims both texts of spaces and tabs (Unicode space separators) at the ends. No
    // run command when the command is empty, longer than 500 characters or not plain
    // text. An empty or not plain name is replaced by the command; a name longer than
    // 60 characters is cut to 59 and "…". The new command has no folder path.
    static std::optional<RunCommand> make(const QString &name, const QString &command,
                                          bool asksFirst = false);

    // True when no code point is a line or paragraph separator, a control, format,
    // surrogate, private-use or unassigned character. The empty text is plain.
    static bool isPlainText(const QString &text);

    const QString &name() const { return m_name; }
    const QString &command() const { return m_command; }
    bool asksFirst() const { return m_asksFirst; }
    // The folder the command runs in; absent means the project's folder.
    const std::optional<QString> &folderPath() const { return m_folderPath; }
    void setFolderPath(const std::optional<QString> &path) { m_folderPath = path; }

    // "<folderPath>|<command>" with a folder path, otherwise the command.
    QString id() const;

    // The same command for a subfolder of the project: named "<folderName>: <name>"
    // (cut to 60 characters), running in `path`. Nothing when the result is refused.
    std::optional<RunCommand> inFolder(const QString &folderName, const QString &path) const;

    friend bool operator==(const RunCommand &, const RunCommand &) = default;

private:
    RunCommand(QString name, QString command, bool asksFirst)
        : m_name(std::move(name)), m_command(std::move(command)), m_asksFirst(asksFirst) {}

    QString m_name;
    QString m_command;
    bool m_asksFirst = false;
    std::optional<QString> m_folderPath;
};

} // namespace quorvel
