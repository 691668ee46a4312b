/*
 * Rewrites one kind of SGR mouse report and returns nothing for other input, taking the bytes as
 * exactly one whole report.
 */
#include "QuorvelCore/Terminal/TerminalMouse.h"

#include <QList>

#include <charconv>
#include <cstdint>

namespace quorvel::TerminalMouse {

std::optional<QByteArray> fixedReport(const QByteArray &bytes)
{
    // The shortest report, ESC [ < 0 ; 1 ; 1 m, has nine bytes.
    if (bytes.size() < 9 || bytes[0] != '\x1b' || bytes[1] != '[' || bytes[2] != '<' || bytes.back() != 'm')
        return std::nullopt;
    const QByteArray inner = bytes.mid(3, bytes.size() - 4);
    const QList<QByteArray> fields = inner.split(';');
    if (fields.size() != 3)
        return std::nullopt;
    for (const QByteArray &field : fields) {
        if (field.isEmpty())
            return std::nullopt;
        for (const char c : field) {
            if (c < '0' || c > '9')
                return std::nullopt;
        }
    }
    std::int64_t code = 0;
    const QByteArray &first = fields[0];
    // Digits alone do not ensure a usable number: a code too large for 64 bits fails here.
    const auto parsed = std::from_chars(first.constData(), first.constData() + first.size(), code);
    if (parsed.ec != std::errc() || parsed.ptr != first.constData() + first.size())
        return std::nullopt;
    if ((code & 32) == 0)
        return std::nullopt;
    // Code 32 becomes 35, while column and row are copied as written.
    return QByteArray("\x1b[<") + QByteArray::number(qint64(code | 3)) + ';' + fields[1] + ';' + fields[2] + 'M';
}

} // namespace quorvel::TerminalMouse
