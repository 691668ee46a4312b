#include "QuorvelShared/Git/GitRemote.h"

#include "QuorvelShared/Git/GitText.h"

namespace quorvel {

std::optional<GitHubRepository> GitRemote::gitHubRepository() const
{
    return GitHubRepository::fromRemoteURL(url);
}

QList<GitRemote> GitRemote::parse(const QByteArray &remoteVerbose)
{
    QList<GitRemote> remotes;
    const QString text = gitText::decode(remoteVerbose);
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.endsWith(u" (fetch)"))
            continue;
        line.chop(8);
        // Name, a tab, the address; further tabs and spaces belong to the address.
        // Leading tabs are passed over.
        qsizetype begin = 0;
        while (begin < line.size() && line[begin] == u'\t')
            ++begin;
        const qsizetype tab = line.indexOf(u'\t', begin);
        if (tab < 0)
            continue;
        if (tab + 1 == line.size())
            continue;
        remotes.append(GitRemote{line.mid(begin, tab - begin).toString(), line.mid(tab + 1).toString()});
    }
    return remotes;
}

} // namespace quorvel
