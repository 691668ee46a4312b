#include "QuorvelCore/Files/ProjectFiles.h"

namespace quorvel {

size_t qHash(const ProjectFileNode &node, size_t seed)
{
    return qHashMulti(seed, node.path, node.name, int(node.kind));
}

ProjectFileKind projectFileKind(const QString &) { return ProjectFileKind::text; }
const QSet<QString> &imageExtensions() { static const QSet<QString> set; return set; }
const QSet<QString> &quickLookExtensions() { static const QSet<QString> set; return set; }
QString SaveFailure::message() const { return systemText; }
const QStringList &ProjectFiles::hiddenNames() { static const QStringList names; return names; }
const QSet<QString> &ProjectFiles::launchingExtensions() { static const QSet<QString> set; return set; }
Expected<QList<ProjectFileNode>, QString> ProjectFiles::children(const QString &) { return QList<ProjectFileNode>(); }
ProjectFileContent ProjectFiles::content(const QString &) { return {ProjectFileContent::Binary{}}; }
bool ProjectFiles::opensSafely(const QString &) { return false; }
std::optional<FileVersion> ProjectFiles::version(const QString &) { return std::nullopt; }
ProjectFiles::Read ProjectFiles::read(const QString &path) { return {content(path), version(path)}; }
std::optional<QString> ProjectFiles::resolveLink(const QString &, const QString &, const QString &) { return std::nullopt; }
Expected<FileVersion, SaveFailure> ProjectFiles::save(const QString &, const QString &, const QString &,
                                                      const std::optional<FileVersion> &, bool)
{
    return unexpected(SaveFailure{SaveFailure::Kind::gone, {}});
}

} // namespace quorvel
