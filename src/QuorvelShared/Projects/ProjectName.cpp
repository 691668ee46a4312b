/*
 * Finds a project's display name in text handed to it and checks that it is usable. nameInFile
 * chooses patterns by file name and takes the first capture that clean accepts; titleFromReadme
 * sends its heading through clean at the end. best ranks the sources and passes on the first two
 * as they are, without another check.
 */
#include "QuorvelShared/Projects/ProjectName.h"

#include "QuorvelShared/Foundation/RegexMatch.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxNameLength = 60;

// The first non-overlapping match, in order, whose capture is a usable name.
std::optional<QString> firstName(const QString &text, const QRegularExpression &regex)
{
    return firstAcceptedCapture(text, regex, [](const QString &capture) { return ProjectName::clean(capture); });
}

QString unescapedXml(QString text)
{
    text.replace("&lt;"_L1, "<"_L1);
    text.replace("&gt;"_L1, ">"_L1);
    text.replace("&quot;"_L1, "\""_L1);
    text.replace("&apos;"_L1, "'"_L1);
    // The ampersand must come last: "&amp;lt;" then becomes "&lt;" as written, while decoding it
    // first would go on to turn it into "<".
    text.replace("&amp;"_L1, "&"_L1);
    return text;
}

} // namespace

std::optional<QString> ProjectName::clean(const QString &text)
{
    const QString name = trimmed(text);
    // "$(" starts an Xcode build setting reference such as $(PRODUCT_NAME), which stands for a
    // name but is none itself.
    if (name.isEmpty() || name.contains("$("_L1) || hasControlCharacters(name)
        || graphemeCount(name) > maxNameLength)
        return std::nullopt;
    return name;
}

std::optional<QString> ProjectName::nameInFile(const QString &fileName, const QString &text)
{
    if (fileName == "project.pbxproj"_L1) {
        // The capture steps over a backslash together with the character after it, so an escaped
        // quote inside the name does not end it.
        static const auto quoted =
            unicodePattern(uR"re(INFOPLIST_KEY_CFBundleDisplayName = "((?:[^"\\]|\\.)*)";)re"_s);
        static const auto bare = unicodePattern(uR"re(INFOPLIST_KEY_CFBundleDisplayName = ([^";\s]+);)re"_s);
        if (auto name = firstName(text, quoted)) {
            // The escapes are undone only after clean has accepted the capture, so their
            // backslashes count toward the 60 characters.
            name->replace("\\\""_L1, "\""_L1);
            name->replace("\\\\"_L1, "\\"_L1);
            return name;
        }
        // Reached when no quoted value is usable. An unquoted value ends at the first space, quote
        // or semicolon.
        return firstName(text, bare);
    }
    if (fileName == "project.yml"_L1) {
        // (*ANY): every line-break character ends a line for "^" and "$".
        static const auto regex = unicodePattern(
            uR"re((*ANY)(?m)^\s*(?:INFOPLIST_KEY_)?CFBundleDisplayName:\s*["']?([^"'\n]+?)["']?\s*$)re"_s);
        // The lazy capture leaves an optional closing quote and trailing spaces outside:
        // CFBundleDisplayName: "My App" gives My App.
        return firstName(text, regex);
    }
    if (fileName == "Info.plist"_L1) {
        static const auto displayName =
            unicodePattern(uR"re(<key>CFBundleDisplayName</key>\s*<string>([^<]+)</string>)re"_s);
        static const auto bundleName =
            unicodePattern(uR"re(<key>CFBundleName</key>\s*<string>([^<]+)</string>)re"_s);
        auto name = firstName(text, displayName);
        // Also reached when a display name exists but clean refused it, for example because it is
        // $(PRODUCT_NAME).
        if (!name)
            name = firstName(text, bundleName);
        if (name)
            return unescapedXml(*name);
        return std::nullopt;
    }
    if (fileName == "package.json"_L1) {
        static const auto regex = unicodePattern(uR"re("productName"\s*:\s*"([^"]+)")re"_s);
        return firstName(text, regex);
    }
    return std::nullopt;
}

std::optional<QString> ProjectName::titleFromReadme(const QString &readme)
{
    bool inFence = false;
    for (const QString &rawLine : splitAtLineBreaks(readme)) {
        const QString line = trimmed(rawLine);
        // Each such line flips the state, so a shell comment like "# build" inside a code block is
        // not taken for the title.
        if (line.startsWith("```"_L1)) {
            inFence = !inFence;
            continue;
        }
        if (inFence || !line.startsWith("# "_L1))
            continue;

        const QString plain = PlainText::fromMarkdown(line.mid(2));
        // The first level-1 heading decides. If it holds an image or markup, or says just
        // "readme", the search ends here and later headings are not tried.
        if (plain.contains("!["_L1) || plain.contains(u'<'))
            return std::nullopt;
        if (plain.toLower() == "readme"_L1)
            return std::nullopt;
        // Cuts off a tagline: "App: a small tool" and "App - a small tool" both give "App". A dash
        // needs a space on both sides, so "e-mail" stays whole.
        static const auto separator = unicodePattern(uR"re(:\s| [—–-] )re"_s);
        const auto match = separator.match(plain);
        return clean(match.hasMatch() ? plain.left(match.capturedStart()) : plain);
    }
    return std::nullopt;
}

std::optional<QString> ProjectName::best(const QuorvelFile *file,
                                         const std::optional<QString> &projectFiles,
                                         const std::optional<QString> &readme)
{
    // A file without a name falls through to the next source, just as a null file does.
    if (file && file->name)
        return file->name;
    if (projectFiles)
        return projectFiles;
    if (readme)
        return titleFromReadme(*readme);
    return std::nullopt;
}

} // namespace quorvel
