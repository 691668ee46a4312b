#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <memory>

using namespace quorvel;

// Output that once showed differently depending on where the reads of it ended. Each case
// is fed whole, a byte at a time, and cut in two at every offset, and must show the same
// (xterm's) result every way.

namespace {

struct FaultsTerminal {
    explicit FaultsTerminal(int rows, int columns)
        : surface(rows, columns)
    {
        surface.setWriter([this](const QByteArray &bytes) { written += bytes; });
        surface.onTitle = [this](const QString &title) { titles << title; };
        surface.onDirectory = [this](const QString &folder) { folders << folder; };
    }
    TerminalSurface surface;
    QByteArray written;
    QStringList titles;
    QStringList folders;
};

// The reads to feed `bytes` in: whole, a byte at a time, and every cut in two.
QList<std::pair<QString, QList<QByteArray>>> faultsReadings(const QByteArray &bytes)
{
    QList<std::pair<QString, QList<QByteArray>>> readings;
    readings.append({QStringLiteral("whole"), {bytes}});
    QList<QByteArray> single;
    for (const char byte : bytes)
        single << QByteArray(1, byte);
    readings.append({QStringLiteral("a byte at a time"), single});
    for (qsizetype cut = 1; cut < bytes.size(); ++cut)
        readings.append({QStringLiteral("cut at %1").arg(cut), {bytes.left(cut), bytes.mid(cut)}});
    return readings;
}

// Feeds the bytes every way; `check` says what is wrong with the result (empty when
// nothing). Reports the first reading that goes wrong and how many do.
void faultsExpectEveryReading(
    const QByteArray &bytes, int rows, int columns, const std::function<QString(FaultsTerminal &)> &check)
{
    int failing = 0;
    QString first;
    const auto readings = faultsReadings(bytes);
    for (const auto &[name, reads] : readings) {
        FaultsTerminal terminal(rows, columns);
        for (const QByteArray &read : reads)
            terminal.surface.feed(read);
        const QString problem = check(terminal);
        if (problem.isEmpty())
            continue;
        if (failing++ == 0)
            first = name + QStringLiteral(": ") + problem;
    }
    EXPECT_EQ(failing, 0) << "wrong in " << failing << " of " << readings.size() << " readings; first "
                          << first.toStdString();
}

QString faultsRowText(const TerminalSurface &surface, int row)
{
    return surface.text(row, 0, row, surface.columns() - 1);
}

QString faultsScreenProblem(const TerminalSurface &surface, const QStringList &rows)
{
    for (int row = 0; row < rows.size(); ++row) {
        const QString shown = faultsRowText(surface, row);
        if (shown != rows.at(row))
            return QStringLiteral("row %1 shows \"%2\", not \"%3\"").arg(row).arg(shown, rows.at(row));
    }
    return {};
}

} // namespace

TEST(TerminalFaults, ScreenTextIsTheSameHoweverReadsCutTheOutput)
{
    const QString replacement(QChar(0xFFFD));
    struct Case {
        const char *name;
        QByteArray bytes;
        int columns;
        QStringList rows;
    };
    const Case cases[] = {
        // A combining mark after a character in the last column, with the wrap pending.
        {"mark on the last column", "abcdefghie\xcc\x81x", 10, {QString::fromUtf8("abcdefghie\xcc\x81"), "x"}},
        {"two marks on the last column", "abcdefghiu\xcc\x88\xcc\xa3.", 10,
            {QString::fromUtf8("abcdefghiu\xcc\x88\xcc\xa3"), "."}},
        {"mark on a wide character at the end", "abcdefgh\xe4\xb8\xad\xcc\x81y", 10,
            {QString::fromUtf8("abcdefgh\xe4\xb8\xad\xcc\x81"), "y"}},
        // DEC special graphics, chosen per character, after a non-ASCII one.
        {"line drawing after a Latin letter", "\xc3\xa9\x1b(0lqqk\x1b(Bq", 20, {QString::fromUtf8("é┌──┐q")}},
        {"line drawing after a wide character", "\xe4\xb8\xad\x1b(0x\x1b(B|", 20, {QString::fromUtf8("中│|")}},
        {"line drawing on both sides of a Latin letter", "\x1b(0q\xc3\xa9qq\x1b(Bq", 20, {QString::fromUtf8("─é──q")}},
        {"line drawing after a wide character in the same run", "\x1b(0\xe4\xb8\xadxx\x1b(B", 20,
            {QString::fromUtf8("中││")}},
        {"line drawing in G1, shifted in and out", "\xc3\xa9\x1b)0\x0emj\x0fq", 20, {QString::fromUtf8("é└┘q")}},
        // Invalid UTF-8: one U+FFFD per ill-formed sequence, whatever read it ends.
        {"truncated character before ASCII",
            "a\xe4\xb8"
            "b",
            20, {"a" + replacement + "b"}},
        {"truncated character before a whole one", "\xe4\xb8\xe4\xb8\xad", 20, {replacement + QString::fromUtf8("中")}},
        {"truncated character before an escape", "\xf0\x9f\x1b[1mX", 20, {replacement + "X"}},
        {"stray bytes", "\xc3\xa9\xff\xc3(\x80\xbfz", 20,
            {QString::fromUtf8("é") + replacement.repeated(2) + "(" + replacement.repeated(2) + "z"}},
        {"surrogate", "\xed\xa0\x80z", 20, {replacement.repeated(3) + "z"}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80z", 20, {replacement.repeated(4) + "z"}},
        {"character still unfinished", "ab\xe4\xb8", 20, {"ab"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        faultsExpectEveryReading(c.bytes, 4, c.columns,
            [&](FaultsTerminal &terminal) { return faultsScreenProblem(terminal.surface, c.rows); });
    }
}

TEST(TerminalFaults, TitleAndFolderSurviveBeingSplit)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString title;
        QString folder;
        QString row;
    };
    const Case cases[] = {
        {"title ended by BEL",
            "a\x1b]0;Build: 12 % done\x07"
            "b",
            "Build: 12 % done", {}, "ab"},
        {"title ended by ST, in UTF-8",
            "\x1b]2;Gr\xc3\xbc\xc3\x9f"
            "e \xe2\x80\x93 \xe4\xb8\xad\x1b\\x",
            QString::fromUtf8("Grüße – 中"), {}, "x"},
        {"folder", "\x1b]7;file://host/home/ada/my%20project\x1b\\$ ", {}, "file://host/home/ada/my%20project", "$"},
        {"folder then title", "\x1b]7;file://h/tmp\x07\x1b]0;ada@h: /tmp\x07ok", "ada@h: /tmp", "file://h/tmp", "ok"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        faultsExpectEveryReading(c.bytes, 3, 40, [&](FaultsTerminal &terminal) -> QString {
            if (!c.title.isEmpty() && (terminal.surface.title() != c.title || terminal.titles != QStringList {c.title}))
                return QStringLiteral("title \"%1\", reported %2")
                    .arg(terminal.surface.title(), terminal.titles.join(QStringLiteral(" | ")));
            if (!c.folder.isEmpty() && terminal.folders != QStringList {c.folder})
                return QStringLiteral("folders reported: %1").arg(terminal.folders.join(QStringLiteral(" | ")));
            return faultsScreenProblem(terminal.surface, {c.row});
        });
    }
}

TEST(TerminalFaults, EveryModeOfASequenceApplies)
{
    faultsExpectEveryReading("\x1b[?1049;2004hA", 5, 20, [](FaultsTerminal &terminal) -> QString {
        if (!terminal.surface.isAltScreen() || !terminal.surface.isBracketedPaste())
            return QStringLiteral("alternate screen %1, bracketed paste %2")
                .arg(terminal.surface.isAltScreen())
                .arg(terminal.surface.isBracketedPaste());
        return {};
    });
    faultsExpectEveryReading("main\x1b[?1049;2004h\x1b[?2004;1049l", 5, 20, [](FaultsTerminal &terminal) -> QString {
        if (terminal.surface.isAltScreen() || terminal.surface.isBracketedPaste())
            return QStringLiteral("still in the alternate screen or bracketed paste");
        return faultsScreenProblem(terminal.surface, {"main"});
    });
    // A click reported in the SGR encoding the second mode asks for.
    faultsExpectEveryReading("\x1b[?1000;1006h", 5, 20, [](FaultsTerminal &terminal) -> QString {
        if (terminal.surface.mouseMode() == 0)
            return QStringLiteral("no mouse reporting");
        terminal.surface.mouseMove(2, 4, Qt::NoModifier);
        terminal.surface.mouseButton(1, true, Qt::NoModifier);
        if (terminal.written != "\x1b[<0;5;3M")
            return QStringLiteral("click sent as %1").arg(QString::fromLatin1(terminal.written.toPercentEncoding()));
        return {};
    });
    // Both modes reset: the cursor hidden and the arrows back to their normal form.
    faultsExpectEveryReading("\x1b[?1h\x1b[?25;1l", 5, 20, [](FaultsTerminal &terminal) -> QString {
        if (terminal.surface.isCursorVisible())
            return QStringLiteral("cursor still shown");
        terminal.surface.sendKey(Qt::Key_Up, Qt::NoModifier, {});
        if (terminal.written != "\x1b[A")
            return QStringLiteral("Up sent as %1").arg(QString::fromLatin1(terminal.written.toPercentEncoding()));
        return {};
    });
}

TEST(TerminalFaults, StatusRequestsAreAnsweredOnce)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        // The whole answer, as a pattern.
        QString answer;
    };
    const Case cases[] = {
        {"unknown setting", "\x1bP$qx\x1b\\ok", R"(^\x1bP0\$r\x1b\\$)"},
        {"unknown longer setting", "\x1bP$qabc\x1b\\ok", R"(^\x1bP0\$r\x1b\\$)"},
        {"margins", "\x1b[2;5r\x1b[Hok\x1bP$qr\x1b\\", R"(^\x1bP1\$r2;5r\x1b\\$)"},
        {"graphic rendition", "\x1b[1;4mok\x1b[m\x1b[1;4m\x1bP$qm\x1b\\", R"(^\x1bP1\$r(0;)?(1;4|4;1)m\x1b\\$)"},
        {"cursor shape", "\x1b[4 qok\x1bP$q q\x1b\\", R"(^\x1bP1\$r4 q\x1b\\$)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRegularExpression answer(c.answer);
        faultsExpectEveryReading(c.bytes, 6, 20, [&](FaultsTerminal &terminal) -> QString {
            const QString written = QString::fromLatin1(terminal.written);
            if (!answer.match(written).hasMatch())
                return QStringLiteral("answered %1").arg(QString::fromLatin1(terminal.written.toPercentEncoding()));
            return faultsScreenProblem(terminal.surface, {"ok"});
        });
    }
}

// Strings that look like status requests behind other bytes, which once crashed the
// terminal (a reply formatted from a wild pointer) or were answered depending on where a
// read ended: never a crash, the text after them shown, and the same answer (if any)
// however the reads fall.
TEST(TerminalFaults, RequestLookalikesAnswerAlikeAtEveryCut)
{
    for (const QByteArray &bytes : {QByteArray("\x1bP]$qx\x1b\\ok"), QByteArray("\x1bP ]$qx\x1b\\ok"),
             QByteArray("\x1bP1$qm\x1b\\ok"), QByteArray("\x1bP1$qx\x1b\\ok")}) {
        SCOPED_TRACE(bytes.toPercentEncoding().toStdString());
        FaultsTerminal whole(4, 20);
        whole.surface.feed(bytes);
        faultsExpectEveryReading(bytes, 4, 20, [&](FaultsTerminal &terminal) -> QString {
            if (terminal.written != whole.written)
                return QStringLiteral("answered %1, where the whole read answered %2")
                    .arg(QString::fromLatin1(terminal.written.toPercentEncoding()),
                        QString::fromLatin1(whole.written.toPercentEncoding()));
            return faultsScreenProblem(terminal.surface, {"ok"});
        });
    }
}
