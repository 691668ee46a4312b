#pragma once

#include "Quorvel/Style/Style.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The wordings of the plan-limit views: when a window resets, the colour of how much of it
// is used, and the grey of their secondary lines. Each compares the reset time with `now`, the moment the text is built;
// `locale` is an ICU locale name, absent for the user's. GUI thread.
namespace quorvel::UsageText {

// "Resets now" at or after the reset time, else "Resets " and the time relative to now
// ("Resets in 3 hours").
QString sessionReset(const QDateTime &resetsAt, const QDateTime &now, const QTimeZone &zone,
                     const char *locale = nullptr);
// "Resets now" at or after the reset time, else "Resets " and its weekday, hour and minutes
// ("Resets Mon 3:00 PM").
QString weekReset(const QDateTime &resetsAt, const QDateTime &now, const QTimeZone &zone,
                  const char *locale = nullptr);

// The colour of a window's bar and dot: green up to 69 %, orange to 89 %, red from 90 %.
NamedColor limitColor(qint64 percentUsed);

// Gives a label the secondary text colour worked out from the colours it inherits now.
// Run again on a palette change it follows a switch between light and dark, where a colour
// set once would keep the old palette's grey (too faint on the new background).
void makeSecondaryAfresh(QWidget *widget);

} // namespace quorvel::UsageText
