#pragma once

#include "support/QStringPrinter.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <gtest/gtest-printers.h>

#include <ostream>

// Readable failure messages for QStrings and Qt's geometry values. Every test source of the
// diagram package includes it, so that every instantiation of the test framework's printers
// sees the same functions.
inline void PrintTo(const QPointF &point, std::ostream *out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}

inline void PrintTo(const QSizeF &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height();
}

inline void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

// Hashes print their entries in their own order, enough to tell what differs.
template<typename Key, typename Value>
void PrintTo(const QHash<Key, Value> &hash, std::ostream *out)
{
    *out << "{";
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        *out << " " << ::testing::PrintToString(it.key()) << ": " << ::testing::PrintToString(it.value());
    *out << " }";
}
