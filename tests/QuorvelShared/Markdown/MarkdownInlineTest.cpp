/*
 * Checks how inline Markdown becomes a list of styled spans, and which link targets survive. The
 * tables go through attributed, which parses the text and passes the spans to describe, so an
 * expected result is one string holding text, styles and target. The link filter is also asked
 * directly about single addresses. A last test feeds in very long runs of marks and compares the
 * amount of text before and after.
 */
#include "QuorvelShared/Markdown/MarkdownInline.h"

#include <gtest/gtest.h>

using quorvel::MarkdownInline;
using quorvel::MarkdownSpan;
using Spans = QList<MarkdownSpan>;

namespace {

// A compact picture of the spans: text in brackets with its styles, e.g. "[bold|S] [x|L=https://a]".
std::string describe(const Spans &spans)
{
    QString out;
    for (const MarkdownSpan &span : spans) {
        // The text is not escaped, so a span holding a single "[" prints as "[[]", as the nested
        // link row expects.
        out += QLatin1Char('[') + span.text;
        QString styles;
        // The letters are added in the fixed order S, E, C, X, L, and expected strings must follow
        // it: bold with emphasis is "SE", a link with emphasis "EL=".
        if (span.strong)
            styles += QLatin1Char('S');
        if (span.emphasis)
            styles += QLatin1Char('E');
        if (span.code)
            styles += QLatin1Char('C');
        if (span.strikethrough)
            styles += QLatin1Char('X');
        if (span.link)
            styles += QStringLiteral("L=") + span.link->toString();
        if (!styles.isEmpty())
            out += QLatin1Char('|') + styles;
        out += QStringLiteral("] ");
    }
    // Trimming drops the space after the last span. Spaces that belong to a span lie inside its
    // brackets and are kept.
    return out.trimmed().toStdString();
}

// With relative left false, a link without a scheme loses its target but keeps its label.
std::string attributed(const QString &markdown, bool relative = false)
{
    return describe(MarkdownInline::attributed(markdown, relative));
}

} // namespace

// Underscores inside a word and stars with spaces around them stay text, and so do marks that find
// no partner. One or two tildes strike through, three do not. Block marks, line breaks and double
// spaces pass through unchanged.
TEST(MarkdownInline, StylesSpans)
{
    const struct {
        QString markdown;
        // Neighbours with equal styles come out as one span, as in "[alt ]". Links bind tighter
        // than emphasis, so a star inside a label cannot close one outside it. Links do not nest
        // either: the inner one wins and the outer brackets remain text.
        std::string spans;
    } cases[] = {
        {u"**bold** and [site](https://example.com)"_qs,
         "[bold|S] [ and ] [site|L=https://example.com]"},
        {u"*em* _em_ __strong__ ***both***"_qs, "[em|E] [ ] [em|E] [ ] [strong|S] [ ] [both|SE]"},
        {u"snake_case_name and 2 * 3"_qs, "[snake_case_name and 2 * 3]"},
        {u"`a *b*` ``x ` y``"_qs, "[a *b*|C] [ ] [x ` y|C]"},
        {u"`unclosed *x*"_qs, "[`unclosed ] [x|E]"},
        {u"~~gone~~ ~kept~ ~~~no~~~"_qs, "[gone|X] [ ] [kept|X] [ ~~~no~~~]"},
        {u"\\*not\\* &amp; &#65; &bogus;"_qs, "[*not* & A &bogus;]"},
        {u"# Heading\n- item\n  two  spaces"_qs, "[# Heading\n- item\n  two  spaces]"},
        {u"*a **b** c*"_qs, "[a |E] [b|SE] [ c|E]"},
        {u"**unclosed"_qs, "[**unclosed]"},
        {u"[link *em*](https://a.b/c \"Title\")"_qs, "[link |L=https://a.b/c] [em|EL=https://a.b/c]"},
        {u"![alt](pic.png) <https://x.org/a> <me@x.org>"_qs, "[alt ] [https://x.org/a|L=https://x.org/a] [ me@x.org]"},
        {u"[[inner](https://i.io)](https://o.io)"_qs, "[[] [inner|L=https://i.io] [](https://o.io)]"},
        {u"*[a*](https://l.io)"_qs, "[*] [a*|L=https://l.io]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attributed(c.markdown), c.spans) << c.markdown.toStdString();
}

// A refused target never costs the reader the label, nor the label its other styles: the bold
// mailto link still gives "[bold link|S]". An http address needs a host, so "http:/x" is refused.
TEST(MarkdownInline, FiltersLinks)
{
    const struct {
        QString markdown;
        // Lets in targets without a scheme, such as "docs/a.md" or "#usage". Those starting with
        // "//" are refused all the same, since they name a host.
        bool relative;
        std::string spans;
    } cases[] = {
        {u"[s](http://example.com/x)"_qs, false, "[s|L=http://example.com/x]"},
        {u"[s](HTTPS://example.com)"_qs, false, "[s|L=https://example.com]"},
        {u"[s](mailto:a@b.c)"_qs, false, "[s]"},
        {u"[s](file:///etc/passwd)"_qs, false, "[s]"},
        {u"[s](http:/x)"_qs, false, "[s]"},
        {u"[s](javascript:alert(1))"_qs, false, "[s]"},
        {u"[s](ftp://example.com)"_qs, false, "[s]"},
        {u"[a](docs/a.md)"_qs, true, "[a|L=docs/a.md]"},
        {u"[a](docs/a.md)"_qs, false, "[a]"},
        {u"[a](b(c)d) [x](<y z>) [not a link] (x)"_qs, true,
         "[a|L=b(c)d] [ ] [x|L=y z] [ [not a link] (x)]"},
        {u"[a](#usage)"_qs, true, "[a|L=#usage]"},
        {u"[a](//evil.example/x)"_qs, true, "[a]"},
        {u"[a](///x)"_qs, true, "[a]"},
        {u"**[bold link](mailto:x@y.z)**"_qs, false, "[bold link|S]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attributed(c.markdown, c.relative), c.spans) << c.markdown.toStdString();
}

TEST(MarkdownInline, KeepsLink)
{
    EXPECT_TRUE(MarkdownInline::keepsLink(QUrl(u"HTTPS://Example.com"_qs), false));
    // The flag widens the filter for relative addresses only; another scheme is refused even when
    // it is true.
    EXPECT_FALSE(MarkdownInline::keepsLink(QUrl(u"ftp://example.com"_qs), true));
    EXPECT_FALSE(MarkdownInline::keepsLink(QUrl(u"notes/plan.md"_qs), false));
    EXPECT_TRUE(MarkdownInline::keepsLink(QUrl(u"notes/plan.md"_qs), true));
    EXPECT_FALSE(MarkdownInline::keepsLink(QUrl(u"//host/x"_qs), true));
}

// Deep or long hostile input ends quickly and keeps every character of the text.
TEST(MarkdownInline, HostileInputStaysLinear)
{
    // 20,000 openers followed by 20,000 closers, 120,000 characters in all, nest emphasis as deep
    // as the text allows.
    const QString deep = QString(u"*a "_qs).repeated(20'000) + QString(u" a*"_qs).repeated(20'000);
    // None of these brackets is closed, so each is a possible link start that leads nowhere.
    const QString brackets = QString(u"[("_qs).repeated(20'000) + QString(u"`"_qs).repeated(300);
    QString backticks;
    // Runs of 1 to 399 backticks, each length used once. Code needs a closing run of equal length,
    // so each search for one fails.
    for (int n = 1; n < 400; ++n)
        backticks += QString(n, u'`') + u'x';
    for (const QString &text : {deep, brackets, backticks}) {
        QString joined;
        for (const MarkdownSpan &span : MarkdownInline::attributed(text, true))
            joined += span.text;
        QString withoutMarks = text;
        // Stars may be used up as marks or left as text, so they are taken out on both sides. The
        // other two inputs hold none, and there the full length must match.
        withoutMarks.remove(u'*');
        joined.remove(u'*');
        EXPECT_EQ(joined.size(), withoutMarks.size());
    }
}
