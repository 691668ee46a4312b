#include "Quorvel/Advice/ClaudeAnswersFile.h"

#include "QuorvelCore/Advice/ClaudeAdvice.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Agents/JsonLine.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace quorvel::ClaudeAnswersFile {

// ---- Writing ----
//
// The file is written straight from the records, in the very bytes that Qt's indented
// JSON gives for them: four spaces a level, one member or element per line, an empty
// array or object as its brackets on two lines, and Qt's string escapes. The members are
// written in ascending order of their keys.

namespace {

class IndentedAnswersWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Starts a member of the open object; its value is to follow.
    void key(std::string_view name)
    {
        nextLine();
        char *out = room(name.size() + 4);
        *out++ = '"';
        out = std::copy(name.begin(), name.end(), out);
        *out++ = '"';
        *out++ = ':';
        *out++ = ' ';
        m_size = out - m_out.data();
    }
    // Starts an element of the open array; its value is to follow.
    void element() { nextLine(); }

    void boolean(bool value) { value ? put("true") : put("false"); }
    void string(const QString &text);
    void uuid(const QUuid &uuid);

    void member(std::string_view name, const QString &text)
    {
        key(name);
        string(text);
    }
    void member(std::string_view name, bool value)
    {
        key(name);
        boolean(value);
    }
    void dateMember(std::string_view name, const QDateTime &date) { member(name, isoDateString(date)); }
    void stringsMember(std::string_view name, const QStringList &strings)
    {
        key(name);
        beginArray();
        for (const QString &text : strings) {
            element();
            string(text);
        }
        endArray();
    }

    // A member that is an array of objects, each written by `write` (writer, record).
    template<typename Record, typename Write>
    void objectsMember(std::string_view name, const QList<Record> &records, Write write)
    {
        key(name);
        beginArray();
        for (const Record &record : records) {
            element();
            beginObject();
            write(*this, record);
            endObject();
        }
        endArray();
    }

    QByteArray finish()
    {
        put("\n");
        m_out.truncate(m_size);
        return std::move(m_out);
    }

private:
    void open(char bracket)
    {
        char *out = room(2);
        out[0] = bracket;
        out[1] = '\n';
        m_size += 2;
        m_empty.push_back(true);
    }
    void close(char bracket)
    {
        if (!m_empty.back())
            put("\n");
        m_empty.pop_back();
        indent();
        *room(1) = bracket;
        ++m_size;
    }
    void nextLine()
    {
        if (!m_empty.back())
            put(",\n");
        m_empty.back() = false;
        indent();
    }
    void indent()
    {
        const qsizetype width = 4 * qsizetype(m_empty.size());
        std::fill_n(room(width), width, ' ');
        m_size += width;
    }
    template<std::size_t length> void put(const char (&text)[length])
    {
        std::copy_n(text, length - 1, room(length - 1));
        m_size += length - 1;
    }
    // Where the next `bytes` bytes go (m_size counts what is written).
    char *room(qsizetype bytes)
    {
        if (m_size + bytes > m_out.size())
            m_out.resize(std::max(m_size + bytes, 2 * m_out.size() + 4096));
        return m_out.data() + m_size;
    }
    static char *unicodeEscape(char *out, char16_t unit);

    // Written: the first m_size bytes.
    QByteArray m_out;
    qsizetype m_size = 0;
    // Per open object or array: nothing written into it yet.
    std::vector<bool> m_empty;
};

// The letter of the two-character escape of an ASCII character, or 0 when it has none.
char answersShortEscape(char16_t c)
{
    switch (c) {
    case u'"':
        return '"';
    case u'\\':
        return '\\';
    case u'\b':
        return 'b';
    case u'\f':
        return 'f';
    case u'\n':
        return 'n';
    case u'\r':
        return 'r';
    case u'\t':
        return 't';
    default:
        return 0;
    }
}

char *IndentedAnswersWriter::unicodeEscape(char *out, char16_t unit)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = hexDigits[(unit >> shift) & 0xf];
    return out;
}

void IndentedAnswersWriter::string(const QString &text)
{
    // Room for the longest form: six bytes a UTF-16 unit (an escape), and the quotes.
    char *out = room(6 * text.size() + 2);
    *out++ = '"';
    const auto *unit = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = unit + text.size();
    while (unit != end) {
        const char16_t c = *unit++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *out++ = char(c);
            } else if (const char escape = answersShortEscape(c)) {
                *out++ = '\\';
                *out++ = escape;
            } else {
                out = unicodeEscape(out, c);
            }
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t point = QChar::surrogateToUcs4(c, *unit++);
            *out++ = char(0xf0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3f));
            *out++ = char(0x80 | ((point >> 6) & 0x3f));
            *out++ = char(0x80 | (point & 0x3f));
        } else {
            // A surrogate without its partner has no UTF-8 form; Qt escapes it.
            out = unicodeEscape(out, c);
        }
    }
    *out++ = '"';
    m_size = out - m_out.constData();
}

void IndentedAnswersWriter::uuid(const QUuid &uuid)
{
    // The upper-case text of uuidText.
    const QByteArray text = uuid.toByteArray(QUuid::WithoutBraces);
    char *out = room(text.size() + 2);
    *out++ = '"';
    for (const char c : text)
        *out++ = c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
    *out++ = '"';
    m_size = out - m_out.constData();
}

void writeScheduleItem(IndentedAnswersWriter &writer, const ClaudeAdvice::ScheduleItem &item)
{
    if (item.addedByYou)
        writer.member("addedByYou", *item.addedByYou);
    writer.member("inNow", item.inNow);
    writer.member("project", item.project);
    if (item.projectID) {
        writer.key("projectID");
        writer.uuid(*item.projectID);
    }
    writer.stringsMember("reasons", item.reasons);
    writer.member("task", item.task);
}

void writeSchedule(IndentedAnswersWriter &writer, const ClaudeAdviceStore::Schedule &schedule)
{
    writer.beginObject();
    writer.dateMember("askedAt", schedule.askedAt);
    writer.member("automatic", schedule.automatic);
    writer.key("plan");
    writer.beginObject();
    writer.objectsMember("today", schedule.plan.today, writeScheduleItem);
    writer.objectsMember("week", schedule.plan.week, writeScheduleItem);
    writer.endObject();
    if (schedule.removed)
        writer.stringsMember("removed", *schedule.removed);
    if (schedule.removedAt)
        writer.dateMember("removedAt", *schedule.removedAt);
    writer.objectsMember(
        "waiting", schedule.waiting, [](IndentedAnswersWriter &entryWriter, const ClaudeAdvice::Waiting &entry) {
            entryWriter.member("project", entry.project);
            entryWriter.member("reason", entry.reason);
        });
    writer.endObject();
}

void writeIdeas(IndentedAnswersWriter &writer, const ClaudeAdviceStore::Ideas &ideas)
{
    writer.beginObject();
    writer.dateMember("askedAt", ideas.askedAt);
    writer.objectsMember(
        "ideas", ideas.ideas, [](IndentedAnswersWriter &ideaWriter, const ClaudeAdvice::ProjectIdea &idea) {
            ideaWriter.member("description", idea.description);
            ideaWriter.member("name", idea.name);
            ideaWriter.member("why", idea.why);
        });
    writer.endObject();
}

} // namespace

// ---- Reading through Qt's parser and the strict reader ----

namespace {

ClaudeAdviceStore::Schedule readSchedule(JsonReader &reader)
{
    ClaudeAdviceStore::Schedule schedule;
    schedule.askedAt = reader.requiredDate(QStringLiteral("askedAt"));
    schedule.automatic = reader.requiredBool(QStringLiteral("automatic"));
    JsonReader plan = reader.requiredObject(QStringLiteral("plan"));
    schedule.plan = ClaudeAdvice::readPlan(plan);
    schedule.removed = reader.optionalStringArray(QStringLiteral("removed"));
    schedule.removedAt = reader.optionalDate(QStringLiteral("removedAt"));
    for (JsonReader &entry : reader.requiredObjectArray(QStringLiteral("waiting")))
        schedule.waiting.append(ClaudeAdvice::readWaiting(entry));
    return schedule;
}

ClaudeAdviceStore::Ideas readIdeas(JsonReader &reader)
{
    ClaudeAdviceStore::Ideas ideas;
    ideas.askedAt = reader.requiredDate(QStringLiteral("askedAt"));
    for (JsonReader &idea : reader.requiredObjectArray(QStringLiteral("ideas")))
        ideas.ideas.append(ClaudeAdvice::readProjectIdea(idea));
    return ideas;
}

// One section of the file through a reader of its own, so that its failure leaves the
// other section alone.
template<typename Record, typename Read>
std::optional<Record> answersSection(const QJsonObject &file, const QString &key, Read read)
{
    JsonReader top(file);
    std::optional<JsonReader> section = top.optionalObject(key);
    if (!section)
        return std::nullopt;
    Record record = read(*section);
    if (!top.ok())
        return std::nullopt;
    return record;
}

} // namespace

// ---- Reading through simdjson ----
//
// The same rules on simdjson's parse, which is many times faster. simdjson refuses some
// texts that Qt's parser takes (a byte-order mark, a raw control character or an unpaired
// surrogate escape in a string, an integer past 64 bits); those are read through Qt, as is
// a text with a number that Qt refuses and simdjson does not (one that underflows to
// zero). Otherwise both parsers give the same values; where a key stands twice in an
// object, the last one counts, as in a QJsonObject.

namespace {

using jsonline::Element;
using jsonline::Object;

// Whether Qt's parser takes every number in `element` too. simdjson reads a number too
// small for a double as zero where Qt refuses it, so a text with a zero that has a fraction
// or an exponent (0.0 as well) is left to Qt.
bool answersNumbersReadAlike(const Element &element)
{
    jsonline::Array array;
    Object object;
    double number = 0;
    if (element.get_array().get(array) == simdjson::SUCCESS)
        return std::all_of(array.begin(), array.end(), answersNumbersReadAlike);
    if (element.get_object().get(object) == simdjson::SUCCESS)
        return std::all_of(object.begin(), object.end(),
            [](const simdjson::dom::key_value_pair &field) { return answersNumbersReadAlike(field.value); });
    if (element.type() == jsonline::Type::DOUBLE && element.get_double().get(number) == simdjson::SUCCESS)
        return number != 0;
    return true;
}

// The members of `object` under `keys` (the last of each, as Qt keeps it), in that order.
template<std::size_t count>
std::array<std::optional<Element>, count> answersMembers(
    const Object &object, const std::array<std::string_view, count> &keys)
{
    std::array<std::optional<Element>, count> members;
    for (const auto field : object)
        for (std::size_t i = 0; i < count; ++i)
            if (field.key == keys[i])
                members[i] = field.value;
    return members;
}

// The text that parseUuid takes, in UTF-8: 8-4-4-4-12 hexadecimal digits of either case.
bool answersIsUuidText(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != '-' : !hex)
            return false;
    }
    return true;
}

// Typed reads of one section; any failure makes `ok` false for good.
struct AnswersSectionReader {
    bool ok = true;

    std::optional<Element> present(const std::optional<Element> &value)
    {
        if (!value)
            ok = false;
        return value;
    }
    QString string(const std::optional<Element> &value)
    {
        std::optional<QString> text = present(value) ? jsonline::string(*value) : std::nullopt;
        if (!text)
            ok = false;
        return text.value_or(QString());
    }
    bool boolean(const std::optional<Element> &value)
    {
        bool result = false;
        if (!present(value) || value->get_bool().get(result) != simdjson::SUCCESS)
            ok = false;
        return result;
    }
    std::optional<QDateTime> optionalDate(const std::optional<Element> &value)
    {
        if (!value || jsonline::isNull(*value))
            return std::nullopt;
        std::optional<QDateTime> date;
        if (const std::optional<QString> text = jsonline::string(*value))
            date = parseIsoDate(*text);
        if (!date)
            ok = false;
        return date;
    }
    QDateTime date(const std::optional<Element> &value)
    {
        if (!present(value) || jsonline::isNull(*value)) {
            ok = false;
            return {};
        }
        return optionalDate(value).value_or(QDateTime());
    }
    std::optional<QUuid> optionalUuid(const std::optional<Element> &value)
    {
        if (!value || jsonline::isNull(*value))
            return std::nullopt;
        std::string_view text;
        if (value->get_string().get(text) != simdjson::SUCCESS || !answersIsUuidText(text)) {
            ok = false;
            return std::nullopt;
        }
        return QUuid::fromString(QLatin1StringView(text.data(), qsizetype(text.size())));
    }
    std::optional<Object> object(const std::optional<Element> &value)
    {
        std::optional<Object> result = present(value) ? jsonline::asObject(*value) : std::nullopt;
        if (!result)
            ok = false;
        return result;
    }
    std::optional<QStringList> optionalStrings(const std::optional<Element> &value)
    {
        if (!value || jsonline::isNull(*value))
            return std::nullopt;
        return strings(value);
    }
    QStringList strings(const std::optional<Element> &value) { return elements<QString>(value, jsonline::string); }
    // Reads each element of the array, every one an object, with `read`.
    template<typename Record, typename Read> QList<Record> objects(const std::optional<Element> &value, Read read)
    {
        return elements<Record>(value, [&read](const Element &element) -> std::optional<Record> {
            const std::optional<Object> object = jsonline::asObject(element);
            if (!object)
                return std::nullopt;
            return read(*object);
        });
    }
    // Reads each element of the array with `read`, which gives nothing for one it refuses.
    template<typename Record, typename Read> QList<Record> elements(const std::optional<Element> &value, Read read)
    {
        QList<Record> result;
        jsonline::Array array;
        if (!present(value) || value->get_array().get(array) != simdjson::SUCCESS) {
            ok = false;
            return result;
        }
        result.reserve(qsizetype(array.size()));
        for (const Element element : array) {
            std::optional<Record> record = read(element);
            if (!record || !ok) {
                ok = false;
                return {};
            }
            result.append(std::move(*record));
        }
        return result;
    }
};

ClaudeAdvice::ScheduleItem fastScheduleItem(AnswersSectionReader &reader, const Object &object)
{
    const auto [addedByYou, inNow, project, projectID, reasons, task]
        = answersMembers<6>(object, {"addedByYou", "inNow", "project", "projectID", "reasons", "task"});
    ClaudeAdvice::ScheduleItem item;
    if (addedByYou)
        item.addedByYou = jsonline::strictBool(*addedByYou, reader.ok);
    item.inNow = reader.boolean(inNow);
    item.project = reader.string(project);
    item.projectID = reader.optionalUuid(projectID);
    item.reasons = reader.strings(reasons);
    item.task = reader.string(task);
    return item;
}

std::optional<ClaudeAdviceStore::Schedule> fastSchedule(const Object &object)
{
    AnswersSectionReader reader;
    const auto [askedAt, automatic, plan, removed, removedAt, waiting]
        = answersMembers<6>(object, {"askedAt", "automatic", "plan", "removed", "removedAt", "waiting"});
    ClaudeAdviceStore::Schedule schedule;
    schedule.askedAt = reader.date(askedAt);
    schedule.automatic = reader.boolean(automatic);
    if (const std::optional<Object> planObject = reader.object(plan)) {
        const auto [today, week] = answersMembers<2>(*planObject, {"today", "week"});
        const auto readItem = [&reader](const Object &item) { return fastScheduleItem(reader, item); };
        schedule.plan.today = reader.objects<ClaudeAdvice::ScheduleItem>(today, readItem);
        schedule.plan.week = reader.objects<ClaudeAdvice::ScheduleItem>(week, readItem);
    }
    schedule.removed = reader.optionalStrings(removed);
    schedule.removedAt = reader.optionalDate(removedAt);
    schedule.waiting = reader.objects<ClaudeAdvice::Waiting>(waiting, [&reader](const Object &entry) {
        const auto [project, reason] = answersMembers<2>(entry, {"project", "reason"});
        return ClaudeAdvice::Waiting {reader.string(project), reader.string(reason)};
    });
    if (!reader.ok)
        return std::nullopt;
    return schedule;
}

std::optional<ClaudeAdviceStore::Ideas> fastIdeas(const Object &object)
{
    AnswersSectionReader reader;
    const auto [askedAt, list] = answersMembers<2>(object, {"askedAt", "ideas"});
    ClaudeAdviceStore::Ideas ideas;
    ideas.askedAt = reader.date(askedAt);
    ideas.ideas = reader.objects<ClaudeAdvice::ProjectIdea>(list, [&reader](const Object &idea) {
        const auto [description, name, why] = answersMembers<3>(idea, {"description", "name", "why"});
        ClaudeAdvice::ProjectIdea result;
        result.description = reader.string(description);
        result.name = reader.string(name);
        result.why = reader.string(why);
        return result;
    });
    if (!reader.ok)
        return std::nullopt;
    return ideas;
}

// A section as the strict reader takes it: absent or null gives nothing without a failure.
template<typename Record, typename Read>
std::optional<Record> fastSection(const std::optional<Element> &value, Read read)
{
    if (!value || jsonline::isNull(*value))
        return std::nullopt;
    const std::optional<Object> object = jsonline::asObject(*value);
    return object ? read(*object) : std::nullopt;
}

// The contents, or nothing when the text is to be read through Qt.
std::optional<Contents> decodeFast(const QByteArray &bytes)
{
    std::optional<std::optional<Contents>> decoded
        = jsonline::parse(bytes, jsonline::Padding::absent, [](const Element &root) -> std::optional<Contents> {
              if (!answersNumbersReadAlike(root))
                  return std::nullopt;
              const std::optional<Object> file = jsonline::asObject(root);
              if (!file)
                  return Contents {};
              const auto [ideas, schedule] = answersMembers<2>(*file, {"ideas", "schedule"});
              return Contents {fastSection<ClaudeAdviceStore::Schedule>(schedule, fastSchedule),
                  fastSection<ClaudeAdviceStore::Ideas>(ideas, fastIdeas)};
          });
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

} // namespace

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QByteArray encode(const Contents &contents)
{
    IndentedAnswersWriter writer;
    writer.beginObject();
    if (contents.ideas) {
        writer.key("ideas");
        writeIdeas(writer, *contents.ideas);
    }
    if (contents.schedule) {
        writer.key("schedule");
        writeSchedule(writer, *contents.schedule);
    }
    writer.endObject();
    return writer.finish();
}

Contents decode(const QByteArray &bytes)
{
    if (std::optional<Contents> contents = decodeFast(bytes))
        return std::move(*contents);
    return decodeWithQtJson(bytes);
}

Contents decodeWithQtJson(const QByteArray &bytes)
{
    const std::optional<QJsonObject> file = parseJsonObject(bytes);
    if (!file)
        return {};
    return {answersSection<ClaudeAdviceStore::Schedule>(*file, QStringLiteral("schedule"), readSchedule),
        answersSection<ClaudeAdviceStore::Ideas>(*file, QStringLiteral("ideas"), readIdeas)};
}

Contents load(const QString &path)
{
    const auto bytes = readRegularFile(path, maximumBytes);
    return bytes ? decode(*bytes) : Contents {};
}

void save(const QString &path, const Contents &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    (void)writeFileAtomically(path, encode(contents));
}

} // namespace quorvel::ClaudeAnswersFile
