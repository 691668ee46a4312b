/*
 * Supplies the default inspectionRuns(): the whole blocking inspect() as a single run, for
 * implementations that don't split theirs.
 */
#include "QuorvelCore/Git/GitInspecting.h"

namespace quorvel {

namespace {

class WholeInspection final : public GitInspectionRuns {
public:
    WholeInspection(const GitInspecting &git, QString folder) : m_git(git), m_folder(std::move(folder)) {}

    QList<std::function<void()>> next() override
    {
        // The second call gives nothing, which marks the inspection as complete.
        if (m_started)
            return {};
        m_started = true;
        // The run writes through `this`, so this object and the inspector it refers to must
        // outlive it.
        return {[this] { m_result = m_git.inspect(m_folder); }};
    }

    GitInspection result() const override { return m_result; }

private:
    const GitInspecting &m_git;
    QString m_folder;
    bool m_started = false;
    GitInspection m_result = GitInspection::notARepository();
};

} // namespace

std::unique_ptr<GitInspectionRuns> GitInspecting::inspectionRuns(const QString &folder,
                                                                  const std::optional<GitWorkingCopy> &) const
{
    return std::make_unique<WholeInspection>(*this, folder);
}

} // namespace quorvel
