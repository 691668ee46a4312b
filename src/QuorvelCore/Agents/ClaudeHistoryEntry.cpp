// Claude Code transcript lines: the line record, its strict and lenient decoding, the byte
// tests on raw lines and the values both readers derive from a record.

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/AgentText.h"
#include "QuorvelCore/Agents/JsonLine.h"
#include "QuorvelCore/Agents/TranscriptMarks.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

namespace {

using namespace jsonline;
using Entry = ClaudeHistory::Entry;

// Never fails: what is not an object, and keys that hold no string, stay empty.
Entry::ToolInput toolInput(const Element &value)
{
    Entry::ToolInput input;
    if (const std::optional<Object> object = asObject(value)) {
        input.command = memberString(*object, "command");
        input.description = memberString(*object, "description");
    }
    return input;
}

// A block fails on a missing or non-text "type" and on "text" or "name" of the wrong type.
std::optional<Entry::Block> block(const Element &value)
{
    const std::optional<Object> object = asObject(value);
    if (!object)
        return std::nullopt;
    Entry::Block result;
    // One flag collects the type errors of "text" and "name" and is tested once after the loop,
    // whereas a bad "type" returns at once. A key that occurs twice takes its last value.
    bool ok = true;
    bool hasType = false;
    for (const auto field : *object) {
        const std::string_view key = field.key;
        if (key == "type") {
            std::optional<QString> type = string(field.value);
            if (!type)
                return std::nullopt;
            result.type = *type;
            hasType = true;
        } else if (key == "text") {
            result.text = strictString(field.value, ok);
        } else if (key == "name") {
            result.name = strictString(field.value, ok);
        } else if (key == "input") {
            // A null input counts as absent. Any other value gives a ToolInput, so "input": 5 is
            // present with both members empty and does not fail the block.
            result.input = isNull(field.value) ? std::nullopt : std::optional(toolInput(field.value));
        }
    }
    if (!ok || !hasType)
        return std::nullopt;
    return result;
}

// Text, or an array of valid blocks; anything else (one bad block included) is no blocks.
Entry::Content content(const Element &value)
{
    if (std::optional<QString> text = string(value))
        return *text;
    Array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return QList<Entry::Block>();
    QList<Entry::Block> blocks;
    for (const Element item : array) {
        // One bad block also drops the blocks already decoded: with three blocks of which the
        // second has no "type", the result is an empty list, not a list of one.
        std::optional<Entry::Block> decoded = block(item);
        if (!decoded)
            return QList<Entry::Block>();
        blocks.append(std::move(*decoded));
    }
    return blocks;
}

// Strict about "id" and "model", lenient about "content". A value of the wrong type in the first
// two fails the message, and with it the whole entry, while content of an unexpected shape only
// becomes an empty block list. Null content stays absent, which keeps it apart from that empty
// list. Keys not named here are ignored.
std::optional<Entry::Message> message(const Element &value)
{
    const std::optional<Object> object = asObject(value);
    if (!object)
        return std::nullopt;
    Entry::Message result;
    bool ok = true;
    for (const auto field : *object) {
        const std::string_view key = field.key;
        if (key == "id")
            result.id = strictString(field.value, ok);
        else if (key == "model")
            result.model = strictString(field.value, ok);
        else if (key == "content")
            result.content = isNull(field.value) ? std::nullopt : std::optional(content(field.value));
    }
    if (!ok)
        return std::nullopt;
    return result;
}

// Strict throughout: one value of the wrong type refuses the origin, and entry() then refuses the
// whole line.
std::optional<Entry::Origin> origin(const Element &value)
{
    const std::optional<Object> object = asObject(value);
    if (!object)
        return std::nullopt;
    Entry::Origin result;
    bool ok = true;
    for (const auto field : *object) {
        const std::string_view key = field.key;
        if (key == "kind")
            result.kind = strictString(field.value, ok);
        else if (key == "name")
            result.name = strictString(field.value, ok);
        else if (key == "body")
            result.body = strictString(field.value, ok);
    }
    if (!ok)
        return std::nullopt;
    return result;
}

// All or nothing: an item that is not an object, or whose "question" is neither text nor null,
// empties the whole list. An item with a missing or null "question" is kept with its text unset,
// so positions in the list still match the array.
QList<Entry::QuestionResult::Question> questions(const Element &value)
{
    Array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return {};
    QList<Entry::QuestionResult::Question> result;
    for (const Element item : array) {
        const std::optional<Object> object = asObject(item);
        if (!object)
            return {};
        Entry::QuestionResult::Question question;
        if (const std::optional<Element> text = member(*object, "question"); text && !isNull(*text)) {
            question.question = string(*text);
            if (!question.question)
                return {};
        }
        result.append(question);
    }
    return result;
}

// All or nothing as well: a single answer that is not text discards the others. Of two equal keys
// the later one replaces the earlier.
QHash<QString, QString> answers(const Element &value)
{
    const std::optional<Object> object = asObject(value);
    if (!object)
        return {};
    QHash<QString, QString> result;
    for (const auto field : *object) {
        std::optional<QString> answer = string(field.value);
        if (!answer)
            return {};
        result.insert(text(field.key), *answer);
    }
    return result;
}

// Never fails.
Entry::QuestionResult questionResult(const Element &value)
{
    Entry::QuestionResult result;
    if (const std::optional<Object> object = asObject(value)) {
        // The two members are read independently, so unusable questions do not cost the answers,
        // nor the other way round.
        if (const std::optional<Element> list = member(*object, "questions"))
            result.questions = questions(*list);
        if (const std::optional<Element> map = member(*object, "answers"))
            result.answers = answers(*map);
    }
    return result;
}

// The strict top level of a transcript line. A known key of the wrong type fails the line, except
// "toolUseResult", whose decoding cannot fail. Keys not listed are ignored, so additional fields
// do no harm.
std::optional<Entry> entry(const Element &root)
{
    const std::optional<Object> object = asObject(root);
    if (!object)
        return std::nullopt;
    Entry result;
    bool ok = true;
    for (const auto field : *object) {
        const std::string_view key = field.key;
        const Element &value = field.value;
        if (key == "type") {
            result.type = strictString(value, ok);
        } else if (key == "timestamp") {
            result.timestamp = strictString(value, ok);
        } else if (key == "isSidechain") {
            result.isSidechain = strictBool(value, ok);
        } else if (key == "isMeta") {
            result.isMeta = strictBool(value, ok);
        } else if (key == "gitBranch") {
            result.gitBranch = strictString(value, ok);
        } else if (key == "aiTitle") {
            result.aiTitle = strictString(value, ok);
        } else if (key == "customTitle") {
            result.customTitle = strictString(value, ok);
        } else if (key == "origin") {
            if (!isNull(value)) {
                result.origin = origin(value);
                // A present but invalid origin must fail the line. Left merely unset, it would
                // look like a line without an origin, which prompt() accepts as typed by the user.
                ok = ok && result.origin.has_value();
            }
        } else if (key == "message") {
            if (!isNull(value)) {
                result.message = message(value);
                ok = ok && result.message.has_value();
            }
        } else if (key == "toolUseResult") {
            // A tool result of any shape is accepted: text or a number, for example, gives a
            // QuestionResult with no questions and no answers.
            result.toolUseResult = isNull(value) ? std::nullopt : std::optional(questionResult(value));
        }
        // Tested after each field, so a bad line is given up at its first wrong value without
        // decoding the rest.
        if (!ok)
            return std::nullopt;
    }
    return result;
}

// Both fields are optional: an object with neither still decodes, so callers must check what they
// need. A "pid" that is not a 32-bit integer, or a "sessionId" of the wrong type, fails the
// record.
std::optional<ClaudeHistory::RunningSession> runningSession(const Element &root)
{
    const std::optional<Object> object = asObject(root);
    if (!object)
        return std::nullopt;
    ClaudeHistory::RunningSession result;
    bool ok = true;
    for (const auto field : *object) {
        const std::string_view key = field.key;
        if (key == "pid") {
            // Null means no pid, and also clears one set by an earlier "pid" key in the same
            // object.
            if (isNull(field.value)) {
                result.pid.reset();
                continue;
            }
            int64_t pid = 0;
            // Integers only (no fraction), and only those that fit in 32 signed bits.
            if (field.value.type() != Type::INT64 || field.value.get_int64().get(pid) != simdjson::SUCCESS
                || pid < std::numeric_limits<qint32>::min() || pid > std::numeric_limits<qint32>::max())
                return std::nullopt;
            result.pid = qint32(pid);
        } else if (key == "sessionId") {
            result.sessionId = strictString(field.value, ok);
            if (!ok)
                return std::nullopt;
        }
    }
    return result;
}

} // namespace

// Bytes that do not parse and JSON that entry() refuses both come out as nothing, because value_or
// folds the outer failure into the inner optional.
std::optional<Entry> ClaudeHistory::Decoder::decode(QByteArrayView line) const
{
    return parse(line, Padding::absent, entry).value_or(std::nullopt);
}

// For callers whose buffer already has the spare readable bytes simdjson needs behind its input.
// The line must not end right at the end of its allocation, since the parser may read past it.
std::optional<Entry> ClaudeHistory::Decoder::decodePadded(QByteArrayView line) const
{
    return parse(line, Padding::present, entry).value_or(std::nullopt);
}

std::optional<ClaudeHistory::RunningSession> ClaudeHistory::Decoder::decodeRunningSession(QByteArrayView bytes) const
{
    return parse(bytes, Padding::absent, runningSession).value_or(std::nullopt);
}

// Built on the first call and shared from then on; C++ makes the initialisation of the local
// static happen once even when threads race to it.
const ClaudeHistory::Decoder &ClaudeHistory::decoder()
{
    static const Decoder shared;
    return shared;
}

bool ClaudeHistory::mightBeConversation(QByteArrayView line)
{
    return TranscriptMarks::of(line).mightBeConversation();
}

// A test on raw bytes that avoids decoding. It expects compact JSON: "answers":{ matches, while a
// blank after the colon does not. A match says nothing about validity, so the line still has to be
// decoded.
bool ClaudeHistory::mightBeAnswers(QByteArrayView line)
{
    return TranscriptMarks::of(line).toolUseResult && line.contains(QByteArrayView(R"("answers":{)"));
}

// Hides the two shapes of content from callers: plain text "hi" becomes one block of type "text"
// with text "hi" and neither name nor input. No message or no content gives an empty list.
QList<Entry::Block> Entry::blocks() const
{
    if (!message || !message->content)
        return {};
    if (const QString *text = std::get_if<QString>(&*message->content))
        return {Block{QStringLiteral("text"), *text, std::nullopt, std::nullopt}};
    return std::get<QList<Block>>(*message->content);
}

std::optional<QDateTime> Entry::date() const
{
    if (!timestamp)
        return std::nullopt;
    return parseIsoDate(*timestamp, IsoDateForm::withFraction);
}

std::optional<QString> Entry::prompt() const
{
    // The flags are optional, and comparing with true lets an absent flag pass like false; only an
    // explicit true excludes the line.
    if (type != QLatin1String("user") || isSidechain == true || isMeta == true)
        return std::nullopt;
    // A line without an origin, or with one that has no kind, is taken as the user's own. Only a
    // kind other than "human" rules it out.
    if (origin && origin->kind && *origin->kind != QLatin1String("human"))
        return std::nullopt;
    QStringList texts;
    for (const Block &block : blocks()) {
        if (block.type == QLatin1String("text") && block.text)
            texts.append(*block.text);
    }
    const QString text = trimmedWithLineBreaks(texts.join(u'\n'));
    static const QString commandTag = QStringLiteral("<command-name>");
    // This test has to precede the one for a leading "<", which would otherwise reject slash
    // commands. "<command-name>/clear</command-name>" gives "/clear"; without a closing "<" the
    // rest of the text is the name.
    if (text.startsWith(commandTag)) {
        QString name = text.mid(commandTag.size());
        const qsizetype close = name.indexOf(u'<');
        if (close >= 0)
            name.truncate(close);
        if (name.isEmpty())
            return std::nullopt;
        return graphemePrefix(name, 100);
    }
    // Other text that opens with a tag is not counted as a prompt, and neither is text that is
    // empty after trimming, such as that of a line holding only tool blocks.
    if (text.isEmpty() || text.startsWith(u'<'))
        return std::nullopt;
    return cutProse(text, 20000);
}

} // namespace quorvel
