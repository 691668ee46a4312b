// GitHub repositories named by Git remotes, typed or pasted addresses, and stored JSON. Any
// text names no repository or a valid one, and every repository made is one that all the
// ways of naming it name again: its owner and name, its owner/name, its web address, its
// remote addresses and its stored JSON.
//   input: <source> text; source 0 a remote address, 1 what a user typed, 2 stored JSON
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QUrl>

using namespace quorvel;

namespace {

void checkRepository(const GitHubRepository &repository)
{
    FUZZ_CHECK(GitHubRepository::make(repository.owner(), repository.name()) == repository);
    FUZZ_CHECK(repository.fullName().count(u'/') == 1);
    FUZZ_CHECK(GitHubRepository::fromUserInput(repository.fullName()) == repository);
    const QUrl web = repository.webURL();
    FUZZ_CHECK(web.isValid());
    FUZZ_CHECK(GitHubRepository::fromUserInput(web.toString()) == repository);
    for (const QString &remote : {QStringLiteral("https://github.com/%1.git"), QStringLiteral("git@github.com:%1.git"),
                                  QStringLiteral("ssh://git@github.com/%1")})
        FUZZ_CHECK(GitHubRepository::fromRemoteURL(remote.arg(repository.fullName())) == repository);
    const Expected<GitHubRepository, QString> stored = GitHubRepository::fromJson(repository.toJson());
    FUZZ_CHECK(stored.hasValue() && *stored == repository);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const unsigned source = input.byte() % 3;
    const QByteArray bytes = input.rest();
    const QString text = QString::fromUtf8(bytes);
    std::optional<GitHubRepository> repository;
    if (source == 0) {
        repository = GitHubRepository::fromRemoteURL(text);
        // What a user pastes may be a remote address too.
        if (repository)
            FUZZ_CHECK(GitHubRepository::fromUserInput(text) == repository);
    } else if (source == 1) {
        repository = GitHubRepository::fromUserInput(text);
    } else if (const std::optional<QJsonObject> object = parseJsonObject(bytes)) {
        const Expected<GitHubRepository, QString> read = GitHubRepository::fromJson(*object);
        if (!read) {
            FUZZ_CHECK(!read.error().isEmpty());
            return 0;
        }
        repository = *read;
    }
    if (repository)
        checkRepository(*repository);
    return 0;
}
