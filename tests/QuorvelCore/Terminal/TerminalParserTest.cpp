#include "QuorvelCore/Terminal/TerminalParser.h"

#include "support/QStringPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The parser's output as short texts: "P:" printed text (runs joined), "X:" a control in
// hex, "E:"/"C:" a sequence as leader, parameters (sub-parameters after colons, absent
// ones empty), intermediates and final, "O:" an OSC's text, "D:" a DCS and its data.
class TerminalParserRecorder final : public TerminalParserHandler {
public:
    QStringList events;

    static QString sequenceText(const TerminalSequence &sequence)
    {
        QString text;
        if (sequence.leader)
            text += QLatin1Char(sequence.leader);
        QStringList parameters;
        for (const TerminalSequence::Parameter &parameter : sequence.parameters) {
            QString item = parameter.value < 0 ? QString() : QString::number(parameter.value);
            for (int sub : parameter.subParameters)
                item += QLatin1Char(':') + (sub < 0 ? QString() : QString::number(sub));
            parameters.append(item);
        }
        text += parameters.join(QLatin1Char(';'));
        for (char intermediate : sequence.intermediates)
            text += QLatin1Char(intermediate);
        return text + QLatin1Char(sequence.final);
    }

    void print(char32_t character) override
    {
        const QString text = QString::fromUcs4(&character, 1);
        if (!events.isEmpty() && events.last().startsWith(u"P:"))
            events.last() += text;
        else
            events.append(u"P:"_qs + text);
    }
    void execute(char32_t control) override { events.append(u"X:"_qs + QString::number(uint(control), 16)); }
    void escapeDispatch(const TerminalSequence &sequence) override { events.append(u"E:"_qs + sequenceText(sequence)); }
    void csiDispatch(const TerminalSequence &sequence) override { events.append(u"C:"_qs + sequenceText(sequence)); }
    void oscDispatch(const QByteArray &text) override { events.append(u"O:"_qs + QString::fromUtf8(text)); }
    void dcsDispatch(const TerminalSequence &sequence, const QByteArray &data) override
    {
        events.append(u"D:"_qs + sequenceText(sequence) + u'|' + QString::fromUtf8(data));
    }
};

QStringList terminalParserEvents(const QByteArray &bytes)
{
    TerminalParserRecorder recorder;
    TerminalParser parser(recorder);
    parser.feed(bytes);
    return recorder.events;
}

TEST(TerminalParser, SequencesControlsAndText)
{
    const QString fffd = QString(QChar(0xFFFD));
    const struct {
        QByteArray bytes;
        QStringList events;
    } cases[] = {
        {"ab\r\nc", {"P:ab", "X:d", "X:a", "P:c"}},
        {"\x1b[H\x1b[12;40H\x1b[;5H", {"C:H", "C:12;40H", "C:;5H"}},
        {"\x1b[?1049h\x1b[?25;1000;1006l", {"C:?1049h", "C:?25;1000;1006l"}},
        {"\x1b[38:2::255:128:0m\x1b[4:3m\x1b[1;38;5;196m", {"C:38:2::255:128:0m", "C:4:3m", "C:1;38;5;196m"}},
        {"\x1b[>c\x1b[ q\x1b[2 q\x1b[!p", {"C:>c", "C: q", "C:2 q", "C:!p"}},
        {"\x1b"
         "7\x1b"
         "8\x1b(0\x1b)B\x1b#8\x1bM\x1b"
         "c",
            {"E:7", "E:8", "E:(0", "E:)B", "E:#8", "E:M", "E:c"}},
        // A C0 control inside a sequence acts at once; the sequence goes on.
        {"\x1b[1\n2H", {"X:a", "C:12H"}},
        // OSC ends with BEL, with ESC \, or with the UTF-8 form of ST; its text is UTF-8.
        {"\x1b]0;t\xc3\xa9st\x07x", {"O:0;t\xc3\xa9st", "P:x"}},
        {"\x1b]7;file://h/p\x1b\\y", {"O:7;file://h/p", "P:y"}},
        {"\x1b]2;a\xc2\x9cz", {"O:2;a", "P:z"}},
        // ESC inside a string ends it and starts the next sequence.
        {"\x1b]2;a\x1b[2J", {"O:2;a", "C:2J"}},
        {"\x1bP$qm\x1b\\", {"D:$q|m"}},
        {"\x1bP1$r0m\x1b\\", {"D:1$r|0m"}},
        {"\x1bX hidden \x1b\\\x1b^pm\x1b\\\x1b_apc\x1b\\ok", {"P:ok"}},
        // CAN and SUB cancel what was under way.
        {"\x1b[12\x18x\x1b]0;t\x1az", {"X:18", "P:x", "X:1a", "P:z"}},
        // 8-bit C1 controls as UTF-8: CSI, and NEL executed.
        {"\xc2\x9b"
         "5A\xc2\x85",
            {"C:5A", "X:85"}},
        // A leader after parameters, or a digit after intermediates, spoils the sequence.
        {"\x1b[1?h\x1b[ 1hz", {"P:z"}},
        // Invalid UTF-8: one U+FFFD for each broken part.
        {"a\xff"
         "b",
            {"P:a" + fffd + "b"}},
        {"\xe2\x82z", {"P:" + fffd + "z"}},
        {"\xc0\xaf", {"P:" + fffd + fffd}},
        {"\xed\xa0\x80", {"P:" + fffd + fffd + fffd}},
        {"\xf4\x90\x80\x80", {"P:" + fffd + fffd + fffd + fffd}},
        {"\xf0\x9f\x98\x80\xe2\x82\xac", {"P:\xf0\x9f\x98\x80\xe2\x82\xac"}},
        // A broken character before an escape does not swallow it.
        {"\xe2\x1b[m", {"P:" + fffd, "C:m"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(terminalParserEvents(c.bytes), c.events) << c.bytes.toStdString();
}

TEST(TerminalParser, OversizedSequencesAndStringsAreDroppedWhole)
{
    QByteArray manyParameters = "\x1b[";
    for (int index = 0; index < TerminalParser::maxParameters + 1; ++index)
        manyParameters += "1;";
    manyParameters += "mok";
    EXPECT_EQ(terminalParserEvents(manyParameters), QStringList {u"P:ok"_qs});

    EXPECT_EQ(terminalParserEvents("\x1b[99999999999H"), QStringList {u"C:65535H"_qs});
    EXPECT_EQ(terminalParserEvents("\x1b!!!Fz"), QStringList {u"P:z"_qs}) << "three intermediates";

    const QByteArray longTitle = "\x1b]2;" + QByteArray(TerminalParser::maxStringLength, 'x') + "\x07" + "after";
    EXPECT_EQ(terminalParserEvents(longTitle), QStringList {u"P:after"_qs});
    const QByteArray fullTitle = "\x1b]2;" + QByteArray(TerminalParser::maxStringLength - 2, 'x') + "\x07";
    EXPECT_EQ(terminalParserEvents(fullTitle).size(), 1);
}

// The same bytes give the same output however the reads cut them.
TEST(TerminalParser, ReadBoundariesChangeNothing)
{
    const QByteArray stream = "pr\xc3\xa9"
                              "fix \x1b[1;31mred\x1b[0m \x1b]0;t\xc3\xaftle\x1b\\\x1b]7;file://host/tmp\x07"
                              "\xe2\x94\x80\xf0\x9f\x98\x80 \x1b(0qq\x1b(B\x1bP$qm\x1b\\\xc2\x9b?25l\xff\xe2\x82"
                              "z\x1b[38:2::1:2:3m\x1b[?1049;2004h done\r\n";
    const QStringList whole = terminalParserEvents(stream);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        TerminalParserRecorder recorder;
        TerminalParser parser(recorder);
        parser.feed(stream.left(cut));
        parser.feed(stream.mid(cut));
        ASSERT_EQ(recorder.events, whole) << "cut at " << cut;
    }
    TerminalParserRecorder recorder;
    TerminalParser parser(recorder);
    for (char byte : stream)
        parser.feed(&byte, 1);
    EXPECT_EQ(recorder.events, whole) << "one byte at a time";
}

TEST(TerminalParser, ResetDropsWhatIsUnfinished)
{
    TerminalParserRecorder recorder;
    TerminalParser parser(recorder);
    parser.feed("\x1b]0;half");
    parser.reset();
    parser.feed("\xe2\x82");
    parser.reset();
    parser.feed("ok\x07");
    EXPECT_EQ(recorder.events, (QStringList {u"P:ok"_qs, u"X:7"_qs}));
}

} // namespace
