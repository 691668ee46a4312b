#include "Quorvel/GitHub/GitHubActivityView.h"

namespace quorvel {

GitHubActivityView::GitHubActivityView(AppState &, const Project &, QWidget *parent)
    : QWidget(parent)
{
}

GitHubActivityView::~GitHubActivityView() = default;

} // namespace quorvel
