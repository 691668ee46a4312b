// The rules for commands from the sync folder, over hostile commands: a message that reaches
// an agent, at once or through the queue, is cleaned, has at most 4,000 characters and never
// starts as a shell or slash command; a reminder's text never starts as one either; every
// decision is about the command's own project.
//
// Input: seven choice bytes (action, session, age, section, reminder time, format version,
// text form), then the section text up to a NUL, then the text: the rest. The text form's low bit reads
// the text as UTF-16 units (unpaired surrogates included) instead of UTF-8; its upper bits
// repeat the text up to 31 more times.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Phone/PhoneCommandRules.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

namespace {

const QDateTime commandRulesNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QUuid commandRulesProject = QUuid::fromString(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QString commandRulesReady = QStringLiteral("b0000000-0000-4000-8000-00000000000a");
const QString commandRulesBusy = QStringLiteral("b0000000-0000-4000-8000-00000000000b");

bool commandRulesStartsAsCommand(const QString &text)
{
    return text.startsWith(u'!') || text.startsWith(u'/');
}

// Seconds from a choice byte: around the edges of the windows as often as anywhere.
qint64 commandRulesSeconds(uint8_t choice)
{
    static const qint64 edges[] = {0, 300, 301, -300, -301, 259200, 259201, 86400, 86401, -86400, -86401,
        31622400, 31622401, -31622400};
    const qsizetype count = qsizetype(sizeof edges / sizeof edges[0]);
    return choice < count ? edges[choice] : (qint64(choice) - 128) * 7919;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const auto action = PhoneCommand::Action(input.number(9));
    const uint8_t sessionChoice = input.byte();
    const qint64 age = commandRulesSeconds(input.byte());
    const uint8_t sectionChoice = input.byte();
    const uint8_t dateChoice = input.byte();
    const int formatVersion = input.byte() % 3;
    const uint8_t textForm = input.byte();

    const QString sectionText = input.textPart();
    const QByteArray bytes = input.rest();
    QString text;
    if (textForm & 1)
        text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    else
        text = QString::fromUtf8(bytes);
    text = text.repeated(1 + (textForm >> 3));

    std::optional<QString> sessionID;
    switch (sessionChoice % 5) {
    case 0: break;
    case 1: sessionID = commandRulesReady; break;
    case 2: sessionID = commandRulesReady.toUpper(); break;
    case 3: sessionID = commandRulesBusy; break;
    default: sessionID = text; break;
    }
    std::optional<QString> section;
    if (sectionChoice % 3 == 1)
        section = QStringLiteral("now");
    else if (sectionChoice % 3 == 2)
        section = sectionText;
    std::optional<QDateTime> date;
    if (dateChoice != 0)
        date = commandRulesNow.addSecs(commandRulesSeconds(dateChoice));

    PhoneCommand command(QUuid::createUuid(), action, commandRulesProject, sessionID,
        (sessionChoice & 0x80) ? std::nullopt : std::optional<QString>(text), section, date,
        commandRulesNow.addSecs(-age));
    command.formatVersion = formatVersion;

    PhoneCommandRules::Context context;
    context.isAllowed = formatVersion != 0;
    context.now = commandRulesNow;
    context.projectIDs = {commandRulesProject};
    context.claudes = {{QUuid::createUuid(), commandRulesProject, commandRulesReady, ClaudeActivity::ready(),
                           CodingAgent::claude},
        {QUuid::createUuid(), commandRulesProject, commandRulesBusy, ClaudeActivity::working(), CodingAgent::codex}};
    int historyReads = 0;
    context.resumableSessions = [&historyReads](const QUuid &) {
        ++historyReads;
        return QSet<QString>{commandRulesReady, commandRulesBusy.toUpper()};
    };

    const PhoneCommandDecisionValue decision = PhoneCommandRules::decide(command, context);
    FUZZ_CHECK(historyReads <= 1);

    std::visit(
        [&](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, PhoneCommandDecision::Send> || std::is_same_v<T, PhoneCommandDecision::Wait>) {
                FUZZ_CHECK(action == PhoneCommand::Action::send);
                FUZZ_CHECK(!value.text.isEmpty());
                FUZZ_CHECK(PhoneCommandRules::cleaned(value.text) == value.text);
                FUZZ_CHECK(graphemeCount(value.text) <= PhoneCommand::maxTextLength);
                FUZZ_CHECK(!commandRulesStartsAsCommand(value.text));
            } else if constexpr (std::is_same_v<T, PhoneCommandDecision::Refuse>) {
                FUZZ_CHECK(!value.message.isEmpty());
            } else {
                FUZZ_CHECK(value.projectID == commandRulesProject);
                if constexpr (std::is_same_v<T, PhoneCommandDecision::AddReminder>)
                    FUZZ_CHECK(!commandRulesStartsAsCommand(value.reminder.text));
            }
        },
        decision);
    return 0;
}
