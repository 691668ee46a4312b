#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace quorvel::bench {

// One line of the terminal flood: 120 columns of letters with an SGR colour now and then,
// 3 % two-byte or three-byte characters and 2 % wide ones, then a reset and CR LF.
inline void appendTerminalFloodLine(QByteArray &out, QRandomGenerator &random)
{
    static const char *const wide[] = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xf0\x9f\x98\x80"};
    static const char *const narrow[] = {"\xc3\xa9", "\xc3\xbc", "\xe2\x82\xac"};
    int columns = 0;
    while (columns < 120) {
        if (random.bounded(20) == 0)
            out += "\x1b[3" + QByteArray::number(random.bounded(8)) + "m";
        const int pick = random.bounded(100);
        if (pick < 2 && columns < 119) {
            out += wide[random.bounded(3)];
            columns += 2;
        } else if (pick < 5) {
            out += narrow[random.bounded(3)];
            ++columns;
        } else {
            out += char('a' + random.bounded(26));
            ++columns;
        }
    }
    out += "\x1b[m\r\n";
}

} // namespace quorvel::bench
