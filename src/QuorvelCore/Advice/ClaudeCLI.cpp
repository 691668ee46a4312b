#include "QuorvelCore/Advice/ClaudeCLI.h"

#include "QuorvelCore/Advice/ClaudeUsage.h"

namespace quorvel {

QString ClaudeCLIError::message() const { return text; }
QString ClaudeCLIError::recoverySuggestion() const { return {}; }

ClaudeCLI::ClaudeCLI(std::shared_ptr<ProcessRunning> runner, QString home, FileTest fileExists)
    : m_runner(std::move(runner)), m_home(std::move(home)),
      m_fileExists(fileExists ? std::move(fileExists) : FileTest(&ClaudeCLI::isExecutableFile))
{
}

bool ClaudeCLI::isExecutableFile(const QString &) { return false; }
QStringList ClaudeCLI::knownLocations() const { return {}; }
std::optional<QString> ClaudeCLI::locate() const { return std::nullopt; }
ProcessEnvironment ClaudeCLI::environment(const QString &) const { return {}; }

Expected<QByteArray, ClaudeCLIError> ClaudeCLI::ask(const QString &, const QString &) const
{
    return unexpected(ClaudeCLIError::notInstalled());
}

Expected<QByteArray, ClaudeCLIError> ClaudeCLI::structuredAnswer(const ProcessResult &)
{
    return unexpected(ClaudeCLIError::unreadableAnswer());
}

Expected<ClaudeUsage, ClaudeCLIError> ClaudeCLI::usage(const QDateTime &) const
{
    return unexpected(ClaudeCLIError::notInstalled());
}

} // namespace quorvel
