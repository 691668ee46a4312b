#include "Quorvel/Git/GitHubLinkRow.h"

namespace quorvel {

GitHubLinkRow::GitHubLinkRow(AppState &, const Project &, const std::optional<GitHubRepository> &, QWidget *parent)
    : QWidget(parent)
{
}

GitHubLinkRow::~GitHubLinkRow() = default;

void GitHubLinkRow::setDetected(const std::optional<GitHubRepository> &) { }

} // namespace quorvel
