#include "Quorvel/Git/CommitsView.h"

#include "QuorvelShared/Git/GitSnapshot.h"

namespace quorvel {

CommitsView::CommitsView(AppState &, const Project &, const ProjectFolder &, QWidget *parent)
    : QWidget(parent)
{
}

CommitsView::~CommitsView() = default;

QString CommitsView::summary(const GitSnapshot &changes)
{
    const std::pair<int, const char *> parts[] = {
        {changes.conflictCount, "with conflicts"},
        {changes.stagedCount, "staged"},
        {changes.unstagedCount, "changed"},
        {changes.untrackedCount, "new"},
    };
    QStringList shown;
    for (const auto &[count, word] : parts) {
        if (count > 0)
            shown.append(QString::number(count) + QLatin1Char(' ') + QLatin1String(word));
    }
    return shown.join(QStringLiteral(" · "));
}

} // namespace quorvel
