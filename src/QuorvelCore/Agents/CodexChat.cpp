// Codex rollout records folded into a chat, and the chat as a session and as messages.

#include "QuorvelCore/Agents/CodexHistory.h"

#include "QuorvelCore/Agents/AgentText.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/JsonLine.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QFile>

#include <sys/stat.h>

namespace quorvel {

namespace {

using namespace jsonline;

// Compares the parser's own view of the text, so no QString is built for a test made on nearly
// each record. A missing member and a member that is not a string both count as no match.
bool isType(const Object &object, std::string_view key, std::string_view value)
{
    const std::optional<Element> found = member(object, key);
    std::string_view text;
    return found && found->get_string().get(text) == simdjson::SUCCESS && text == value;
}

// The text of message content: a string itself, an object's "text", an array's elements'
// texts run together; anything else nothing. Arrays nest as deep as the input (within the
// parser's depth limit), so they are walked with a stack of our own.
QString contentText(const std::optional<Element> &value)
{
    if (!value)
        return {};
    QString text;
    // A work list in place of recursion, taken from the back: the next element to visit is the
    // last one.
    std::vector<Element> pending{*value};
    while (!pending.empty()) {
        const Element element = pending.back();
        pending.pop_back();
        switch (element.type()) {
        case Type::STRING:
            text += *string(element);
            break;
        case Type::OBJECT:
            // Just the object's own "text" is read; an array or object below it is not descended
            // into.
            if (const std::optional<QString> inner = memberString(*asObject(element), "text"))
                text += *inner;
            break;
        case Type::ARRAY: {
            Array array;
            if (element.get_array().get(array) != simdjson::SUCCESS)
                break;
            // Reversed onto the stack, so the elements come off in order.
            std::vector<Element> items(array.begin(), array.end());
            // For ["a", ["b", "c"], "d"] the stack becomes d, [b, c], a. "a" comes off first, then
            // the inner array, which puts c and b above the waiting d, so the result is "abcd".
            pending.insert(pending.end(), items.rbegin(), items.rend());
            break;
        }
        // Numbers, booleans and null add nothing, and the walk goes on with what is still pending.
        default:
            break;
        }
    }
    return text;
}

// `cmd`, else `command` as text, else `command` as a list of texts: the script of a
// three-element shell call (`sh -lc script`), or the elements joined by blanks.
std::optional<QString> commandOfValue(const Element &value)
{
    const std::optional<Object> object = asObject(value);
    if (!object)
        return std::nullopt;
    if (std::optional<QString> cmd = memberString(*object, "cmd"))
        return cmd;
    const std::optional<Element> command = member(*object, "command");
    if (!command)
        return std::nullopt;
    if (std::optional<QString> text = string(*command))
        return text;
    Array array;
    if (command->get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    QStringList parts;
    for (const Element item : array) {
        std::optional<QString> part = string(item);
        // One element that is not text rejects the whole list, so a command with a piece left out
        // is not shown as if it were complete.
        if (!part)
            return std::nullopt;
        parts.append(*part);
    }
    // ["bash", "-lc", "ls -la"] gives "ls -la", while ["git", "status"] gives "git status". The
    // first element is not looked at. Joining adds no quotes, so an argument holding a blank can
    // no longer be told from two arguments.
    if (parts.size() == 3 && (parts[1] == QLatin1String("-lc") || parts[1] == QLatin1String("-c")))
        return parts[2];
    return parts.join(u' ');
}

// The command of a tool call's payload.
std::optional<QString> commandOf(const Object &payload)
{
    // The first form present decides. When "input" is a string without a recognisable command the
    // answer is nothing, and "arguments" and "action" are not tried.
    if (const std::optional<Element> input = member(payload, "input"); input && input->is_string())
        return CodexHistory::scriptCommand(*string(*input));
    if (const std::optional<Element> arguments = member(payload, "arguments"); arguments && arguments->is_string()) {
        std::string_view json;
        if (arguments->get_string().get(json) != simdjson::SUCCESS)
            return std::nullopt;
        // The arguments are JSON text inside a JSON string. The view lies in the outer record's
        // storage, with no padding promised behind it, and the outer record is still in use, hence
        // the absent padding and the nested level. The value_or flattens two optionals: a failed
        // parse and a parse without a command both give nothing.
        return parse(QByteArrayView(json.data(), qsizetype(json.size())), Padding::absent, commandOfValue,
                     Level::nested)
            .value_or(std::nullopt);
    }
    if (const std::optional<Element> action = member(payload, "action"))
        return commandOfValue(*action);
    return std::nullopt;
}

// Plays the part of \s in the pattern that scriptCommand scans for.
bool isJsonSpace(QChar c)
{
    return isTrimSpaceOrLineBreak(c.unicode());
}

// What ICU's "." refuses: the line terminators.
bool isLineTerminator(QChar c)
{
    // The hexadecimal values are vertical tab, form feed, next line, line separator and paragraph
    // separator.
    const char16_t u = c.unicode();
    return u == u'\n' || u == 0x0B || u == 0x0C || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The end (after the closing quote) of a double-quoted string in which a backslash escapes the
// next character (never a line terminator), beginning at `at`; -1 when there is none.
qsizetype quotedStringEnd(const QString &text, qsizetype at)
{
    if (at >= text.size() || text.at(at) != u'"')
        return -1;
    // For "a\"b" starting at 0 the backslash at 2 skips the quote at 3, and the quote at 5 closes
    // the string, so 6 is returned. A raw line break between the quotes is accepted; just an
    // escaped one is refused.
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"')
            return i + 1;
        if (c == u'\\') {
            // A backslash with nothing to escape, or one before a line terminator, cannot be
            // matched by \\. in the pattern, so the string has no end.
            if (i + 1 >= text.size() || isLineTerminator(text.at(i + 1)))
                return -1;
            ++i;
        }
    }
    return -1;
}

// The line is flattened before it is cut, so `keep` counts graphemes of the finished title, not of
// the raw text.
QString oneLine(const QString &text, qsizetype keep)
{
    return graphemePrefix(oneLineTitle(text), keep);
}

} // namespace

std::optional<QDateTime> CodexHistory::date(const QString &text)
{
    return parseIsoDate(text, IsoDateForm::withFraction);
}

std::optional<QString> CodexHistory::scriptCommand(const QString &input)
{
    // The first match of cmd\s*:\s*("(?:[^"\\]|\\.)*"), scanned rather than matched by a
    // regular expression, which gives up silently on long strings.
    for (qsizetype start = input.indexOf(QLatin1String("cmd")); start >= 0;
         start = input.indexOf(QLatin1String("cmd"), start + 1)) {
        // Steps over the three letters of "cmd". What stands before them is not checked, but a
        // colon must follow after nothing but blanks: cmd: "ls" matches, while the quoted key in
        // {"cmd": "ls"} does not, and the search moves on.
        qsizetype at = start + 3;
        while (at < input.size() && isJsonSpace(input.at(at)))
            ++at;
        if (at >= input.size() || input.at(at) != u':')
            continue;
        ++at;
        while (at < input.size() && isJsonSpace(input.at(at)))
            ++at;
        const qsizetype end = quotedStringEnd(input, at);
        if (end < 0)
            continue;
        // The slice keeps both quotes, which makes it a complete JSON document; the parser then
        // resolves the escapes, so "a\nb" becomes two lines. The first match decides: if the
        // parser refuses it, nothing is returned and later occurrences are not tried.
        const QByteArray quoted = input.mid(at, end - at).toUtf8();
        return parse(quoted, Padding::absent, [](const Element &value) { return string(value); }, Level::nested)
            .value_or(std::nullopt);
    }
    return std::nullopt;
}

// Folds one parsed record into a chat (a nested type, so it may reach the chat's parts).
struct CodexHistory::Chat::Record {
    static bool fold(Chat &chat, const Element &root);
};

// False means that the record is not an object. A record of an unknown type, or one lacking a
// payload, still returns true.
bool CodexHistory::Chat::Record::fold(Chat &chat, const Element &root)
{
    const std::optional<Object> record = asObject(root);
    if (!record)
        return false;
    std::optional<QDateTime> recordDate;
    if (const std::optional<QString> timestamp = memberString(*record, "timestamp"))
        recordDate = date(*timestamp);
    // Keeps the latest date rather than the last one read, so records out of order cannot move it
    // back. This comes before the payload and type checks, so records ignored below still count as
    // activity.
    if (recordDate && (!chat.lastDate || *recordDate > *chat.lastDate))
        chat.lastDate = recordDate;

    const std::optional<Element> payloadValue = member(*record, "payload");
    const std::optional<QString> type = memberString(*record, "type");
    const std::optional<Object> payload = payloadValue ? asObject(*payloadValue) : std::nullopt;
    if (!payload || !type)
        return true;

    if (*type == QLatin1String("session_meta")) {
        // A later session_meta record replaces the id, folder, source and start of an earlier one,
        // even with nothing where its own member is missing.
        chat.sessionID = memberString(*payload, "id");
        if (!chat.sessionID)
            chat.sessionID = memberString(*payload, "session_id");
        chat.cwd = memberString(*payload, "cwd");
        chat.threadSource = memberString(*payload, "thread_source");
        std::optional<QDateTime> start;
        if (const std::optional<QString> timestamp = memberString(*payload, "timestamp"))
            start = date(*timestamp);
        // The payload's own timestamp is preferred; the date of the record around it stands in
        // when that is missing or unreadable.
        chat.startTime = start ? start : recordDate;
    } else if (*type == QLatin1String("turn_context")) {
        // The last model named wins, and a turn without one leaves the earlier model in place.
        if (std::optional<QString> model = memberString(*payload, "model"))
            chat.model = model;
    } else if (*type == QLatin1String("event_msg")) {
        // Prompts can arrive in two forms, as completed UserMessage items and as user_message
        // events. Both are folded, told apart by the last argument, and usesItems later picks one
        // form.
        if (isType(*payload, "type", "item_completed")) {
            const std::optional<Element> itemValue = member(*payload, "item");
            const std::optional<Object> item = itemValue ? asObject(*itemValue) : std::nullopt;
            if (item && isType(*item, "type", "UserMessage"))
                chat.addUser(trimmedWithLineBreaks(contentText(member(*item, "content"))), recordDate, true);
        } else if (isType(*payload, "type", "user_message")) {
            chat.addUser(trimmedWithLineBreaks(memberString(*payload, "message").value_or(QString())), recordDate,
                         false);
        }
    } else if (*type == QLatin1String("response_item")) {
        if (isType(*payload, "type", "message")) {
            // Messages of other roles are passed over here, since prompts are taken from the
            // event_msg records above.
            if (!isType(*payload, "role", "assistant"))
                return true;
            const QString text = trimmedWithLineBreaks(contentText(member(*payload, "content")));
            // An empty reply is dropped, so it does not set m_hasReply. It also leaves empty text
            // as the mark of a tool call, which messages() relies on.
            if (!text.isEmpty())
                chat.addReply(Entry{Entry::Kind::reply, text, recordDate, false, {}, {}});
        } else if (isType(*payload, "type", "function_call") || isType(*payload, "type", "custom_tool_call")
                   || isType(*payload, "type", "local_shell_call")) {
            const QString tool = memberString(*payload, "name").value_or(QStringLiteral("shell"));
            QStringList commands;
            if (const std::optional<QString> command = commandOf(*payload))
                commands.append(graphemePrefix(*command, 500));
            // The empty text marks a tool call. The tool is listed even when no command was found,
            // so `commands` may be shorter than `tools`.
            chat.addReply(Entry{Entry::Kind::reply, {}, recordDate, false, {graphemePrefix(tool, 60)}, commands});
        }
    }
    return true;
}

// Without entries just the running summary is kept, which is enough for session(); prompts() and
// messages() then return empty lists.
CodexHistory::Chat::Chat(bool keepsEntries) : m_keepsEntries(keepsEntries) {}

bool CodexHistory::Chat::add(QByteArrayView record)
{
    return parse(record, Padding::absent, [this](const Element &root) { return Record::fold(*this, root); })
        .value_or(false);
}

// For callers whose buffer has the parser's padding behind the record. The parser may read past
// the record's end, so a bare slice belongs in add() instead.
bool CodexHistory::Chat::addPadded(QByteArrayView record)
{
    return parse(record, Padding::present, [this](const Element &root) { return Record::fold(*this, root); })
        .value_or(false);
}

void CodexHistory::Chat::addUser(const QString &text, const std::optional<QDateTime> &date, bool fromItem)
{
    if (m_keepsEntries)
        m_entries.append(Entry{Entry::Kind::user, cutWithEllipsis(text, 20000), date, fromItem, {}, {}});
    // Slot 1 gathers prompts from items, slot 0 those from events; each form has its own counts,
    // titles and search text.
    PromptFold &fold = m_prompts[fromItem ? 1 : 0];
    // Counted before the check for empty text, so even an empty item makes usesItems() choose the
    // items.
    ++fold.entries;
    if (text.isEmpty())
        return;
    ++fold.texts;
    // A prompt starting with a slash is taken for a command. It can serve as the title when no
    // plain prompt exists, but it does not become the last prompt.
    const bool command = text.startsWith(u'/');
    if (!fold.firstText)
        fold.firstText = oneLine(text, 120);
    if (!command && !fold.firstPlainText)
        fold.firstPlainText = oneLine(text, 120);
    if (!command)
        fold.lastPlainText = oneLine(text, 200);
    // The count includes one line break for each prompt, so the total can pass the limit by one.
    // With a limit of 10, a prompt of 12 graphemes adds 10 and the break, making 11, and later
    // prompts add nothing.
    if (fold.promptsTextCount < ClaudeHistory::searchTextLimit) {
        const QString taken = graphemePrefix(text, ClaudeHistory::searchTextLimit - fold.promptsTextCount);
        fold.promptsText += taken + u'\n';
        fold.promptsTextCount += graphemeCount(taken) + 1;
    }
}

void CodexHistory::Chat::addReply(Entry reply)
{
    // Set even when entries are not kept, because session() needs to know that there was a reply.
    m_hasReply = true;
    if (m_keepsEntries) {
        reply.text = cutWithEllipsis(reply.text, 20000);
        m_entries.append(std::move(reply));
    }
}

bool CodexHistory::Chat::usesItems() const
{
    // Decides which form of prompt the whole chat uses, so the two are not mixed. The answer may
    // change while records are still being added, hence it is asked when results are built.
    return m_prompts[1].entries > 0;
}

QList<CodexHistory::Chat::Prompt> CodexHistory::Chat::prompts() const
{
    const bool items = usesItems();
    QList<Prompt> result;
    for (const Entry &entry : m_entries) {
        // Empty prompts stay in this list, whereas messages() leaves them out.
        if (entry.kind == Entry::Kind::user && entry.fromItem == items)
            result.append(Prompt{entry.text, entry.date});
    }
    return result;
}

std::optional<ClaudeSession> CodexHistory::Chat::session(const QString &fileURL) const
{
    if (threadSource && threadSource->toLower().contains(QLatin1String("subagent")))
        return std::nullopt;
    const std::optional<QUuid> uuid = sessionID ? parseUuid(*sessionID) : std::nullopt;
    if (!uuid)
        return std::nullopt;
    const PromptFold &prompts = m_prompts[usesItems() ? 1 : 0];
    // A chat with neither a reply nor a prompt that has text is not offered as a session.
    if (!m_hasReply && prompts.texts == 0)
        return std::nullopt;

    std::optional<QDateTime> fileDate;
    struct stat info {};
    if (::stat(QFile::encodeName(fileURL).constData(), &info) == 0)
        fileDate = modificationTime(info);
    // The start falls back from the recorded time to the latest record date and then to the file's
    // modification time.
    const std::optional<QDateTime> start = startTime ? startTime : lastDate ? lastDate : fileDate;
    if (!start)
        return std::nullopt;
    std::optional<QDateTime> end = lastDate;
    // The later of the last record and the file's change counts as the end. With no record dates
    // and a failed stat it stays empty, and there is no session even if the start is known.
    if (fileDate && (!end || *fileDate > *end))
        end = fileDate;
    if (!end)
        return std::nullopt;

    ClaudeSession session;
    // Lower case is the form that threadNames() and the id lookups use as their key.
    session.id = uuidText(*uuid).toLower();
    session.title = prompts.firstPlainText ? *prompts.firstPlainText
                    : prompts.firstText    ? *prompts.firstText
                                           : QStringLiteral("Untitled session");
    session.startedAt = *start;
    // A start after the end would put the last activity before the beginning, so the later of the
    // two is taken.
    session.lastActivityAt = *start > *end ? *start : *end;
    session.promptCount = prompts.texts;
    session.lastPrompt = prompts.lastPlainText;
    if (model)
        session.models = {graphemePrefix(*model, 60)};
    session.fileURL = fileURL;
    session.promptsText = prompts.promptsText;
    return session;
}

QList<ClaudeMessage> CodexHistory::Chat::messages(qint64 limit) const
{
    const bool items = usesItems();
    QList<ClaudeMessage> result;
    for (const Entry &entry : m_entries) {
        // Checked before each entry, so once the limit is reached, tool calls that would have
        // joined the last message are left out as well.
        if (result.size() >= limit)
            break;
        if (entry.kind == Entry::Kind::user) {
            // Skipped prompts leave the result untouched, so tool calls before and after one still
            // gather in the same message.
            if (entry.fromItem != items || entry.text.isEmpty())
                continue;
            result.append(ClaudeMessage{result.size(), ClaudeMessage::Role::user, entry.text, {}, {}, entry.date, {},
                                        std::nullopt});
        } else if (entry.text.isEmpty() && !result.isEmpty() && result.last().role == ClaudeMessage::Role::assistant) {
            // A tool call joins the assistant message before it: the reply "Looking" followed by
            // calls running "ls" and "cat a" becomes one message with two tools and two commands.
            // After a prompt, or at the very start, a call opens an assistant message with empty
            // text instead.
            ClaudeMessage &last = result.last();
            last.tools += entry.tools;
            last.commands += entry.commands;
            last.answers.clear();
            last.sender.reset();
        } else {
            result.append(ClaudeMessage{result.size(), ClaudeMessage::Role::assistant, entry.text, entry.tools,
                                        entry.commands, entry.date, {}, std::nullopt});
        }
    }
    return result;
}

} // namespace quorvel
