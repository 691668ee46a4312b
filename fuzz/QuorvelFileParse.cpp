// The QUORVEL.md reader: any text parses, within the reader's bounds.
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

using namespace quorvel;

// Parses the input as one text at a fixed time, checks the limits on items, run commands and
// reminders, then parses again to show that the result depends on nothing but its arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // A constant time instead of the clock lets a failing input fail again when replayed.
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    const QuorvelFile file = QuorvelFile::parse(text, now);
    const qsizetype lines = splitAtLineBreaks(text).size();
    for (const QuorvelFile::Section section : QuorvelFile::allSections()) {
        const QList<QuorvelFile::Item> &items = file.items(section);
        FUZZ_CHECK(items.size() <= QuorvelFile::maxItemsPerSection);
        for (const QuorvelFile::Item &item : items) {
            FUZZ_CHECK(!item.text.isEmpty() && graphemeCount(item.text) <= QuorvelFile::maxItemLength);
            // Lines count from 1, so an item on the last line has the number of lines itself.
            FUZZ_CHECK(item.line >= 1 && item.line <= lines);
            // Fails only for an item that is done without being a checkbox.
            FUZZ_CHECK(item.isCheckbox || !item.isDone);
        }
    }
    FUZZ_CHECK(file.run.size() <= QuorvelFile::maxRunCommands);
    FUZZ_CHECK(file.reminders.size() <= QuorvelFile::maxReminders);
    // Counted apart from the readable ones, so both lists together may hold twice maxReminders.
    FUZZ_CHECK(file.unreadableReminders.size() <= QuorvelFile::maxReminders);
    for (const Reminder &reminder : file.reminders)
        FUZZ_CHECK(!reminder.text.isEmpty() && reminder.key.endsWith(reminder.text));
    // The same text reads the same.
    FUZZ_CHECK(QuorvelFile::parse(text, now) == file);
    return 0;
}
