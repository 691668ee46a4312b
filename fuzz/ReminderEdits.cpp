// The reminder edits of QUORVEL.md: whenever adding, removing or rescheduling gives a text,
// the reader sees exactly the promised reminders in it, and nothing else changed.
//   input: <operation> <instant> <minutes (2 bytes)> <pick> text-or-key \0 file
// An empty key picks a reminder of the file. Instants lie around daylight-saving changes
// in Berlin, where the fuzzer runs.
#include "support/FuzzTarget.h"

#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace quorvel;

namespace {

QDateTime instant(fuzz::FuzzInput &input)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime starts[] = {
        QDateTime(QDate(2026, 3, 29), QTime(1, 0), berlin),   // the clock skips 02:00-03:00
        QDateTime(QDate(2026, 10, 25), QTime(1, 0), berlin),  // 02:00-03:00 comes twice
        QDateTime(QDate(2026, 5, 4), QTime(9, 30), berlin),
        QDateTime(QDate(2026, 12, 31), QTime(23, 0), berlin),
        QDateTime(QDate(9999, 12, 31), QTime(22, 0), Qt::UTC), // the last year of four digits
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
    };
    const QDateTime start = starts[input.number(std::size(starts))];
    return start.addSecs(qint64(input.number(65536)) * 60 - 120 * 60);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool zone = [] {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        return true;
    }();
    (void)zone;
    fuzz::FuzzInput input(data, size);
    const unsigned operation = input.number(3);
    const QDateTime date = instant(input);
    const unsigned pick = input.byte();
    QString word = input.textPart();
    const QString text = input.textRest();

    if (operation == 0) {
        const Reminder reminder(date, word, pick & 1);
        QString written;
        if (const std::optional<QString> added = projectfile::addingReminder(reminder, text, &written))
            FUZZ_CHECK(projectfile::remindersReadBack(text, *added, std::nullopt, written));
        return 0;
    }
    if (word.isEmpty()) {
        const QList<Reminder> reminders = projectfile::readWithoutBounds(text).reminders;
        if (!reminders.isEmpty())
            word = reminders[pick % reminders.size()].key;
    }
    if (operation == 1) {
        if (const std::optional<QString> removed = projectfile::removingReminder(word, text))
            FUZZ_CHECK(projectfile::remindersReadBack(text, *removed, word, std::nullopt));
        return 0;
    }
    QString movedKey;
    if (const std::optional<QString> moved = projectfile::reschedulingReminder(word, date, text, &movedKey))
        FUZZ_CHECK(projectfile::remindersReadBack(text, *moved, word, movedKey));
    return 0;
}
