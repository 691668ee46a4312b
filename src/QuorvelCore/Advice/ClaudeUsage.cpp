/*
 * Writes the usage request and turns Claude Code's output into the plan's limits or one error. The
 * parser looks for lines holding the request id, and usageFromLine rules whether such a line is
 * the response. The first line that decides ends the search, with usage or with an error; when
 * none does, the answer counts as unreadable.
 */
#include "QuorvelCore/Advice/ClaudeUsage.h"

#include "QuorvelCore/Advice/ClaudeCLI.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace quorvel {

namespace {

// The request's id, which Claude Code repeats in its response.
constexpr char usageRequestId[] = "quorvel-usage";

// A missing or non-string error gets the general sentence, so the user never reads raw JSON.
QString usageFailureText(const QJsonValue &error)
{
    if (error.isString())
        return graphemePrefix(error.toString(), 200);
    return QStringLiteral("Claude Code couldn’t read your usage.");
}

// One window of the plan; nothing unless it is an object with a finite `utilization`.
std::optional<ClaudeUsage::Limit> usageLimit(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject window = value.toObject();
    const QJsonValue utilization = window.value(QLatin1String("utilization"));
    // A number sent as a string, such as "42", is refused here and the whole window counts as
    // absent.
    if (!utilization.isDouble())
        return std::nullopt;
    const double percent = utilization.toDouble();
    if (!std::isfinite(percent))
        return std::nullopt;
    ClaudeUsage::Limit limit;
    // The clamp comes before the cast because converting a huge double to qint64 is undefined. So
    // 41.5 gives 42, 130 gives 100 and -3 gives 0.
    limit.percentUsed = percent <= 0 ? 0 : qint64(std::round(std::min(percent, 100.0)));
    const QJsonValue resetsAt = window.value(QLatin1String("resets_at"));
    // A reset time that is missing or unreadable leaves the limit valid, just without a time.
    if (resetsAt.isString())
        limit.resetsAt = ClaudeUsage::date(resetsAt.toString());
    return limit;
}

// What one candidate line says: nothing when it is not the response, else the usage or
// the error it decides on.
std::optional<Expected<ClaudeUsage, ClaudeCLIError>> usageFromLine(QByteArrayView line, const QDateTime &checkedAt)
{
    const auto object = parseJsonObject(line.toByteArray());
    // A line may mention the id and still be no JSON object; it is passed over so that a later
    // line can decide.
    if (!object)
        return std::nullopt;
    if (object->value(QLatin1String("type")) != QJsonValue(QLatin1String("control_response")))
        return std::nullopt;
    const QJsonValue responseValue = object->value(QLatin1String("response"));
    if (!responseValue.isObject())
        return std::nullopt;
    const QJsonObject response = responseValue.toObject();
    const QJsonValue usageValue = response.value(QLatin1String("response"));
    // From here on the line is the response, so a problem ends the search with an error instead of
    // letting it continue.
    if (response.value(QLatin1String("subtype")) != QJsonValue(QLatin1String("success")) || !usageValue.isObject())
        return unexpected(ClaudeCLIError::failed(usageFailureText(response.value(QLatin1String("error")))));
    const QJsonObject usage = usageValue.toObject();
    const QJsonValue limits = usage.value(QLatin1String("rate_limits"));
    // A missing flag compares unequal to true and so reads as no limits.
    if (usage.value(QLatin1String("rate_limits_available")) != QJsonValue(true) || !limits.isObject())
        return unexpected(ClaudeCLIError::noLimits());
    ClaudeUsage result;
    result.session = usageLimit(limits.toObject().value(QLatin1String("five_hour")));
    result.week = usageLimit(limits.toObject().value(QLatin1String("seven_day")));
    // One readable window is enough; the other then stays empty.
    if (!result.session && !result.week)
        return unexpected(ClaudeCLIError::noLimits());
    const QJsonValue plan = usage.value(QLatin1String("subscription_type"));
    if (plan.isString())
        result.plan = graphemePrefix(plan.toString(), 40);
    result.checkedAt = checkedAt;
    return Expected<ClaudeUsage, ClaudeCLIError>(std::move(result));
}

} // namespace

const QByteArray &ClaudeUsage::request()
{
    // The id is spelled out here a second time and must match usageRequestId, or parse would find
    // no response line.
    static const QByteArray bytes(
        R"({"type":"control_request","request_id":"quorvel-usage","request":{"subtype":"get_usage"}})"
        "\n");
    return bytes;
}

Expected<ClaudeUsage, ClaudeCLIError> ClaudeUsage::parse(const QByteArray &output, const QDateTime &checkedAt)
{
    // Only lines holding the request id are decoded; the search for it passes over the rest.
    const char *begin = output.constData();
    const char *end = begin + output.size();
    const size_t idLength = sizeof(usageRequestId) - 1;
    const char *from = begin;
    while (from < end) {
        // The search goes by length, so a zero byte in the output does not end it early.
        const void *found = ::memmem(from, size_t(end - from), usageRequestId, idLength);
        if (!found)
            break;
        const char *hit = static_cast<const char *>(found);
        const char *lineStart = hit;
        // Walks back to the start of the line holding the hit, but not past the part already
        // searched.
        while (lineStart > from && lineStart[-1] != '\n')
            --lineStart;
        const char *lineEnd = static_cast<const char *>(std::memchr(hit, '\n', size_t(end - hit)));
        if (!lineEnd)
            lineEnd = end;
        if (auto decided = usageFromLine(QByteArrayView(lineStart, lineEnd - lineStart), checkedAt))
            return std::move(*decided);
        // Continuing at the line feed skips further hits in the same line, so a line is decoded
        // once at most.
        from = lineEnd;
    }
    return unexpected(ClaudeCLIError::unreadableAnswer());
}

std::optional<QDateTime> ClaudeUsage::date(const QString &text)
{
    static const QRegularExpression fraction(QStringLiteral("\\.[0-9]+"));
    QString whole = text;
    // Seconds written "05.123456+00:00" become "05+00:00"; the zone stays.
    whole.remove(fraction);
    return parseIsoDate(whole, IsoDateForm::withFraction);
}

} // namespace quorvel
