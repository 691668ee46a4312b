#pragma once

#include <QString>

namespace quorvel {

// ARCHITECTURE.md in a project's root: the Mermaid diagrams of how the project works.
// Holds the two fixed requests that ask Claude Code to write the diagrams or to bring
// them up to date. Neither holds a single quotation mark, so a caller may put either
// between single quotes as one shell word. Any thread.
class ArchitectureFile {
public:
    ArchitectureFile() = delete;

    static const QString &setupPrompt();
    static const QString &updatePrompt();
};

} // namespace quorvel
