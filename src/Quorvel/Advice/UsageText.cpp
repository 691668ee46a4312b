/*
 * Words the reset times, picks the colour for a used percentage and renews a label's grey, keeping
 * no state between calls.
 */
#include "Quorvel/Advice/UsageText.h"

#include "QuorvelCore/Text/Formatting.h"

#include <QPalette>
#include <QWidget>

namespace quorvel::UsageText {

QString sessionReset(const QDateTime &resetsAt, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    if (resetsAt <= now)
        return QStringLiteral("Resets now");
    return QStringLiteral("Resets ") + relativeDate(resetsAt, now, zone, locale);
}

QString weekReset(const QDateTime &resetsAt, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    if (resetsAt <= now)
        return QStringLiteral("Resets now");
    return QStringLiteral("Resets ") + formattedDate(resetsAt, "EEEjmm", zone, locale);
}

NamedColor limitColor(qint64 percentUsed)
{
    // Tested from the top down: 95 stops at red, 70 falls through to orange, and 69 reaches green.
    if (percentUsed >= 90)
        return NamedColor::red;
    if (percentUsed >= 70)
        return NamedColor::orange;
    return NamedColor::green;
}

void makeSecondaryAfresh(QWidget *widget)
{
    // An empty palette removes the label's own colours, so it inherits its parent's again before
    // the grey is worked out.
    widget->setPalette(QPalette());
    makeSecondary(widget);
}

} // namespace quorvel::UsageText
