#include "QuorvelCore/Git/GitCommitDetail.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Git/GitText.h"

namespace quorvel {

GitCommitDetail::GitCommitDetail(QString message, QList<GitCommitFile> files, QString patch,
                                 std::optional<QList<GitFileDiff>> diffs, bool isTruncated)
    : message(std::move(message))
    , files(std::move(files))
    , patch(std::move(patch))
    , isTruncated(isTruncated)
{
    this->diffs = diffs ? std::move(*diffs) : GitFileDiff::parse(this->patch, std::nullopt);
}

GitCommitDetail::NameStatus GitCommitDetail::parse(const QByteArray &nameStatus)
{
    NameStatus result;
    const QString text = gitText::decode(nameStatus);
    const QList<QStringView> pieces = QStringView(text).split(QChar(0));
    result.message = trimmedWithLineBreaks(pieces.value(0).toString());

    qsizetype index = 1;
    while (index < pieces.size()) {
        const QString status = trimmedWithLineBreaks(pieces[index].toString());
        if (status.isEmpty()) {
            ++index;
            continue;
        }
        // Git adds a similarity score after R and C; only the letter counts.
        const QChar letter = status[0];
        const bool twoPaths = letter == u'R' || letter == u'C';
        const qsizetype pathIndex = index + (twoPaths ? 2 : 1);
        // Git ends the output with a NUL, so a letter cut off from its path meets the empty
        // last piece: no path either.
        if (pathIndex >= pieces.size() || pieces[pathIndex].isEmpty())
            break;
        GitCommitFile::Change change = GitCommitFile::Change::modified;
        if (letter == u'A')
            change = GitCommitFile::Change::added;
        else if (letter == u'D')
            change = GitCommitFile::Change::deleted;
        else if (twoPaths)
            change = GitCommitFile::Change::renamed;
        result.files.append(GitCommitFile{pieces[pathIndex].toString(), change});
        index = pathIndex + 1;
    }
    return result;
}

} // namespace quorvel
