#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

const char *syntaxKindName(SyntaxToken::Kind kind)
{
    static const char *const names[] = {"keyword", "type", "attribute", "string", "number", "comment"};
    return names[int(kind)];
}

// "keyword 0-3 «let»; …": the tokens compared in a form that shows what each range covers.
std::string describeSyntaxTokens(const QList<SyntaxToken> &tokens, const QString &text)
{
    std::string out;
    for (const SyntaxToken &token : tokens) {
        out += syntaxKindName(token.kind);
        out += ' ' + std::to_string(token.start) + '-' + std::to_string(token.end);
        if (token.start >= 0 && token.end <= text.size() && token.start <= token.end)
            out += " «" + text.mid(token.start, token.end - token.start).toStdString() + "»";
        out += "; ";
    }
    return out;
}

// Sorted, non-empty, non-overlapping and within the text.
std::string syntaxTokenFault(const QList<SyntaxToken> &tokens, qsizetype length)
{
    qsizetype previousEnd = 0;
    for (const SyntaxToken &token : tokens) {
        if (token.start < previousEnd || token.end <= token.start || token.end > length)
            return "bad token " + std::to_string(token.start) + '-' + std::to_string(token.end) + " after "
                + std::to_string(previousEnd) + " in " + std::to_string(length);
        previousEnd = token.end;
    }
    return {};
}

} // namespace

TEST(SyntaxHighlighter, TokensOfSnippets)
{
    using Kind = SyntaxToken::Kind;
    struct Case {
        CodeLanguage language;
        const char16_t *text;
        std::vector<SyntaxToken> tokens;
    };
    const Case cases[] = {
        {CodeLanguage::swift, u"", {}},
        {CodeLanguage::plain, u"let x = \"a\" // 1", {}},
        // The main paths: keywords, types, strings, numbers, comments, attributes.
        {CodeLanguage::swift, u"@MainActor final class A { let s: String = Self.x } // 1",
            {{Kind::attribute, 0, 10}, {Kind::keyword, 11, 16}, {Kind::keyword, 17, 22}, {Kind::type, 23, 24},
                {Kind::keyword, 27, 30}, {Kind::type, 34, 40}, {Kind::keyword, 43, 47}, {Kind::comment, 52, 56}}},
        {CodeLanguage::cFamily, u"#include <stdio.h>\nint x = 'a'; /* b */",
            {{Kind::attribute, 0, 8}, {Kind::keyword, 19, 22}, {Kind::string, 27, 30}, {Kind::comment, 32, 39}}},
        {CodeLanguage::json, u"{\"a\": true, \"n\": -1.5e3}",
            {{Kind::string, 1, 4}, {Kind::keyword, 6, 10}, {Kind::string, 12, 15}, {Kind::number, 18, 23}}},
        {CodeLanguage::python, u"@dataclass # x = None\nx = None",
            {{Kind::attribute, 0, 10}, {Kind::comment, 11, 21}, {Kind::keyword, 26, 30}}},
        {CodeLanguage::css, u"@media print { a { color: red !important } }",
            {{Kind::attribute, 0, 6}, {Kind::keyword, 31, 40}}},
        // Numbers run over identifier units and over a dot only when a digit follows.
        {CodeLanguage::cFamily, u"0x1F 1_000 3.14 1.2.3 7. 1e-5 123abc",
            {{Kind::number, 0, 4}, {Kind::number, 5, 10}, {Kind::number, 11, 15}, {Kind::number, 16, 21},
                {Kind::number, 22, 23}, {Kind::number, 25, 27}, {Kind::number, 28, 29}, {Kind::number, 30, 36}}},
        // A one-line string ends before an unescaped line feed; an escaped one carries it on.
        {CodeLanguage::swift, u"\"abc\nlet", {{Kind::string, 0, 4}, {Kind::keyword, 5, 8}}},
        {CodeLanguage::shell, u"\"a\\\nb\" x", {{Kind::string, 0, 6}}},
        {CodeLanguage::cFamily, u"\"a\\\"b\" x", {{Kind::string, 0, 6}}},
        {CodeLanguage::cFamily, u"x \"ab\\", {{Kind::string, 2, 6}}},
        // Multi-line strings and comments run to the end of the text when unterminated.
        {CodeLanguage::javaScript, u"`a\nb\\`", {{Kind::string, 0, 6}}},
        {CodeLanguage::go, u"x := `a\n\"b`", {{Kind::string, 5, 11}}},
        {CodeLanguage::cFamily, u"/* a\nb *", {{Kind::comment, 0, 8}}},
        {CodeLanguage::python, u"\"\"\"doc\n\"\" \\\"\"\"", {{Kind::string, 0, 14}}},
        // Three single quotes open a triple-quoted string too, where the language has them.
        {CodeLanguage::swift, u"'''a'\n'''x", {{Kind::string, 0, 9}}},
        {CodeLanguage::toml, u"k = '''a\n'''", {{Kind::type, 0, 1}, {Kind::string, 4, 12}}},
        {CodeLanguage::java, u"'''a'", {{Kind::string, 0, 2}, {Kind::string, 2, 5}}},
        // A Rust lifetime is no string, and "#" before "[" no attribute.
        {CodeLanguage::rust, u"fn f<'a>(x: &'a str)", {{Kind::keyword, 0, 2}, {Kind::keyword, 16, 19}}},
        {CodeLanguage::rust, u"#[derive(Debug)] #cfg", {{Kind::type, 9, 14}, {Kind::attribute, 17, 21}}},
        // Keywords match case-sensitively, except in SQL.
        {CodeLanguage::sql, u"SELECT a FROM t; Select -- x",
            {{Kind::keyword, 0, 6}, {Kind::keyword, 9, 13}, {Kind::keyword, 17, 23}, {Kind::comment, 24, 28}}},
        {CodeLanguage::go, u"Select select", {{Kind::type, 0, 6}, {Kind::keyword, 7, 13}}},
        {CodeLanguage::shell, u"Select IF if", {{Kind::keyword, 10, 12}}},
        // A "?" joins a word only when the word with it is a keyword.
        {CodeLanguage::ruby, u"defined?(x) && empty?", {{Kind::keyword, 0, 8}}},
        // Line keys: at a line's start (after spaces and list dashes), before ":" or "=".
        {CodeLanguage::yaml, u"- name: x\nkey : on\n  build-tool: on\nx: a: b",
            {{Kind::type, 2, 6}, {Kind::keyword, 16, 18}, {Kind::type, 21, 31}, {Kind::keyword, 33, 35},
                {Kind::type, 36, 37}}},
        {CodeLanguage::toml, u"key   = 1 ; c\nx\t= true",
            {{Kind::type, 0, 3}, {Kind::number, 8, 9}, {Kind::comment, 10, 13}, {Kind::keyword, 18, 22}}},
        // Markup: the comment rule comes before the tag rule; only tag names are keywords.
        {CodeLanguage::markup, u"<!-- <b> --><!DOCTYPE html><div class=\"a\"></div><?xml",
            {{Kind::comment, 0, 12}, {Kind::keyword, 14, 21}, {Kind::keyword, 28, 31}, {Kind::string, 38, 41},
                {Kind::keyword, 44, 47}, {Kind::keyword, 50, 53}}},
        // Markdown: headings and quotes are whole lines, fences may be indented, inline code
        // closes on its own line, and an open fence runs to the end.
        {CodeLanguage::markdown, u"# Title\n  ```\ncode\n  ```\n > q\na `b` c `d\ne`",
            {{Kind::keyword, 0, 7}, {Kind::string, 8, 24}, {Kind::comment, 25, 29}, {Kind::string, 32, 35}}},
        {CodeLanguage::markdown, u"x\n```js\n# not a heading", {{Kind::string, 2, 23}}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QList<SyntaxToken> expected(c.tokens.begin(), c.tokens.end());
        const QList<SyntaxToken> actual = SyntaxHighlighter(c.language).tokens(text);
        EXPECT_EQ(describeSyntaxTokens(actual, text), describeSyntaxTokens(expected, text))
            << c.language.rawValue().toStdString() << ": " << text.toStdString();
    }
}

TEST(SyntaxHighlighter, TextsBeyondTheLimitGetNoTokens)
{
    // Eight units a line, each with a token in every language but plain text.
    const QString line = QStringLiteral("# 1 `x`\n");
    const QString atLimit = line.repeated(SyntaxHighlighter::maxLength / line.size());
    ASSERT_EQ(atLimit.size(), SyntaxHighlighter::maxLength);
    const QString overLimit = atLimit + QLatin1Char('1');
    for (const CodeLanguage language : CodeLanguage::allCases()) {
        if (language == CodeLanguage::plain)
            continue;
        const SyntaxHighlighter highlighter(language);
        const QList<SyntaxToken> tokens = highlighter.tokens(atLimit);
        EXPECT_GE(tokens.size(), atLimit.size() / line.size()) << language.rawValue().toStdString();
        EXPECT_EQ(syntaxTokenFault(tokens, atLimit.size()), "");
        EXPECT_TRUE(highlighter.tokens(overLimit).isEmpty()) << language.rawValue().toStdString();
    }
}

TEST(SyntaxHighlighter, RealSourcesGiveOrderedTokensOfTheirKinds)
{
    using Kind = SyntaxToken::Kind;
    struct Source {
        CodeLanguage language;
        const char *folder;
        const char *pattern;
        std::function<bool(const QByteArray &)> accepts;
        std::vector<Kind> kinds; // each found at least once over the files
    };
    const auto any = [](const QByteArray &) { return true; };
    const Source sources[] = {
        {CodeLanguage::cFamily, "/usr/include", "*.h", any,
            {Kind::keyword, Kind::type, Kind::attribute, Kind::string, Kind::number, Kind::comment}},
        {CodeLanguage::python, "/usr/lib/python3.11", "*.py", any,
            {Kind::keyword, Kind::type, Kind::attribute, Kind::string, Kind::number, Kind::comment}},
        {CodeLanguage::shell, "/usr/bin", "*",
            [](const QByteArray &head) {
                return head.startsWith("#!/bin/sh") || head.startsWith("#!/bin/bash") || head.startsWith("#! /bin/sh")
                    || head.startsWith("#!/usr/bin/env bash");
            },
            {Kind::keyword, Kind::string, Kind::number, Kind::comment}},
        {CodeLanguage::json, "/usr/share/iso-codes/json", "*.json", any, {Kind::string}},
        {CodeLanguage::markdown, "/usr/share/doc", "README.md", any, {Kind::keyword, Kind::string}},
    };
    for (const Source &source : sources) {
        const std::string name = CodeLanguage(source.language).rawValue().toStdString();
        QStringList paths;
        QDirIterator files(QString::fromLatin1(source.folder), {QString::fromLatin1(source.pattern)}, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext())
            paths.append(files.next());
        std::sort(paths.begin(), paths.end());

        // About a million units per language keep the test quick under the sanitizers.
        qsizetype scanned = 0;
        int fileCount = 0;
        std::vector<bool> seen(6);
        const SyntaxHighlighter highlighter(source.language);
        for (const QString &path : std::as_const(paths)) {
            if (scanned > 1'000'000)
                break;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (!source.accepts(file.peek(32)))
                continue;
            const QByteArray bytes = file.read(SyntaxHighlighter::maxLength);
            if (bytes.contains('\0'))
                continue;
            const QString text = QString::fromUtf8(bytes);
            const QList<SyntaxToken> tokens = highlighter.tokens(text);
            const std::string fault = syntaxTokenFault(tokens, text.size());
            EXPECT_EQ(fault, "") << path.toStdString();
            if (!fault.empty())
                break;
            for (const SyntaxToken &token : tokens)
                seen[size_t(token.kind)] = true;
            scanned += text.size();
            ++fileCount;
        }
        EXPECT_GT(fileCount, 3) << name << ": too few sources under " << source.folder;
        for (const Kind kind : source.kinds)
            EXPECT_TRUE(seen[size_t(kind)]) << name << " has no " << syntaxKindName(kind);
    }
}
