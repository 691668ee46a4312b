/*
 * Pins the rules for trimming, splitting, counting, shortening, comparing and displaying Unicode
 * text. Many tests are tables of an input and its exact result. Others check one function against
 * another, such as prefixes and the grapheme walk against the full split, or code-point order
 * against the order of UTF-8 bytes. Several functions differ in small ways, above all in what
 * counts as a line break, a character or an equal text, so a change to one can break an agreement
 * checked here.
 */
#include "QuorvelShared/Foundation/TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quorvel;

namespace {

// Builds text from exact UTF-16 units and stops at the first zero unit, so cases that need U+0000
// prepend a QChar instead.
QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(TextRules, TrimmingKeepsLineBreaksUnlessAsked)
{
    // One input with the results of both trimming functions.
    struct Case {
        QString text, trimmed, withLineBreaks;
    };
    // In the third case plain trimming drops the first space and stops at the CR, so the space
    // after U+2028 stays. At the other end U+000C counts as a line break and stops it at once.
    const Case cases[] = {
        {u(u" \t\u00A0a b\u3000\u2009"), u(u"a b"), u(u"a b")},
        {u(u"\na\n"), u(u"\na\n"), u(u"a")},
        {u(u" \r\n\u0085\u2028 a \u2029\u000B\u000C"), u(u"\r\n\u0085\u2028 a \u2029\u000B\u000C"), u(u"a")},
        {u(u"\u200Ba\u200B"), u(u"\u200Ba\u200B"), u(u"\u200Ba\u200B")}, // zero-width space is Cf, not Zs
        {u(u"   "), QString(), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trimmed(c.text), c.trimmed) << c.text.toStdString();
        EXPECT_EQ(trimmedWithLineBreaks(c.text), c.withLineBreaks) << c.text.toStdString();
    }
}

TEST(TextRules, Splitters)
{
    // Mixes CR LF, a lone CR, U+2028 and LF, and ends with a break, so that each function shows
    // which of them it honours.
    const QString text = u(u"a\r\nb\rc\u2028d\ne\n");
    // CR and LF each cut here, so CR LF leaves an empty piece between "a" and "b". The break at
    // the end leaves an empty last piece.
    EXPECT_EQ(splitAtLineBreaks(text),
              (QStringList{"a", "", "b", "c", "d", "e", ""}));
    EXPECT_EQ(splitAtLineFeeds(text), (QStringList{"a\r", u(u"b\rc\u2028d"), "e", ""}));
    // Splitting at line feeds loses nothing, because the CR stays with its piece.
    EXPECT_EQ(splitAtLineFeeds(text).join(QLatin1Char('\n')), text);
    EXPECT_EQ(normalizedLineEndings(text), u(u"a\nb\rc\u2028d\ne\n"));
    // One pass, not repeated: the first CR stays, CR LF becomes LF, and the last LF follows. The
    // result holds a new CR LF that is left alone.
    EXPECT_EQ(normalizedLineEndings("\r\r\n\n"), "\r\n\n");

    // Empty text is one empty line, not zero lines.
    EXPECT_EQ(splitAtLineBreaks(QString()), QStringList{QString()});
    EXPECT_EQ(splitAtLineFeeds(QString()), QStringList{QString()});

    // One line: each break a space, CR LF one space.
    EXPECT_EQ(lineBreaksAsSpaces(text), u"a b c d e "_qs);
    // CR CR LF gives two spaces, one for the lone CR and one for the pair.
    EXPECT_EQ(lineBreaksAsSpaces(u(u"x\u000By\u000Cz\u0085w\u2029v\r\r\n")), u"x y z w v  "_qs);
}

TEST(TextRules, GraphemeClustersAreCharacters)
{
    const QString family = u(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji, 8 units
    const QString flag = u(u"\U0001F1E9\U0001F1EA");
    const QString accented = u(u"e\u0301");
    // Five characters in far more UTF-16 units. CR LF counts as one character here, although
    // splitAtLineBreaks cuts it twice.
    const QString text = family + flag + accented + "\r\n" + "x";
    EXPECT_EQ(graphemeCount(text), 5);
    EXPECT_EQ(graphemes(text), (QStringList{family, flag, accented, "\r\n", "x"}));
    EXPECT_EQ(graphemePrefix(text, 2), family + flag);
    // A count beyond the end gives the whole text.
    EXPECT_EQ(graphemePrefix(text, 99), text);
    EXPECT_EQ(graphemePrefix(text, 0), QString());
    EXPECT_EQ(graphemeCount(QString()), 0);

    // Flags pair up regional indicators, also right after an emoji; an odd one stands alone.
    const QString thumb = u(u"\U0001F44D\U0001F3FD");
    const QString france = u(u"\U0001F1EB\U0001F1F7");
    const QString lone = u(u"\U0001F1EA");
    // Five regional indicators in a row pair up from the left as 2 + 2 + 1. The skin tone before
    // them belongs to the thumb and must not upset the pairing.
    EXPECT_EQ(graphemes(thumb + flag + france + lone + "a"), (QStringList{thumb, flag, france, lone, "a"}));
    EXPECT_EQ(graphemes("x" + flag + france), (QStringList{"x", flag, france}));
}

TEST(TextRules, PrefixesAgreeWithTheWholeSplitOnLongTexts)
{
    // Long clusters (a letter with 300 marks) and flag runs make prefixes look further
    // ahead than their count.
    const QString zalgo = "z" + QString(300, QChar(0x0301));
    // Nine characters: a, b, the emoji, two flags, a lone indicator, x, CR LF and the letter with
    // its marks. Twenty repeats make 180.
    const QString piece = u(u"ab\U0001F600\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EAx\r\n") + zalgo;
    QString text;
    for (int i = 0; i < 20; ++i)
        text += piece;
    const QStringList all = graphemes(text);
    // The split serves as the reference for all checks below, so it must first be shown to lose
    // nothing.
    ASSERT_EQ(all.join(QString()), text);
    EXPECT_EQ(graphemeCount(text), all.size());
    // Runs one past the end to cover a limit larger than the text.
    for (qsizetype n = 1; n <= all.size() + 1; ++n) {
        EXPECT_EQ(graphemePrefix(text, n), all.mid(0, n).join(QString())) << n;
        const QString shortened = shortenedWithEllipsis(text, n);
        // The ellipsis counts towards the limit. With 180 characters, n = 5 keeps four and adds
        // the ellipsis, and n = 1 leaves the ellipsis alone.
        if (n >= all.size())
            EXPECT_EQ(shortened, text) << n;
        else
            EXPECT_EQ(shortened, all.mid(0, n - 1).join(QString()) + u(u"\u2026")) << n;
    }
}

TEST(TextRules, GraphemeWalkEndsWhereTheSplitCuts)
{
    // Rebuilds the pieces from the walk. Each next() gives the offset where the current character
    // ends, which is also where the next one starts, and -1 when the text is used up. For empty
    // text the first call gives -1, so no piece is added.
    const auto walked = [](const QString &text) {
        QStringList pieces;
        GraphemeWalk walk(text);
        qsizetype start = 0;
        for (qsizetype end; (end = walk.next()) != -1; start = end)
            pieces.append(text.mid(start, end - start));
        // Asking again after the end must keep giving -1.
        EXPECT_EQ(walk.next(), -1);
        return pieces;
    };
    // The cases put plain ASCII next to characters that join with it, since a boundary after an
    // ASCII letter depends on what follows: "e" ends at once before "x", but not before U+0301.
    const QString cases[] = {
        QString(),
        "select 1;\n",
        "a\r\nb\r\r\n\n\rc",
        u(u"\r\u0301"), // a mark after CR stands alone
        u(u"e\u0301x"),
        u(u"ab\u0301\u0302 c\u0308"),
        u(u"\u0600" "12"), // a prepended number sign joins the ASCII digit after it
        u(u"x\u0600a b"),
        u(u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EA a"),
        u(u"a\U0001F44D\U0001F3FD\u200D\U0001F468b"),
        u(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        u(u"\u1100\u1161\u11A8 \uAC00\u11A8x"), // Hangul syllables
        u(u"\u0915\u094D\u0937a\u093F"), // Devanagari with a spacing mark
        u(u"caf\u00E9 \"\u00FCber\" a\u200Db"),
        u(u"z") + QString(300, QChar(0x0301)) + "!",
        u(u"\xD800" u"a\xDC00" u"b"), // unpaired surrogates
    };
    for (const QString &text : cases)
        EXPECT_EQ(walked(text), graphemes(text)) << text.toStdString();

    QString dump;
    // A long text of mostly ASCII lines, each with an accent, a flag and CR LF, checks that
    // offsets do not drift over thousands of steps.
    for (int i = 0; i < 2000; ++i)
        dump += u(u"CREATE TABLE \"caf\u00E9s\" (id int); -- e\u0301\U0001F1E9\U0001F1EA\r\n");
    EXPECT_EQ(walked(dump), graphemes(dump));
}

TEST(TextRules, ShortenedWithEllipsisCountsCharacters)
{
    // 59 letters and one accented letter make 60 characters but 61 UTF-16 units, so a limit
    // counted in units would cut this text.
    const QString sixty = QString(59, QLatin1Char('a')) + u(u"e\u0301");
    EXPECT_EQ(shortenedWithEllipsis(sixty, 60), sixty);
    const QString sixtyOne = sixty + "b";
    const QString cut = shortenedWithEllipsis(sixtyOne, 60);
    // The accented letter goes as a whole, together with the "b", to make room for the ellipsis.
    EXPECT_EQ(cut, QString(59, QLatin1Char('a')) + u(u"\u2026"));
    EXPECT_EQ(graphemeCount(cut), 60);
}

TEST(TextRules, CutWithEllipsisKeepsWholeCharacters)
{
    const QString thumb = u(u"\U0001F44D\U0001F3FD"); // an emoji with a skin tone: one character
    const QString accented = u(u"e\u0301");
    const QString ellipsis = u(u"\u2026");
    struct Case {
        QString text;
        qsizetype keep;
        QString cut;
    };
    // Here the ellipsis comes on top of the kept characters. "abcd" with 3 gives "abc" and the
    // ellipsis, where shortenedWithEllipsis would keep just "ab".
    const Case cases[] = {
        {"abc", 3, "abc"},                                  // keep characters: unchanged
        {"abcd", 3, "abc" + ellipsis},                      // keep + 1: cut
        {"ab" + thumb, 3, "ab" + thumb},                    // 4 UTF-16 units, 3 characters
        {"ab" + thumb + "c", 3, "ab" + thumb + ellipsis},   // the cut falls after the whole emoji
        {"a" + thumb + "bc", 1, "a" + ellipsis},            // and never inside it
        {accented + accented, 1, accented + ellipsis},
        {"a", 0, ellipsis},
        {QString(), 0, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutWithEllipsis(c.text, c.keep), c.cut) << c.text.toStdString() << " / " << c.keep;
}

TEST(TextRules, CollapsedWhiteSpace)
{
    // Each run of white space, line breaks included, becomes one space, and runs at the ends
    // vanish. "a", CR LF, "b", CR LF thus gives "a b".
    const struct {
        QString text, collapsed;
    } cases[] = {
        {u(u"  a\tb  "), "a b"},
        {u(u"a\r\nb\r\n"), "a b"},
        {u(u"a\u00A0\u00A0b"), "a b"},
        {u(u"a\u2028b\u2029\u3000c"), "a b c"},
        {u(u"\t\u0085 a \u000B\u000C b \u202F"), "a b"},
        {u(u"a\u200Bb"), u(u"a\u200Bb")}, // zero-width space is no White_Space
        {u(u" \r\n\t "), QString()},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(collapsedWhiteSpace(c.text), c.collapsed) << c.text.toStdString();
}

TEST(TextRules, ComposedOrderSortsDecomposedAsPrecomposed)
{
    // Composed, this is "é" followed by "z", and the next text is "é" followed by "a". The second
    // letter must therefore decide their order, whichever way the accent is stored.
    const QString decomposed = u(u"e\u0301z");
    const QString precomposed = u(u"\u00E9a");
    const QString privateUse = u(u"\uE000");
    const QString emoji = u(u"\U0001F600");
    // Plain code-point order puts "e" + U+0301 before "f"; composed, it is "é" (U+00E9).
    EXPECT_TRUE(codePointLess(decomposed, "f"));
    // U+E000 comes before the emoji by code point, although the emoji's first UTF-16 unit, D83D,
    // is smaller.
    const QStringList expected{"e", "f", precomposed, decomposed, privateUse, emoji};
    QStringList names{emoji, decomposed, "f", privateUse, precomposed, "e"};
    std::sort(names.begin(), names.end(), composedCodePointLess);
    EXPECT_EQ(names, expected);
    QStringList byKey{emoji, decomposed, "f", privateUse, precomposed, "e"};
    // Comparing ready-made keys must sort just as the comparer does, so that either can be used.
    std::sort(byKey.begin(), byKey.end(),
              [](const QString &a, const QString &b) { return composedSortKey(a) < composedSortKey(b); });
    EXPECT_EQ(byKey, expected);
    EXPECT_EQ(composedSortKey(u(u"e\u0301")), composedSortKey(u(u"\u00E9")));
    // Two spellings of one text are equal, so neither sorts before the other, as std::sort
    // requires of equal items.
    EXPECT_FALSE(composedCodePointLess(u(u"e\u0301"), u(u"\u00E9")));
}

TEST(TextRules, CanonicallyEquivalentTextsAreEqual)
{
    struct Case {
        QString a, b;
        bool equal;
    };
    // The pairs marked false show the limits: case, white space and compatibility forms such as
    // the fi ligature still make a difference.
    const Case cases[] = {
        {u(u"Caf\u00E9"), u(u"Cafe\u0301"), true},          // NFC and NFD
        {u(u"\u212B"), u(u"\u00C5"), true},                 // Angstrom sign and Å
        {u(u"\u212B"), u(u"A\u030A"), true},
        {u(u"\uD55C"), u(u"\u1112\u1161\u11AB"), true},     // Hangul syllable and its jamo
        {u(u"q\u0307\u0323"), u(u"q\u0323\u0307"), true}, // marks in canonical order
        {"Ship 1.0", "Ship 1.0", true},
        {u(u"Caf\u00E9"), "Cafe", false},
        {"ship", "Ship", false},
        {u(u"\uFB01"), "fi", false}, // compatibility forms stay apart
        {"", " ", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal) << c.a.toStdString() << " / " << c.b.toStdString();
        // Equal keys must mean equal texts and the reverse, so that a key can stand in for the
        // comparison.
        EXPECT_EQ(canonicalKey(c.a) == canonicalKey(c.b), c.equal) << c.a.toStdString();
    }
    // The key is the composed spelling, not merely some value shared by both.
    EXPECT_EQ(canonicalKey(u(u"Cafe\u0301")), u(u"Caf\u00E9"));
}

TEST(TextRules, CodePointOrderIsNotUtf16Order)
{
    const QString astral = u(u"\U0001F600");      // surrogates D83D DE00
    const QString high = u(u"\uFFFD");            // above the surrogates in UTF-16
    EXPECT_LT(QString::compare(astral, high), 0); // UTF-16 order puts the emoji first
    EXPECT_TRUE(codePointLess(high, astral));
    EXPECT_FALSE(codePointLess(astral, high));
    EXPECT_GT(compareCodePoints(astral, high), 0);
    EXPECT_EQ(compareCodePoints("abc", "abc"), 0);
    // A text sorts after its own prefix.
    EXPECT_LT(compareCodePoints("ab", "abc"), 0);

    // Matches the order of the UTF-8 bytes.
    QStringList names{"b", "a", "Z", high, astral, u(u"\u00E9"), "", "aa"};
    std::sort(names.begin(), names.end(), codePointLess);
    QStringList byBytes = names;
    // Sorting by UTF-8 bytes is an independent check, because UTF-8 keeps code-point order.
    std::sort(byBytes.begin(), byBytes.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(names, byBytes);
    EXPECT_EQ(names.mid(0, 3), (QStringList{"", "Z", "a"}));
}

TEST(TextRules, ControlCharactersAreCcAndCf)
{
    EXPECT_FALSE(hasControlCharacters(u(u"Caf\u00E9 \U0001F600")));
    EXPECT_TRUE(hasControlCharacters("a\tb"));
    EXPECT_TRUE(hasControlCharacters(u(u"\u202Eevil")));     // right-to-left override
    // In UTF-16 this is the pair DB40 DC01, so the category has to be looked up for the whole code
    // point, not for each unit.
    EXPECT_TRUE(hasControlCharacters(u(u"\U000E0001")));      // language tag, astral Cf
    EXPECT_TRUE(hasControlCharacters(u(u"a\u0085")));
}

TEST(TextRules, PrintableTextDropsWhatDrivesATerminal)
{
    struct Case {
        QString text, printable;
    };
    // The joiner U+200D and the soft hyphen stay although they are format characters; without the
    // joiner the last emoji would fall apart into two. Tabs and line breaks become spaces, with CR
    // LF giving one. For escape sequences just the control character goes and the printable rest
    // stays: ESC "[31mred" gives "[31mred". Unpaired surrogates turn into U+FFFD.
    const Case cases[] = {
        {u(u"Caf\u00E9 \U0001F1E9\U0001F1EA \U0001F469\u200D\U0001F4BB soft\u00ADhyphen"),
            u(u"Caf\u00E9 \U0001F1E9\U0001F1EA \U0001F469\u200D\U0001F4BB soft\u00ADhyphen")},
        {u(u"a\tb\nc\r\nd\re\u000Bf\u000Cg"), u(u"a b c d e f g")},
        {u(u"line\u2028sep\u2029par\u0085nel"), u(u"line sep par nel")},
        // Window title (OSC 0), clipboard (OSC 52), colours and a CSI written as one C1 code.
        {u(u"\u001B]0;owned\u0007title"), u(u"]0;ownedtitle")},
        {u(u"\u001B]52;c;SGVsbG8=\u001B\\ok"), u(u"]52;c;SGVsbG8=\\ok")},
        {u(u"\u001B[31mred\u001B[0m \u009B2Jx"), u(u"[31mred[0m 2Jx")},
        {QString(QChar(0)) + u(u"a\u007Fb\u0080\u009Fc\u0008"), u(u"abc")},
        {u(u"\u202Eevil\u202C \u2066x\u2069\u200E\u200F\u061Cy"), u(u"evil xy")},
        {QString(QChar(0xD800)) + u(u"a") + QString(QChar(0xDC00)), u(u"\uFFFDa\uFFFD")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printableText(c.text), c.printable) << c.text.toStdString();
}

TEST(TextRules, IsolatedTextShowsDirectionControlsAndIsolatesRightToLeftText)
{
    // First strong isolate and pop directional isolate: the pair keeps the direction of the
    // enclosed text from affecting what surrounds it.
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    struct Case {
        QString text, shown;
    };
    // Embeddings, overrides and isolates are spelled out, so U+202E shows as its code in angle
    // brackets, while the mark U+200F stays as it is. Text that needed any such change is wrapped
    // too, even if its letters all run left to right.
    const Case cases[] = {
        // Left-to-right text lays out the same either way: given back untouched.
        {u(u"Write the intro (v2, 50%) \u00E9\U0001F600"), u(u"Write the intro (v2, 50%) \u00E9\U0001F600")},
        {QString(), QString()},
        {u(u"\u202Etxt.exe\u200F right-to-left task"), fsi + u(u"\u27E8U+202E\u27E9txt.exe\u200F right-to-left task") + pdi},
        {u(u"idea \u202Aa\u202Bb\u202Cc\u202Dd\u2066e\u2067f\u2068g\u2069"),
         fsi + u(u"idea \u27E8U+202A\u27E9a\u27E8U+202B\u27E9b\u27E8U+202C\u27E9c\u27E8U+202D\u27E9d"
                 u"\u27E8U+2066\u27E9e\u27E8U+2067\u27E9f\u27E8U+2068\u27E9g\u27E8U+2069\u27E9") + pdi},
        // Hebrew, Arabic letters and digits, and a right-to-left letter above U+FFFF.
        {u(u"\u05E9\u05DC\u05D5\u05DD 1"), fsi + u(u"\u05E9\u05DC\u05D5\u05DD 1") + pdi},
        {u(u"v\u0661"), fsi + u(u"v\u0661") + pdi},
        {u(u"a\U00010900"), fsi + u(u"a\U00010900") + pdi},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isolatedText(c.text), c.shown) << c.text.toStdString();
}

TEST(TextRules, EndedSentenceAddsAStopOnlyWhereOneIsMissing)
{
    // White space at the end goes before the stop is added, so "Busy \n" becomes "Busy.". A stop
    // inside a closing quote or bracket counts, as in "(see the log.)", but a closing quote
    // without one gets a stop after it. Empty text stays empty.
    const struct {
        const char *text, *ended;
    } cases[] = {
        {"Please run /login", "Please run /login."},
        {"Busy \n", "Busy."},
        {"Done.", "Done."},
        {"Really?", "Really?"},
        {"Stop!\u201D", "Stop!\u201D"},
        {"(see the log.)", "(see the log.)"},
        {"Wait\u2026", "Wait\u2026"},
        {"It said \"no\"", "It said \"no\"."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(endedSentence(QString::fromUtf8(c.text)), QString::fromUtf8(c.ended)) << c.text;
}

TEST(TextRules, CodePointsJoinSurrogatePairs)
{
    EXPECT_EQ(codePoints(u(u"a\U0001F600")), (std::u32string{U'a', U'\U0001F600'}));
    // An unpaired surrogate is passed on as its own value, unlike in printableText, which replaces
    // it.
    QString lone = "a";
    lone.append(QChar(0xD800));
    EXPECT_EQ(codePoints(lone), (std::u32string{U'a', char32_t(0xD800)}));
}

TEST(TextRules, NaturalOrder)
{
    struct Case {
        QString before, after;
    };
    // Runs of digits compare by value and the rest without case; code-point order settles what is
    // still equal. The long numbers do not fit in 64 bits, so they cannot be compared by
    // converting them to integers.
    const Case cases[] = {
        {"a2", "a10"},
        {"a2.xcworkspace", "a10.xcworkspace"},
        {"A1", "a1"},          // equal without case: code point order decides
        {"a1", "B1"},          // case does not order letters
        {"a007", "a7"},        // equal values: code point order ("0" before "7")
        {"a007", "a8"},
        {"x18446744073709551615", "x18446744073709551616"}, // past 64 bits
        {"x99999999999999999999", "x100000000000000000000"},
        {"a", "a1"},
        {"file9b", "file10a"},
        {u(u"\u00C9cole2"), u(u"\u00E9cole10")},
    };
    // Both directions are checked, because a comparer that called each text smaller than the other
    // would break std::sort.
    for (const Case &c : cases) {
        EXPECT_LT(compareNatural(c.before, c.after), 0) << c.before.toStdString() << " " << c.after.toStdString();
        EXPECT_GT(compareNatural(c.after, c.before), 0) << c.after.toStdString();
        EXPECT_TRUE(naturalLess(c.before, c.after));
    }
    EXPECT_EQ(compareNatural("a10", "a10"), 0);
    QStringList names{"a10", "A2", "a1", "a02"};
    std::sort(names.begin(), names.end(), naturalLess);
    // "A2" and "a02" tie on letter and value, so code points decide: "A" is U+0041 and "a" is
    // U+0061.
    EXPECT_EQ(names, (QStringList{"a1", "A2", "a02", "a10"}));
}

TEST(TextRules, PathExtension)
{
    // The extension is what follows the last dot of the last path component, so "archive.tar.gz"
    // gives "gz" and the dot in "src.d/Makefile" does not count.
    const struct {
        QString name, extension;
    } cases[] = {
        {"main.c", "c"},
        {"archive.tar.gz", "gz"},
        {"Photo.JPEG", "JPEG"}, // the name's own case
        {".env", ""},           // a leading dot alone starts no extension
        {".profile", ""},
        {".eslintrc.json", "json"},
        {"notes.", ""}, // nothing after a trailing dot
        {"Makefile", ""},
        {"", ""},
        {"..", ""},
        {"src.d/Makefile", ""}, // the last path component only
        {"docs/.env", ""},
        {"docs/guide.md", "md"},
        {u(u"\u00FCbersicht.\u00C9T\u00C9"), u(u"\u00C9T\u00C9")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathExtension(c.name), c.extension) << c.name.toStdString();
}

TEST(TextRules, CaseFoldingIsTheSameInEveryLocale)
{
    // Folding takes each letter by itself, so the last sigma becomes σ as in the middle of a word,
    // where lowercasing by Greek spelling would give ς.
    const struct {
        const char16_t *text;
        const char16_t *folded;
    } cases[] = {
        {u"Users", u"users"},
        {u"STRASSE", u"strasse"},
        // Simple folding: ß stays one letter.
        {u"Straße", u"straße"},
        {u"ÉCOLE", u"école"},
        {u"ΣΊΣΥΦΟΣ", u"σίσυφοσ"},
        // Letters beyond U+FFFF fold as whole scalars.
        {u"\U00010400", u"\U00010428"},
        {u"日本 42_x", u"日本 42_x"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caseFolded(u(c.text)), u(c.folded)) << u(c.text).toStdString();
}
