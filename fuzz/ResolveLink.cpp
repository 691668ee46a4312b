// Markdown link targets resolved to project files against a small fixed tree with links
// that stay inside the project and links that leave it (a relative and an absolute one, a
// loop, one that leads nowhere). Whatever the target, a result is a path under the root as
// given, without "." or ".." components, of an existing item that is no folder, and its real
// location lies below the root's real location.
//   input: <which file holds the link> <which form of the root> then the target text
#include "support/FuzzTarget.h"

#include "QuorvelCore/Files/ProjectFiles.h"

#include <QFile>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

void writeTreeFile(const QString &path)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
}

void linkTree(const char *destination, const QString &link)
{
    FUZZ_CHECK(::symlink(destination, QFile::encodeName(link).constData()) == 0);
}

// tree/project is the root; tree/alias a link to it; tree/outside holds what links lead to.
QString fixedTree()
{
    static const QString tree = [] {
        const QString base = fuzz::emptyFolder(QStringLiteral("tree"));
        for (const char *file : {"project/README.md", "project/docs/guide.md", "project/docs/images/a b.png",
                 "project/docs/a:b.txt", "project/docs/100%.md", "project/src/main.c", "project/src/.env",
                 "outside/secret.md", "project-2/near.md"})
            writeTreeFile(base + u'/' + QString::fromUtf8(file));
        QDir().mkpath(base + QStringLiteral("/project/sub/deeper"));
        QDir().mkpath(base + QStringLiteral("/outside/folder"));
        linkTree("../../outside", base + QStringLiteral("/project/docs/out"));
        linkTree("/etc", base + QStringLiteral("/project/docs/etc"));
        linkTree("loop", base + QStringLiteral("/project/docs/loop"));
        linkTree("missing", base + QStringLiteral("/project/docs/dangling"));
        linkTree("..", base + QStringLiteral("/project/docs/up"));
        linkTree("../README.md", base + QStringLiteral("/project/docs/readme.md"));
        linkTree("project", base + QStringLiteral("/alias"));
        return base;
    }();
    return tree;
}

std::optional<QString> realPathOf(const QString &path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return QFile::decodeName(resolved.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString tree = fixedTree();
    const char *const holders[] = {"docs/guide.md", "README.md", "src/main.c", "sub/deeper/x.md"};
    const QString holder = QString::fromUtf8(holders[input.number(std::size(holders))]);
    const QString root = tree + (input.number(2) == 0 ? QStringLiteral("/project") : QStringLiteral("/alias"));
    const QString target = input.textRest();

    const std::optional<QString> resolved = ProjectFiles::resolveLink(target, root + u'/' + holder, root);
    if (!resolved)
        return 0;
    FUZZ_CHECK(resolved->startsWith(root + u'/'));
    const QString relative = resolved->mid(root.size() + 1);
    for (const QStringView component : QStringView(relative).split(u'/'))
        FUZZ_CHECK(!component.isEmpty() && component != u"." && component != u"..");
    const std::optional<QString> real = realPathOf(*resolved);
    FUZZ_CHECK(real && real->startsWith(*realPathOf(tree + QStringLiteral("/project")) + u'/'));
    struct stat item {};
    FUZZ_CHECK(::stat(QFile::encodeName(*real).constData(), &item) == 0 && !S_ISDIR(item.st_mode));
    return 0;
}
