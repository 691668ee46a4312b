#pragma once

#include <QtCore/QString>

namespace quorvel {

// `name` inside `folder`, with one slash between them.
inline QString joinedPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The folder that holds `path` ("/" for a path at the top or one without a slash).
inline QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace quorvel
