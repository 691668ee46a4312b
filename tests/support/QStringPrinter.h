#pragma once

#include <QString>

#include <ostream>

// Shows QStrings as readable text in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toUtf8().replace("\r", "\\r").replace("\n", "\\n").toStdString() << '"';
}
