#pragma once

#include "Quorvel/Style/Style.h"

#include <QIcon>
#include <QString>

#include <optional>

class QPalette;

namespace quorvel {

// The icon of a file row in the Code tab, decided by the file's name alone: links,
// pictures, archives, lock files and licences first, then the file's language.
struct FileIcon {
    FileIcon(const QString &name, bool isLink);

    // A symbol name for symbolIcon.
    QString symbol;
    // A named colour; none means the secondary text colour.
    std::optional<NamedColor> color;

    QColor resolvedColor(const QPalette &palette) const;
    QIcon icon(const QPalette &palette) const;

    friend bool operator==(const FileIcon &, const FileIcon &) = default;
};

} // namespace quorvel
