#include "Quorvel/Git/CommitDetailView.h"

#include "QuorvelCore/Git/GitCommitDetail.h"

namespace quorvel {

CommitDetailView::CommitDetailView(
    AppState &, const Project &, const ProjectFolder &, const GitCommit &, QWidget *parent)
    : QWidget(parent)
{
}

CommitDetailView::~CommitDetailView() = default;

QString CommitDetailView::body(const GitCommitDetail &)
{
    return {};
}

} // namespace quorvel
