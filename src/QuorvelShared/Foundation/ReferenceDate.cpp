#include "QuorvelShared/Foundation/ReferenceDate.h"

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970-01-01T00:00:00Z.
constexpr qint64 referenceMilliseconds = 978'307'200'000;
// 100,000,000 days: well inside QDateTime's range and exact in a double.
constexpr double largestMilliseconds = 8.64e15;

} // namespace

std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double milliseconds = std::round(seconds * 1000.0);
    if (std::fabs(milliseconds) > largestMilliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds) + referenceMilliseconds, Qt::UTC);
}

double referenceSeconds(const QDateTime &date)
{
    if (!date.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return double(date.toMSecsSinceEpoch() - referenceMilliseconds) / 1000.0;
}

} // namespace quorvel
