// The Board's drag record: what a card writes reads back unchanged, only texts under 2,000
// UTF-8 bytes are read at all, and anything but a well-typed JSON object is no record.
#include "QuorvelCore/Board/BoardDrag.h"

#include "support/QStringPrinter.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace quorvel {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// BoardDrag. In the unnamed namespace below it would be passed over, and a failure would not show
// the record this way.
void PrintTo(const BoardDrag &drag, std::ostream *out)
{
    *out << drag.projectID.toString().toStdString() << " " << drag.section.toStdString() << " \""
         << drag.text.toStdString() << '"';
}
} // namespace quorvel

namespace {

// Given in lower case on purpose: the written record must show it in upper case, so simply passing
// the text through would fail.
const QUuid boardDragProject = QUuid::fromString(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s);

BoardDrag boardDragOf(const QString &text, const QString &section = u"next"_s)
{
    return BoardDrag {boardDragProject, section, text};
}

TEST(BoardDrag, WritesOneCompactObjectWithAnUpperCaseIdentifier)
{
    // Compared as a whole string, which fixes the key order, the lack of white space and the
    // escapes: the quotes get a backslash, the slash stays as it is.
    EXPECT_EQ(boardDragOf(u"Ship 1.0 / \"beta\""_s).dragText(),
        uR"({"projectID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","section":"next","text":"Ship 1.0 / \"beta\""})"_s);
}

TEST(BoardDrag, TaskTextsComeBackUnchanged)
{
    // Each text strains a different step: quotes and backslashes need JSON escapes, a literal \n
    // must not turn into a line feed, and emoji take surrogate pairs and joiners.
    const QString texts[] = {
        u"Say \"hello\" to the 'team'"_s,
        u"Escape C:\\Users\\ada\\ and \\n literally"_s,
        u"Read docs/api/v2 and https://example.com/a?b=c"_s,
        u"Ship it 🚀 with 👩‍👩‍👧‍👦 and 🇩🇪"_s,
        u"Café crème, naïve façade, Ångström, ß"_s,
        u"</script><b>bold</b> & 'quotes' \u2019 \u00b7"_s,
        u"x"_s,
    };
    for (const QString &text : texts) {
        for (const QString &section : {u"now"_s, u"next"_s, u"blocked"_s, u"done"_s}) {
            const BoardDrag drag = boardDragOf(text, section);
            const QString written = drag.dragText();
            // The reader takes a QString or UTF-8 bytes, and both ways must give the same record.
            EXPECT_EQ(BoardDrag::fromDragText(written), drag) << written.toStdString();
            EXPECT_EQ(BoardDrag::fromDragText(written.toUtf8()), drag) << written.toStdString();
        }
    }
}

TEST(BoardDrag, ReadsOnlyTextsUnderTwoThousandBytes)
{
    // Emoji make the UTF-8 length differ from the UTF-16 length, so the check must count bytes.
    const BoardDrag drag = boardDragOf(QString(u"🚀"_s).repeated(200));
    // A rocket takes 4 bytes in UTF-8 but 2 units in UTF-16. The object around the text takes 79,
    // so 200 rockets write 879 bytes but only 479 units.
    const QByteArray written = drag.dragText().toUtf8();
    ASSERT_LT(written.size(), 1999);
    // JSON allows white space after the object, so the padding changes the length and not the
    // record. Any difference in the results comes from the size limit alone.
    const QByteArray at1999 = written + QByteArray(1999 - written.size(), ' ');
    const QByteArray at2000 = written + QByteArray(2000 - written.size(), ' ');
    // 2000 bytes here are 1600 UTF-16 units. A limit that counted units would let this text
    // through, and the refusal below would fail.
    ASSERT_LT(QString::fromUtf8(at2000).size(), 2000);

    EXPECT_EQ(BoardDrag::fromDragText(at1999), drag);
    EXPECT_EQ(BoardDrag::fromDragText(QString::fromUtf8(at1999)), drag);
    EXPECT_EQ(BoardDrag::fromDragText(at2000), std::nullopt);
    EXPECT_EQ(BoardDrag::fromDragText(QString::fromUtf8(at2000)), std::nullopt);

    // A card whose text writes 2,000 bytes or more can be dragged, and nothing reads it.
    const BoardDrag tooLong = boardDragOf(QString(u"👩‍👩‍👧‍👦"_s).repeated(100));
    // One family is four emoji of 4 bytes and three joiners of 3, so 25 bytes; a hundred make
    // 2500, plus the 79 around them. In UTF-16 the whole is only 1179 units, again below the
    // limit.
    EXPECT_GE(tooLong.dragText().toUtf8().size(), 2000);
    EXPECT_EQ(BoardDrag::fromDragText(tooLong.dragText()), std::nullopt);
    // A huge plain text is refused without being converted.
    EXPECT_EQ(BoardDrag::fromDragText(QString(5'000'000, u'a')), std::nullopt);
}

TEST(BoardDrag, ReadsStrictly)
{
    const QString id = u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    struct Case {
        const char *name;
        QString text;
        // No value means that the text must be refused as a whole; there is no partly filled
        // record.
        std::optional<BoardDrag> expected;
    };
    // The first four rows are read, the rest refused. The section may be any string, even an empty
    // one, but all three keys must be present and be strings. QUuid::fromString accepts an
    // identifier in braces, so a reader relying on it alone would let that row through.
    const Case cases[] = {
        {"a section that names none", uR"({"projectID":"%1","section":"later","text":"Plan"})"_s.arg(id),
            boardDragOf(u"Plan"_s, u"later"_s)},
        {"escaped slash and unicode", uR"({"projectID":"%1","section":"now","text":"a\/b \u00e9"})"_s.arg(id),
            boardDragOf(u"a/b é"_s, u"now"_s)},
        {"lower-case identifier, other key order, white space, extra keys",
            uR"(  { "text" : "Plan", "extra": [1, {"x": null}], "section": "next", "projectID": "%1" }
)"_s.arg(id.toLower()),
            boardDragOf(u"Plan"_s)},
        {"an empty text", uR"({"projectID":"%1","section":"","text":""})"_s.arg(id), boardDragOf({}, {})},
        {"not JSON", u"Buy milk"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"an array", uR"([{"projectID":"%1","section":"next","text":"Plan"}])"_s.arg(id), std::nullopt},
        {"a string", uR"("Plan")"_s, std::nullopt},
        {"trailing text", uR"({"projectID":"%1","section":"next","text":"Plan"} x)"_s.arg(id), std::nullopt},
        {"no text", uR"({"projectID":"%1","section":"next"})"_s.arg(id), std::nullopt},
        {"no section", uR"({"projectID":"%1","text":"Plan"})"_s.arg(id), std::nullopt},
        {"no identifier", uR"({"section":"next","text":"Plan"})"_s, std::nullopt},
        {"braced identifier", uR"({"projectID":"{%1}","section":"next","text":"Plan"})"_s.arg(id), std::nullopt},
        {"identifier without hyphens",
            uR"({"projectID":"E621E1F8C36C495A93FC0C247A3E6E5F","section":"next","text":"Plan"})"_s, std::nullopt},
        {"identifier as a number", uR"({"projectID":7,"section":"next","text":"Plan"})"_s, std::nullopt},
        {"text as a number", uR"({"projectID":"%1","section":"next","text":7})"_s.arg(id), std::nullopt},
        {"text null", uR"({"projectID":"%1","section":"next","text":null})"_s.arg(id), std::nullopt},
        {"text as an array", uR"({"projectID":"%1","section":"next","text":["Plan"]})"_s.arg(id), std::nullopt},
        {"section as a Boolean", uR"({"projectID":"%1","section":true,"text":"Plan"})"_s.arg(id), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BoardDrag::fromDragText(c.text), c.expected) << c.name;
}

TEST(BoardDrag, TravelsAsItsOwnTypeAndAsPlainText)
{
    const BoardDrag drag = boardDragOf(u"Plan the launch"_s);
    // The caller owns the returned object, so the unique_ptr deletes it; in a real drag it would
    // go to the QDrag instead.
    const std::unique_ptr<QMimeData> data(drag.mimeData());
    // Both formats carry the same JSON, so a target that knows only plain text receives the full
    // record too.
    EXPECT_EQ(data->data(BoardDrag::mimeType), drag.dragText().toUtf8());
    EXPECT_EQ(data->text(), drag.dragText());
    EXPECT_EQ(BoardDrag::fromMimeData(*data), drag);

    // The own type counts first; when it holds no record, the plain text is read.
    const BoardDrag other = boardDragOf(u"Other"_s, u"done"_s);
    QMimeData both;
    both.setData(BoardDrag::mimeType, other.dragText().toUtf8());
    both.setText(drag.dragText());
    // Both formats hold a valid record here, and the two differ, so the result shows which one was
    // read first.
    EXPECT_EQ(BoardDrag::fromMimeData(both), other);
    both.setData(BoardDrag::mimeType, "not a record");
    EXPECT_EQ(BoardDrag::fromMimeData(both), drag);

    QMimeData plain;
    plain.setText(u"Buy milk"_s);
    // This looks at the formats on offer and not at their content: "Buy milk" may hold a record
    // until it is actually read, while a picture alone is ruled out at once.
    EXPECT_TRUE(BoardDrag::mayHoldRecord(plain));
    EXPECT_EQ(BoardDrag::fromMimeData(plain), std::nullopt);
    QMimeData picture;
    picture.setData(u"image/png"_s, "\x89PNG");
    EXPECT_FALSE(BoardDrag::mayHoldRecord(picture));
    EXPECT_EQ(BoardDrag::fromMimeData(picture), std::nullopt);
}

} // namespace
