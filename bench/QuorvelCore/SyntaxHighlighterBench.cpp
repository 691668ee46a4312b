// Tokens of 60,000 and 600,000 UTF-16 units of real sources per language (the highlighter's
// limit), so that the two sizes show the scan is linear. The sources are what Debian installs;
// a language that has none here scans sources of a language of the same family with its own
// rules (the label says which).
#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <QDirIterator>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace quorvel;

namespace {

// One benchmark's input: the rules to run and where to find text for them. Every pattern is
// searched for in every folder, subfolders included.
struct SyntaxCorpus {
    CodeLanguage language;
    const char *label; // where the text comes from
    std::vector<const char *> folders;
    std::vector<const char *> patterns;
    bool scriptsOnly = false; // only files that start with a shell's "#!" line
};

const std::vector<SyntaxCorpus> &syntaxCorpora()
{
    // A language may have only one row, since syntaxTokens keeps the text by language alone and a
    // second row would be measured on the first one's text. The rules and the files are
    // independent: the ruby row runs Ruby's rules over Python files.
    static const std::vector<SyntaxCorpus> corpora = {
        {CodeLanguage::swift, "C headers", {"/usr/include"}, {"*.h"}},
        {CodeLanguage::cFamily, "C headers", {"/usr/include"}, {"*.h"}},
        {CodeLanguage::javaScript, "npm", {"/usr/lib/node_modules", "/usr/share/nodejs"}, {"*.js"}},
        {CodeLanguage::python, "Python library", {"/usr/lib/python3.11"}, {"*.py"}},
        {CodeLanguage::ruby, "Python library", {"/usr/lib/python3.11"}, {"*.py"}},
        {CodeLanguage::go, "Go in Git's contrib", {"/usr/share/doc/git"}, {"*.go"}},
        {CodeLanguage::rust, "C headers", {"/usr/include"}, {"*.h"}},
        {CodeLanguage::kotlin, "C headers", {"/usr/include"}, {"*.h"}},
        {CodeLanguage::java, "C headers", {"/usr/include"}, {"*.h"}},
        {CodeLanguage::shell, "scripts in /usr/bin", {"/usr/bin"}, {"*"}, true},
        {CodeLanguage::json, "iso-codes", {"/usr/share/iso-codes/json"}, {"*.json"}},
        {CodeLanguage::yaml, "YAML files", {"/usr/share", "/usr/lib"}, {"*.yml", "*.yaml"}},
        {CodeLanguage::toml, "TOML, INI and configuration files", {"/usr/share", "/usr/lib/node_modules", "/etc"},
            {"*.toml", "*.ini", "*.conf"}},
        {CodeLanguage::markup, "MIME type definitions", {"/usr/share/mime"}, {"*.xml"}},
        {CodeLanguage::css, "style sheets", {"/usr/share"}, {"*.css"}},
        {CodeLanguage::markdown, "README files", {"/usr/share/doc"}, {"*.md"}},
        {CodeLanguage::sql, "SQL scripts", {"/usr/share"}, {"*.sql"}},
    };
    return corpora;
}

bool startsAsShellScript(const QByteArray &head)
{
    // These are prefixes, so a line with options such as "#!/bin/sh -e" matches too.
    for (const char *shebang :
        {"#!/bin/sh", "#! /bin/sh", "#!/bin/bash", "#!/usr/bin/env bash", "#!/usr/bin/env sh", "#!/bin/dash"}) {
        if (head.startsWith(shebang))
            return true;
    }
    return false;
}

// At least `units` UTF-16 units of the corpus's files in path order, repeated when they are
// fewer; empty when there are none.
QString syntaxCorpusText(const SyntaxCorpus &corpus, qsizetype units)
{
    QStringList paths;
    QStringList patterns;
    for (const char *pattern : corpus.patterns)
        patterns.append(QString::fromLatin1(pattern));
    for (const char *folder : corpus.folders) {
        QDirIterator files(QString::fromLatin1(folder), patterns, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            paths.append(files.next());
    }
    // Directory iteration has no fixed order; sorting gives the same text on each run over the
    // same installed files.
    std::sort(paths.begin(), paths.end());
    QString text;
    for (const QString &path : std::as_const(paths)) {
        if (text.size() >= units)
            break;
        QFile file(path);
        // peek leaves the read position at the start, so the read below still gets the "#!" line.
        // The longest prefix has 19 bytes, well within the 32.
        if (!file.open(QIODevice::ReadOnly) || (corpus.scriptsOnly && !startsAsShellScript(file.peek(32))))
            continue;
        // Caps what one file can add. A file with a zero byte in this part is taken as binary and
        // left out.
        const QByteArray bytes = file.read(4'000'000);
        if (!bytes.contains('\0'))
            text += QString::fromUtf8(bytes) + QLatin1Char('\n');
    }
    if (text.isEmpty())
        return text;
    // Doubling needs the check for empty text above, or it would never end. With 250,000 units and
    // 600,000 wanted, it stops at 1,000,000; the caller cuts the rest.
    while (text.size() < units)
        text += text;
    return text;
}

void syntaxTokens(benchmark::State &state, const SyntaxCorpus &corpus)
{
    // The function is entered anew for each size and possibly for repeated measuring, so the files
    // are read once per language and the text is kept.
    static std::map<CodeLanguage::Case, QString> texts;
    QString &all = texts[corpus.language];
    if (all.isEmpty())
        all = syntaxCorpusText(corpus, SyntaxHighlighter::maxLength);
    if (all.isEmpty()) {
        state.SkipWithError("no sources of this kind are installed");
        return;
    }
    // The smaller size is a prefix of the larger one's text.
    const QString text = all.left(state.range(0));
    const SyntaxHighlighter highlighter(corpus.language);
    qsizetype tokenCount = 0;
    for (auto _ : state) {
        const QList<SyntaxToken> tokens = highlighter.tokens(text);
        tokenCount = tokens.size();
        benchmark::DoNotOptimize(tokens.data());
    }
    // Items are UTF-16 units, so a linear scan shows about the same items per second at both
    // sizes.
    state.SetItemsProcessed(state.iterations() * text.size());
    state.counters["tokens"] = double(tokenCount);
    state.SetLabel(corpus.label);
}

// The constant exists for its initialiser, which registers the benchmarks during static
// initialisation, one per corpus with two sizes each.
const bool syntaxBenchmarksRegistered = [] {
    for (const SyntaxCorpus &corpus : syntaxCorpora()) {
        const std::string name = "syntaxTokens/" + CodeLanguage(corpus.language).rawValue().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), syntaxTokens, corpus)
            ->Arg(60'000)
            ->Arg(SyntaxHighlighter::maxLength)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
