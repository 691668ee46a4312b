#pragma once

#include "QuorvelCore/Files/ProjectFiles.h"

#include <QString>

#include <optional>

namespace quorvel {

// Unsaved edits of one file in the Code tab: the whole edited text, the version on disk
// the edits started from (a save without overwrite needs the file to still be it) and the
// project folder it was opened from (a save stays inside it). Held in memory only.
struct CodeDraft {
    QString text;
    std::optional<FileVersion> openedVersion;
    QString root;

    friend bool operator==(const CodeDraft &, const CodeDraft &) = default;
};

} // namespace quorvel
