#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// ARCHITECTURE.md in a project's root: the Mermaid diagrams of how the project works, each
// with the heading above it and the prose between that heading and the diagram. Holds the
// two fixed requests that ask Claude Code to write the diagrams or to bring them up to date.
// Neither holds a single quotation mark, so a caller may put either between single quotes
// as one shell word. The system never writes the file. Any thread; `read` blocks on the
// file system.
class ArchitectureFile {
public:
    ArchitectureFile() = delete;

    static inline const QString fileName = QStringLiteral("ARCHITECTURE.md");
    // The most diagrams one read lists.
    static constexpr int maxDiagrams = 30;
    // The longest source, in user-perceived characters, that the diagram picture draws (the
    // scan itself sets no limit).
    static constexpr int maxSourceLength = 20000;

    // One Mermaid block of the file.
    struct Diagram {
        // The position in the list: 0, 1, 2, …
        int id = 0;
        // The nearest heading above, at most 300 characters; empty without one.
        QString title;
        // The prose lines before the block, joined by single spaces, at most 300 characters.
        QString summary;
        // The lines between the fences as they stand, joined by LF, no final line break.
        QString source;

        friend bool operator==(const Diagram &, const Diagram &) = default;
    };

    // The diagrams of the architecture file in the folder at `folderPath`: its entry named
    // exactly `fileName` or, failing that, the first in code-point order whose name is equal
    // once lower-cased, read by the shared text read rule. None when the folder cannot be
    // listed, no entry matches, or the read gives nothing (a link, a folder, a file over
    // 1,000,000 bytes or with a NUL byte early on). When an entry matches but the read gives
    // nothing, `unreadable` (when given) receives why, as one sentence or the system's own
    // words ("Permission denied"); otherwise it is left empty.
    static std::optional<QList<Diagram>> read(const QString &folderPath, QString *unreadable = nullptr);

    // The Mermaid blocks of the text, in order, at most `maxDiagrams`. Pure, one pass.
    static QList<Diagram> diagrams(const QString &text);

    static const QString &setupPrompt();
    static const QString &updatePrompt();
};

} // namespace quorvel
