#include "Quorvel/Git/UncommittedChangesView.h"

namespace quorvel {

UncommittedChangesView::UncommittedChangesView(
    AppState &, const Project &, const ProjectFolder &, const GitSnapshot &, qint64, QWidget *parent)
    : QWidget(parent)
{
}

UncommittedChangesView::~UncommittedChangesView() = default;

void UncommittedChangesView::setChanges(const GitSnapshot &, qint64) { }

} // namespace quorvel
