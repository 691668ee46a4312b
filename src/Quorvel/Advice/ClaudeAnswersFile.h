#pragma once

#include "Quorvel/Advice/ClaudeAdviceStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel {

// "claude-answers.json": the advice store's Smart Schedule and new-project ideas, each a
// section of its own. Reading is strict per section: a section that does not decode
// (a missing or null required key, a wrong type, a date with a fraction of a second or
// without a zone, one faulty item) is dropped alone and the other kept; a file that is not
// a JSON object gives nothing. Writing is deterministic: pretty-printed, keys sorted,
// absent optionals left out, whole-second UTC dates. Failures are never reported. Pure
// except load and save; any thread.
namespace ClaudeAnswersFile {

struct Contents {
    std::optional<ClaudeAdviceStore::Schedule> schedule;
    std::optional<ClaudeAdviceStore::Ideas> ideas;

    friend bool operator==(const Contents &, const Contents &) = default;
};

// The largest file that is read; a larger one counts as unreadable.
inline constexpr qint64 maximumBytes = 16 * 1024 * 1024;

// 0001-01-01T00:00:00Z: the `askedAt` of a schedule made by a hand edit before any plan.
QDateTime distantPast();

QByteArray encode(const Contents &contents);
Contents decode(const QByteArray &bytes);
// The same reading through Qt's JSON parser alone: slower; what decode falls back on for the
// texts that its fast parser refuses and Qt's takes, such as one with a byte-order mark.
Contents decodeWithQtJson(const QByteArray &bytes);

// The file at `path`; nothing when it is missing, not a regular file, too large or unreadable.
Contents load(const QString &path);
// Writes the file atomically, making its folder first; the file keeps its permissions.
void save(const QString &path, const Contents &contents);

} // namespace ClaudeAnswersFile
} // namespace quorvel
