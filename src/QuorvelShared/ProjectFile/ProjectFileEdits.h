#pragma once

#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The edits of QUORVEL.md in two steps: the edit itself, and the check that the reader
// sees in the result exactly the change the edit promised and nothing else. QuorvelFile's
// edits give a result only when both pass; the fuzz targets call the steps apart, so that
// an edit that needs its check to stay right counts as a finding.
namespace quorvel::projectfile {

// What the reader sees in a text without its bounds: every item of every section (all
// with line number 0), every run command and every distinct reminder, in file order.
QuorvelFile readWithoutBounds(const QString &text);

// ---- The edits, unchecked ----

std::optional<QString> settingStatus(ProjectStatus status, const QString &text);
std::optional<QString> moving(const QString &task, QuorvelFile::Section from,
                              QuorvelFile::Section to, const std::optional<QString> &before,
                              const QString &text);
std::optional<QString> adding(const QString &task, QuorvelFile::Section section,
                              const QString &text);
// `written` becomes the key of the line added (the reminder's own, or that of its text
// cleaned again when Markdown in it would change on reading).
std::optional<QString> addingReminder(const Reminder &reminder, const QString &text,
                                      QString *written = nullptr);
std::optional<QString> removingReminder(const QString &key, const QString &text);
// `movedKey` becomes the key the reminder has after the move.
std::optional<QString> reschedulingReminder(const QString &key, const QDateTime &date,
                                            const QString &text, QString *movedKey = nullptr);

// ---- The checks: `after` is the edit's result for `before` ----

// The status reads back; nothing else changed.
bool statusReadsBack(const QString &before, const QString &after, ProjectStatus status);
// The first item of `from` with the text left it, and the task stands in `to` with the
// text and the checkbox `to` calls for; nothing else changed.
bool moveReadsBack(const QString &before, const QString &after, const QString &task,
                   QuorvelFile::Section from, QuorvelFile::Section to);
// The section holds one more item, the one the reader takes from the new line.
bool additionReadsBack(const QString &before, const QString &after, const QString &task,
                       QuorvelFile::Section section);
// The reminders are those before, without `removedKey` and with `addedKey`; nothing else
// changed.
bool remindersReadBack(const QString &before, const QString &after,
                       const std::optional<QString> &removedKey,
                       const std::optional<QString> &addedKey);

} // namespace quorvel::projectfile
