/*
 * Turns the text of QUORVEL.md into a QuorvelFile and derives lists and counts from it. The text
 * is split at line breaks, front matter lines set the project's fields, and walkBody then hands
 * headings and body lines to readLines, where the current heading decides whether a line is read
 * as a task, a run command or a reminder. The line parsers return nothing for a line they can't
 * use, and reading goes on past it. Reading with a time applies the size limits; reading without
 * one lifts them for the checks on edits.
 */
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"
#include "QuorvelShared/ProjectFile/ProjectFileText.h"
#include "QuorvelShared/Projects/ProjectName.h"
#include "QuorvelShared/Projects/ProjectVersion.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace quorvel {

using projectfile::startsWithBullet;

// ---- Sections and priorities ----

const std::array<QuorvelFile::Section, 4> &QuorvelFile::allSections()
{
    static const std::array<Section, 4> sections{Section::now, Section::next, Section::blocked,
                                                 Section::done};
    return sections;
}

QString QuorvelFile::rawValue(Section section)
{
    switch (section) {
    case Section::now: return QStringLiteral("now");
    case Section::next: return QStringLiteral("next");
    case Section::blocked: return QStringLiteral("blocked");
    case Section::done: return QStringLiteral("done");
    }
    return {};
}

// The match is exact and case-sensitive; headingName lower-cases its result before it comes here.
std::optional<QuorvelFile::Section> QuorvelFile::sectionFromRawValue(const QString &text)
{
    for (const Section section : allSections()) {
        if (rawValue(section) == text)
            return section;
    }
    return std::nullopt;
}

QString QuorvelFile::rawValue(Priority priority)
{
    switch (priority) {
    case Priority::high: return QStringLiteral("high");
    case Priority::normal: return QStringLiteral("normal");
    case Priority::low: return QStringLiteral("low");
    }
    return {};
}

std::optional<QuorvelFile::Priority> QuorvelFile::priorityFromRawValue(const QString &text)
{
    for (const Priority priority : {Priority::high, Priority::normal, Priority::low}) {
        if (rawValue(priority) == text)
            return priority;
    }
    return std::nullopt;
}

const QList<QuorvelFile::Item> &QuorvelFile::items(Section section) const
{
    switch (section) {
    case Section::now: return now;
    case Section::next: return next;
    case Section::blocked: return blocked;
    case Section::done: return done;
    }
    return now;
}

QList<QuorvelFile::Item> &QuorvelFile::items(Section section)
{
    // Casting const away is valid because this overload runs on a non-const object; as_const picks
    // the other overload, without which the call would recurse forever.
    return const_cast<QList<Item> &>(std::as_const(*this).items(section));
}

// ---- Errors ----

QString QuorvelFile::MoveError::message() const
{
    switch (value) {
    case noFile: return QStringLiteral("This project has no QUORVEL.md.");
    case unreadable:
        return QStringLiteral("QUORVEL.md couldn’t be read. It may be too large, a link to "
                              "another file, or not plain text.");
    case changed: return QStringLiteral("QUORVEL.md changed since the board was shown.");
    }
    return {};
}

QString QuorvelFile::MoveError::recoverySuggestion() const
{
    if (value == changed)
        return QStringLiteral("The board now shows the file as it is. Try again.");
    return {};
}

QString QuorvelFile::StatusWriteError::message() const
{
    if (value == notReadBack)
        return QStringLiteral("The status couldn’t be written to QUORVEL.md, because its front "
                              "matter is laid out in a way Quorvel can’t change safely.");
    return QStringLiteral("QUORVEL.md couldn’t be read. It may be too large, a link to another "
                          "file, or not plain text.");
}

QString QuorvelFile::StatusWriteError::recoverySuggestion() const
{
    if (value == notReadBack)
        return QStringLiteral("Change the status line of QUORVEL.md by hand.");
    return {};
}

// ---- Reader ----

namespace {

// The inside of a double-quoted front-matter value read as YAML reads it: a backslash
// starts an escape (\" a quote, \\ a backslash, \t a tab, \u00E9 an "é" and the others).
// An escape YAML does not know stays as it is written.
QString unescapedDoubleQuoted(const QString &inside)
{
    if (!inside.contains(u'\\'))
        return inside;
    QString text;
    text.reserve(inside.size());
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        if (c != u'\\' || i + 1 == inside.size()) {
            text += c;
            continue;
        }
        const char16_t escape = inside[i + 1].unicode();
        const auto hexDigits = [&]() -> int {
            switch (escape) {
            case u'x': return 2;
            case u'u': return 4;
            case u'U': return 8;
            default: return 0;
            }
        }();
        // Takes exactly two, four or eight digits; a short run, a non-hex digit, a surrogate or a
        // value above U+10FFFF fails.
        if (hexDigits > 0) {
            const QStringView digits = QStringView(inside).mid(i + 2, hexDigits);
            const bool hex = digits.size() == hexDigits && std::all_of(digits.begin(), digits.end(), [](QChar d) {
                return (d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F');
            });
            const uint code = hex ? digits.toUInt(nullptr, 16) : 0;
            if (hex && code <= 0x10FFFF && !QChar::isSurrogate(code)) {
                const char32_t scalar = code;
                text += QString::fromUcs4(&scalar, 1);
                i += 1 + hexDigits;
            } else {
                // Only the backslash is copied here; the letter and digits follow as ordinary
                // characters in the next rounds.
                text += c;
            }
            continue;
        }
        static const QHash<char16_t, char16_t> simple{
            {u'0', 0x00}, {u'a', 0x07}, {u'b', 0x08}, {u't', 0x09}, {u'\t', 0x09}, {u'n', 0x0A},
            {u'v', 0x0B}, {u'f', 0x0C}, {u'r', 0x0D}, {u'e', 0x1B}, {u' ', 0x20}, {u'"', 0x22},
            {u'/', 0x2F}, {u'\\', 0x5C}, {u'N', 0x85}, {u'_', 0xA0}, {u'L', 0x2028}, {u'P', 0x2029}};
        const auto found = simple.constFind(escape);
        if (found == simple.constEnd()) {
            text += c;
            continue;
        }
        text += QChar(*found);
        ++i;
    }
    return text;
}

// Applies one front-matter line (untrimmed) to the file being read.
void readFrontMatterLine(QuorvelFile &file, const QString &rawLine)
{
    QString line = rawLine;
    // A comment needs a space before its `#`, so `C# tools # draft` becomes `C# tools`.
    const qsizetype comment = line.indexOf(u" #");
    if (comment >= 0)
        line.truncate(comment);
    // The first colon splits the line, so a value may hold more of them; a line without one is
    // ignored.
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return;
    const QString key = trimmed(line.left(colon)).toLower();
    QString value = trimmed(line.mid(colon + 1));
    // The length test keeps a lone quote character from counting as both its opening and closing
    // mark.
    if (value.size() > 1 && value.front() == value.back()
        && (value.front() == u'"' || value.front() == u'\'')) {
        // Inside single quotes YAML writes a quote as two; inside double quotes it escapes.
        const bool doubleQuoted = value.front() == u'"';
        value = value.mid(1, value.size() - 2);
        if (doubleQuoted)
            value = unescapedDoubleQuoted(value);
        else
            value.replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    // Keys outside this chain are ignored, and when a key occurs twice the later line replaces the
    // earlier value.
    if (key == u"name") {
        file.name = ProjectName::clean(PlainText::fromMarkdown(value));
    } else if (key == u"status") {
        file.status = projectStatusFromRawValue(value.toLower());
    } else if (key == u"version") {
        file.version = ProjectVersion::normalize(value);
    } else if (key == u"next-version" || key == u"next_version" || key == u"nextversion") {
        file.nextVersion = ProjectVersion::normalize(value);
    } else if (key == u"priority") {
        file.priority = QuorvelFile::priorityFromRawValue(value.toLower());
    }
}

bool isDash(QChar c)
{
    return c == u':' || c == u'-' || c == QChar(0x2013) || c == QChar(0x2014);
}

} // namespace

namespace {

// The reader over the text's lines; with `now`, under the reader's bounds and with the
// keeping rule of reminders, without it unbounded.
QuorvelFile readLines(const QStringList &lines, const std::optional<QDateTime> &now)
{
    const bool bounded = now.has_value();
    QuorvelFile file;
    if (const std::optional<qsizetype> end = projectfile::frontMatterEnd(lines)) {
        for (qsizetype key = 1; key < *end; ++key)
            readFrontMatterLine(file, lines[key]);
    }

    // Each heading sets all three anew, so an unknown one such as `## Notes` ends the section
    // before it, and its lines are passed over.
    std::optional<QuorvelFile::Section> section;
    bool inRun = false;
    bool inReminders = false;
    QList<Reminder> collected;
    QSet<Reminder> seen;
    const QTimeZone zone = userTimeZone();

    projectfile::walkBody(
        lines,
        [&](qsizetype, const QString &line) {
            const QString name = QuorvelFile::headingName(line);
            section = QuorvelFile::sectionFromRawValue(name);
            inRun = name == u"run";
            inReminders = name == u"reminders";
        },
        [&](qsizetype index, const QString &line) {
            if (inRun) {
                if (!bounded || file.run.size() < QuorvelFile::maxRunCommands) {
                    if (std::optional<RunCommand> command = QuorvelFile::runCommand(line))
                        file.run.append(std::move(*command));
                }
                return;
            }
            if (inReminders) {
                // This limits how many distinct reminders are gathered; the choice of at most
                // maxReminders is made after the walk, when the candidates are known. Once the
                // limit is reached, unreadable lines are no longer gathered either.
                if (!bounded || collected.size() < QuorvelFile::maxRemindersRead) {
                    std::optional<Reminder> found = QuorvelFile::reminder(line, zone);
                    if (found && !seen.contains(*found)) {
                        // The set takes a copy before the list takes the value by move; the other
                        // way round it would hold a moved-from reminder.
                        seen.insert(*found);
                        collected.append(std::move(*found));
                    } else if (!found && QuorvelFile::isReminderLine(line)
                               && (!bounded || file.unreadableReminders.size() < QuorvelFile::maxReminders)) {
                        // Reached only when isReminderLine accepts a line that the parser refused;
                        // a repeated reminder is dropped without being listed here.
                        file.unreadableReminders.append(line);
                    }
                }
                return;
            }
            if (!section)
                return;
            QList<QuorvelFile::Item> &list = file.items(*section);
            // A full section takes no more items, so the line need not be read.
            if (bounded && list.size() >= QuorvelFile::maxItemsPerSection)
                return;
            if (std::optional<QuorvelFile::Item> found = QuorvelFile::item(line, bounded ? index + 1 : 0))
                list.append(std::move(*found));
        });

    file.reminders = bounded ? Reminder::keeping(collected, QuorvelFile::maxReminders, *now) : collected;
    return file;
}

} // namespace

QuorvelFile QuorvelFile::parse(const QString &text)
{
    return parse(text, QDateTime::currentDateTimeUtc());
}

QuorvelFile QuorvelFile::parse(const QString &text, const QDateTime &now)
{
    return readLines(splitAtLineBreaks(text), now);
}

// No time is passed, so the limits and the choice among reminders are off, and the result does not
// depend on the clock.
QuorvelFile projectfile::readWithoutBounds(const QString &text)
{
    return readLines(splitAtLineBreaks(text), std::nullopt);
}

// `### **Next:**` loses its hashes, then its marks, then its capital, and last the colon, giving
// `next`. The marks must go before the colon is tested, since here they stand behind it.
QString QuorvelFile::headingName(const QString &line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    QString name = PlainText::fromMarkdown(trimmed(line.mid(hashes))).toLower();
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

// `- [x] Ship **it**` gives a done checkbox item with the text `Ship it`; a plain bullet such as
// `- Ship` is an item too, without a checkbox.
std::optional<QuorvelFile::Item> QuorvelFile::item(const QString &line, qsizetype lineNumber)
{
    if (!startsWithBullet(line))
        return std::nullopt;
    QString body = trimmed(line.mid(2));
    Item item;
    item.line = lineNumber;
    if (body.startsWith(u"[ ]")) {
        item.isCheckbox = true;
        body.remove(0, 3);
    } else if (body.startsWith(u"[x]") || body.startsWith(u"[X]")) {
        item.isCheckbox = true;
        item.isDone = true;
        body.remove(0, 3);
    }
    const QString text = PlainText::fromMarkdown(trimmed(body));
    if (text.isEmpty())
        return std::nullopt;
    item.text = graphemePrefix(text, maxItemLength);
    return item;
}

// For "- Tests: `ctest -j4`" the text after the bullet has its backticks at 7 and 17, so the name
// is "Tests:", later cut to "Tests", and the command is the 9 characters from 8 on.
std::optional<RunCommand> QuorvelFile::runCommand(const QString &line)
{
    if (!startsWithBullet(line))
        return std::nullopt;
    const QString rest = line.mid(2);
    const qsizetype open = rest.indexOf(u'`');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = rest.indexOf(u'`', open + 1);
    if (close < 0)
        return std::nullopt;
    QString name = PlainText::fromMarkdown(rest.left(open));
    // Trimming after each removal lets mixed endings such as `Build - :` shrink to `Build`.
    while (!name.isEmpty() && isDash(name.back())) {
        name.chop(1);
        name = trimmed(name);
    }
    // The command comes from the raw line, so `*` and `__` inside it survive; only the name goes
    // through PlainText.
    return RunCommand::make(name, rest.mid(open + 1, close - open - 1), false);
}

std::optional<Reminder> QuorvelFile::reminder(const QString &line)
{
    return reminder(line, userTimeZone());
}

std::optional<Reminder> QuorvelFile::reminder(const QString &line, const QTimeZone &zone)
{
    if (!startsWithBullet(line))
        return std::nullopt;
    QString rest = trimmed(line.mid(2));
    // A ticked box gives no reminder; an unticked one is dropped and the rest is read as if it
    // were not there.
    if (rest.startsWith(u"[x]") || rest.startsWith(u"[X]"))
        return std::nullopt;
    if (rest.startsWith(u"[ ]"))
        rest = trimmed(rest.mid(3));

    // Day, time and text, split at runs of spaces; the text is the rest after the time.
    qsizetype position = 0;
    const auto skipSpaces = [&] {
        while (position < rest.size() && rest[position] == u' ')
            ++position;
    };
    const auto word = [&] {
        const qsizetype start = position;
        while (position < rest.size() && rest[position] != u' ')
            ++position;
        return rest.mid(start, position - start);
    };
    skipSpaces();
    const QString day = word();
    skipSpaces();
    const QString time = word();
    skipSpaces();
    // `rest` is trimmed, so reaching its end here means that no text follows the time.
    if (day.isEmpty() || time.isEmpty() || position >= rest.size())
        return std::nullopt;
    const std::optional<QDateTime> date = Reminder::dateFrom(day, time, zone);
    if (!date)
        return std::nullopt;

    QString text = PlainText::fromMarkdown(trimmed(rest.mid(position)));
    bool toClaude = false;
    // Tested after Markdown is stripped, so `**Claude:** check logs` counts as well. The 7 below
    // is the length of the prefix, colon included.
    if (text.startsWith(u"claude:", Qt::CaseInsensitive)) {
        toClaude = true;
        text = trimmed(text.mid(7));
    }
    // Covers a line with nothing after `claude:` as well; too long a text is refused whole, not
    // cut as in item().
    if (text.isEmpty() || graphemeCount(text) > Reminder::maxTextLength)
        return std::nullopt;
    return Reminder(*date, text, toClaude, zone);
}

// ---- Derived values ----

TaskProgress QuorvelFile::progress() const
{
    TaskProgress progress;
    // Only checkboxes count, in whichever section they stand: `- [x] a`, `- [ ] b` and `- c` give
    // 1 of 2.
    for (const Section section : allSections()) {
        for (const Item &item : items(section)) {
            if (item.isCheckbox) {
                ++progress.total;
                if (item.isDone)
                    ++progress.completed;
            }
        }
    }
    return progress;
}

namespace {

// isDone alone decides, so a plain bullet stays in the list and a ticked one is left out, with the
// order unchanged.
QList<QuorvelFile::Item> openItems(const QList<QuorvelFile::Item> &items)
{
    QList<QuorvelFile::Item> open;
    for (const QuorvelFile::Item &item : items) {
        if (!item.isDone)
            open.append(item);
    }
    return open;
}

} // namespace

QList<QuorvelFile::Item> QuorvelFile::ongoing() const
{
    return openItems(now);
}

QList<QuorvelFile::Item> QuorvelFile::upcoming() const
{
    return openItems(next);
}

QList<QuorvelFile::Item> QuorvelFile::openBlockers() const
{
    return openItems(blocked);
}

// Looks through `now` before `next` and takes the first open item; blocked items are never
// offered.
std::optional<QuorvelFile::Item> QuorvelFile::nextTask() const
{
    for (const QList<Item> &list : {now, next}) {
        for (const Item &item : list) {
            if (!item.isDone)
                return item;
        }
    }
    return std::nullopt;
}

QList<Reminder> QuorvelFile::upcomingReminders() const
{
    // Sorting a copy leaves the member's own order untouched; the stable sort keeps reminders with
    // equal dates in that order.
    QList<Reminder> sorted = reminders;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Reminder &a, const Reminder &b) { return a.date < b.date; });
    return sorted;
}

} // namespace quorvel
