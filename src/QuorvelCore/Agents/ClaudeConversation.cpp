// One Claude Code chat read as its messages, and the chat as one Markdown document.

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include "QuorvelCore/Agents/AgentText.h"
#include "QuorvelCore/Agents/TranscriptMarks.h"
#include "QuorvelShared/Foundation/RecordStream.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel {

namespace {

using Entry = ClaudeHistory::Entry;

const QLatin1String userType("user");
const QLatin1String assistantType("assistant");

} // namespace

QList<ClaudeAnswer> Entry::answers() const
{
    // An absent sidechain flag counts as not being one; only an explicit true rules the entry out.
    if (type != userType || isSidechain == true || !toolUseResult || toolUseResult->answers.isEmpty())
        return {};
    const QHash<QString, QString> &given = toolUseResult->answers;
    QStringList keys;
    QSet<QString> asked;
    // Answers are keyed by the question's text. Walking the questions first keeps the order in
    // which they were asked, and a question without an answer is left out.
    for (const QuestionResult::Question &question : toolUseResult->questions) {
        if (question.question && given.contains(*question.question)) {
            keys.append(*question.question);
            asked.insert(*question.question);
        }
    }
    // Answers that match no listed question are kept too. A hash has no dependable order, so they
    // are sorted to give the same result on every read.
    QStringList others;
    for (auto it = given.keyBegin(); it != given.keyEnd(); ++it) {
        if (!asked.contains(*it))
            others.append(*it);
    }
    std::sort(others.begin(), others.end(), composedCodePointLess);
    keys += others;
    QList<ClaudeAnswer> result;
    // The lookup needs the whole key, so question and answer are shortened only here. The limit of
    // 20 drops the unlisted ones first, as they stand last.
    for (const QString &key : keys.mid(0, 20))
        result.append(ClaudeAnswer{graphemePrefix(key, 500), graphemePrefix(given.value(key), 2000)});
    return result;
}

std::optional<Entry::OtherSessionMessage> Entry::otherSessionMessage() const
{
    if (type != userType || isSidechain == true || !origin || origin->kind != QLatin1String("peer") || !origin->body)
        return std::nullopt;
    // Trimmed before the test, so a body of nothing but white space gives no message.
    const QString text = trimmedWithLineBreaks(*origin->body);
    if (text.isEmpty())
        return std::nullopt;
    const QString sender = graphemePrefix(origin->name.value_or(QStringLiteral("another session")), 100);
    return OtherSessionMessage{sender, cutProse(text, 20000)};
}

// The limit counts messages, not lines. The file is opened before the limit is looked at, so a
// failure to open is reported even for a limit of 0.
Expected<QList<ClaudeMessage>, FileReadError> ClaudeHistory::conversation(const ClaudeSession &session,
                                                                           qint64 limit)
{
    Expected<StreamedFile, FileReadError> file = StreamedFile::open(session.fileURL);
    if (!file)
        return unexpected(file.error());
    QList<ClaudeMessage> messages;
    if (limit <= 0)
        return messages;

    // The id is the message's position, so ids run from 0 without gaps in conversation order; the
    // 0 given at each call is only a placeholder.
    const auto append = [&messages](ClaudeMessage message) {
        message.id = messages.size();
        messages.append(std::move(message));
    };
    const auto line = [&](QByteArrayView bytes) {
        // A look at the raw bytes spares most other lines the JSON decoding. Lines with question
        // answers have a test of their own, as the conversation marks alone may not let them
        // through.
        const TranscriptMarks marks = TranscriptMarks::of(bytes);
        const bool answersLine = marks.toolUseResult && bytes.contains(QByteArrayView(R"("answers":{)"));
        if (!marks.mightBeConversation() && !answersLine)
            return true;
        // A line that does not decode is skipped and reading goes on, so one bad record does not
        // cost the whole chat.
        const std::optional<Entry> entry = decoder().decodePadded(bytes);
        if (!entry)
            return true;

        // The first match wins: an entry that yields a prompt is not examined for answers or for a
        // message from another session, so one line adds at most one message.
        if (std::optional<QString> prompt = entry->prompt()) {
            append(ClaudeMessage{0, ClaudeMessage::Role::user, *prompt, {}, {}, entry->date(), {}, std::nullopt});
        } else if (QList<ClaudeAnswer> answers = entry->answers(); !answers.isEmpty()) {
            append(ClaudeMessage{0, ClaudeMessage::Role::user, {}, {}, {}, entry->date(), answers, std::nullopt});
        } else if (std::optional<Entry::OtherSessionMessage> other = entry->otherSessionMessage()) {
            append(ClaudeMessage{0, ClaudeMessage::Role::otherSession, other->text, {}, {}, entry->date(), {},
                                 other->sender});
        } else if (entry->type == assistantType && entry->isSidechain != true && entry->message
                   && entry->message->content) {
            QStringList texts;
            QStringList tools;
            QStringList commands;
            for (const Entry::Block &block : entry->blocks()) {
                if (block.type == QLatin1String("text")) {
                    if (block.text)
                        texts.append(*block.text);
                } else if (block.type == QLatin1String("tool_use") && block.name) {
                    // Each named tool is listed, Bash included; its command is gathered in
                    // addition. The comparison below uses the full name, not the shortened one.
                    tools.append(graphemePrefix(*block.name, 60));
                    if (*block.name == QLatin1String("Bash") && block.input && block.input->command) {
                        const QString command = trimmedWithLineBreaks(*block.input->command);
                        if (!command.isEmpty())
                            commands.append(cutWithEllipsis(command, 500));
                    }
                }
            }
            const QString text = trimmedWithLineBreaks(texts.join(QStringLiteral("\n\n")));
            // Nothing to show, for example when the entry holds only blocks of other types.
            if (text.isEmpty() && tools.isEmpty())
                return true;
            // A tools-only entry joins the agent message before it: a text with one tool followed
            // by two such entries of one tool each becomes one message with three tools. After a
            // user message, or at the start, it becomes a message with empty text. Joining adds no
            // message, so the limit needs no check here.
            if (text.isEmpty() && !messages.isEmpty() && messages.last().role == ClaudeMessage::Role::assistant) {
                messages.last().tools += tools;
                messages.last().commands += commands;
                return true;
            }
            append(ClaudeMessage{0, ClaudeMessage::Role::assistant, cutProse(text, 20000), tools, commands,
                                 entry->date(), {}, std::nullopt});
        }
        // False ends the reading once the limit is reached, so tools-only entries after the last
        // message are then no longer joined to it.
        return messages.size() < limit;
    };
    const Expected<RecordRead, FileReadError> read = file->readRecords(0, RecordFormat::jsonLines(), line, line);
    // A failure part way through discards the messages gathered so far; the caller gets either a
    // full result or the error.
    if (!read)
        return unexpected(read.error());
    return messages;
}

// A fence one backtick longer than the longest run in the text, but at least three: a run of 3
// gives 4, while a run of 2 or no backtick gives 3.
QString ClaudeHistory::codeFence(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return QString(std::max<qsizetype>(3, longest + 1), u'`');
}

QString ClaudeHistory::markdown(const QString &title, const QList<ClaudeMessage> &messages, CodingAgent agent)
{
    // A line feed in the title would end the heading early, so the title is put on one line.
    QStringList sections{QStringLiteral("# ") + oneLineTitle(title)};
    for (const ClaudeMessage &message : messages) {
        QStringList parts;
        switch (message.role) {
        case ClaudeMessage::Role::user:
            parts.append(message.answers.isEmpty() ? QStringLiteral("## You") : QStringLiteral("## Your answers"));
            break;
        case ClaudeMessage::Role::assistant:
            parts.append(QStringLiteral("## ") + agent.name());
            break;
        case ClaudeMessage::Role::otherSession:
            parts.append(QStringLiteral("## Message from ")
                         + message.sender.value_or(QStringLiteral("another session")));
            break;
        }
        // Parts are added only when they have content, so the blank lines that join them never
        // double up.
        if (!message.text.isEmpty())
            parts.append(message.text);
        for (const ClaudeAnswer &answer : message.answers)
            parts.append(QStringLiteral("**") + answer.question + QStringLiteral("**\n\n") + answer.answer);
        if (const std::optional<QString> counts = ClaudeMessage::toolCounts(message.tools))
            parts.append(QStringLiteral("_Used ") + *counts + u'_');
        if (!message.commands.isEmpty()) {
            QStringList lines;
            for (const QString &command : message.commands)
                lines.append(QStringLiteral("$ ") + command);
            const QString body = lines.join(u'\n');
            // Measured over all the commands together, since they share one block and a run of
            // backticks in any of them could close it.
            const QString fence = codeFence(body);
            parts.append(fence + QStringLiteral("sh\n") + body + u'\n' + fence);
        }
        sections.append(parts.join(QStringLiteral("\n\n")));
    }
    return sections.join(QStringLiteral("\n\n")) + u'\n';
}

} // namespace quorvel
