/*
 * Pins two ways of comparing text: a search for a needle that ignores case and accents, and an
 * equality that ignores case only. The tables use UTF-16 literals, so a row can spell an accented
 * letter as one character or as a base letter with a combining mark, and both spellings must count
 * as the same. The static call takes both texts at once, while a search object is built for one
 * needle and locale and then asked about many texts.
 */
#include "QuorvelCore/Text/LocalizedSearch.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(LocalizedSearch, IgnoresCaseAndDiacriticsButNotLetters)
{
    struct Case {
        const char16_t *haystack;
        const char16_t *needle;
        bool found;
    };
    // Spaces count as written, so a needle with two of them misses a text with one. The emoji
    // fills four UTF-16 units, and the word behind it must still be found.
    const Case cases[] = {
        {u"Fixing the build", u"fix", true},
        {u"Fixing the build", u"BUILD", true},
        {u"M\u00FCller's notes", u"muller", true},         // ü (precomposed) found by u
        {u"Muller's notes", u"M\u00DCLLER", true},        // and the other way round
        {u"Caf\u00E9 menu", u"cafe", true},                // é precomposed
        {u"Cafe\u0301 menu", u"caf\u00E9", true},          // e + combining acute, precomposed needle
        {u"Caf\u00E9 menu", u"cafe\u0301", true},          // precomposed text, decomposed needle
        {u"rename the table", u"rename  the", false},
        {u"deploy", u"deployment", false},
        {u"anything", u"", false},                         // the empty needle is found nowhere
        {u"", u"a", false},
        {u"\U0001F44D\U0001F3FD done", u"done", true},
    };
    for (const Case &c : cases) {
        const QString haystack = QString::fromUtf16(c.haystack);
        const QString needle = QString::fromUtf16(c.needle);
        EXPECT_EQ(LocalizedSearch::contains(haystack, needle), c.found)
            << haystack.toStdString() << " / " << needle.toStdString();
    }
}

TEST(LocalizedSearch, OneSearchServesManyTexts)
{
    // The match after a miss shows that one answer leaves nothing behind for the next.
    const LocalizedSearch search(QStringLiteral("resume"), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(search.foundIn(QString::fromUtf16(u"R\u00E9sum\u00E9 of the week")));
    EXPECT_FALSE(search.foundIn(QStringLiteral("nothing here")));
    EXPECT_TRUE(search.foundIn(QStringLiteral("RESUME")));
}

TEST(LocalizedSearch, EqualityIgnoresCaseButNotDiacritics)
{
    struct Case {
        const char16_t *a;
        const char16_t *b;
        bool equal;
    };
    const Case cases[] = {
        {u"Notes", u"NOTES", true},
        {u"\u00C5ngstr\u00F6m", u"\u00E5NGSTRO\u0308M", true}, // decomposed ö, other case
        {u"Notes", u"Not\u00E9s", false},
        {u"Notes", u"Notes ", false},
        {u"Notes", u"Note", false},
        {u"", u"", true},
    };
    // Swedish treats å and ö as letters of their own, so it tests the equality under rules that
    // differ from English ones.
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Swedish)}) {
        const LocalizedCaseInsensitiveEquality equal(locale);
        for (const Case &c : cases) {
            const QString a = QString::fromUtf16(c.a);
            const QString b = QString::fromUtf16(c.b);
            EXPECT_EQ(equal(a, b), c.equal) << a.toStdString() << " / " << b.toStdString();
        }
    }
}
