/*
 * Finds a project's version in QUORVEL.md, in a list of Git tags or in a project file, and keeps
 * its source with it. versionInFile picks a pattern or the TOML reader by file name. What it
 * finds, like each tag name in latestTag, must pass normalize, which strips a leading "v" and
 * refuses text that does not look like a version. best then chooses between the sources by rank.
 * File text and Git output are passed in; nothing here reads them itself.
 */
#include "QuorvelShared/Projects/ProjectVersion.h"

#include "QuorvelShared/Foundation/RegexMatch.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace quorvel {

namespace {

constexpr qsizetype maxVersionLength = 40;
constexpr qsizetype maxTagNameLength = 100;
// Seconds beyond which a tag date is not believed (far outside any real creation time, and
// beyond what a millisecond count can hold).
constexpr double maxTagSeconds = 1e15;

// QChar::isDigit would also accept the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isVersionCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u'.' || u == u'-' || u == u'+' || u == u'_';
}

// Seconds since 1970 written as a plain decimal number; refuses anything else, including
// surrounding spaces, hexadecimal, infinities and NaN.
std::optional<QDateTime> tagDate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    double seconds = 0;
    const char *end = bytes.constData() + bytes.size();
    // from_chars ignores the locale and does not skip leading spaces. The general format takes an
    // exponent too, so "1e9" reads as 1000000000.
    const auto [stop, error] =
        std::from_chars(bytes.constData(), end, seconds, std::chars_format::general);
    // from_chars is content with a valid prefix: for "17abc" it stops at "a", which the comparison
    // with end catches. NaN needs its own test because it would pass the comparison with the
    // limit.
    if (error != std::errc() || stop != end || !std::isfinite(seconds)
        || std::fabs(seconds) > maxTagSeconds)
        return std::nullopt;
    // Rounds to whole milliseconds: 1.5 seconds become 1500. At the limit the product is 1e18,
    // which still fits in a qint64.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)),
                                          Qt::UTC);
}

// The first non-overlapping match, in order, whose capture is a version.
std::optional<QString> firstVersion(const QString &text, const QRegularExpression &regex)
{
    return firstAcceptedCapture(text, regex, [](const QString &capture) { return ProjectVersion::normalize(capture); });
}

// The version of a TOML file read from the wanted tables: the first version line in them
// decides, even when its value is no valid version.
std::optional<QString> tomlVersion(const QString &text, std::initializer_list<QLatin1StringView> tables)
{
    // The pattern has to cover the whole line, so a key that merely ends in the word, such as
    // rust-version, does not match.
    static const QRegularExpression versionLine(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(version\s*=\s*["']([^"']+)["'])")),
        QRegularExpression::UseUnicodePropertiesOption);
    QString table;
    for (const QString &rawLine : splitAtLineBreaks(text)) {
        const QString line = trimmed(rawLine);
        // A header line sets the current table: "[package]" gives "package" and "[[bin]]" gives
        // "bin". Names are compared whole, so "[package.metadata]" leaves the wanted table.
        if (line.startsWith(QLatin1Char('['))) {
            qsizetype begin = 0;
            qsizetype end = line.size();
            const auto isBracketOrSpace = [](QChar c) {
                return c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(' ');
            };
            while (begin < end && isBracketOrSpace(line.at(begin)))
                ++begin;
            while (end > begin && isBracketOrSpace(line.at(end - 1)))
                --end;
            table = line.mid(begin, end - begin);
            continue;
        }
        // Lines above the first header belong to the empty table name and are skipped here as
        // well.
        if (std::find(tables.begin(), tables.end(), table) == tables.end())
            continue;
        const auto match = versionLine.match(line);
        if (match.hasMatch())
            return ProjectVersion::normalize(match.captured(1));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ProjectVersion::normalize(const QString &text)
{
    QString version = trimmed(text);
    // The "v" goes only when a digit follows: "v1.2" becomes "1.2", while "version1" keeps its "v"
    // and is refused below. The size test keeps at(1) in range.
    if (version.size() >= 2 && (version.at(0) == QLatin1Char('v') || version.at(0) == QLatin1Char('V'))
        && isAsciiDigit(version.at(1)))
        version.remove(0, 1);
    if (version.isEmpty() || !isAsciiDigit(version.at(0)))
        return std::nullopt;
    // Every allowed character is one ASCII code unit, so the length in characters is the size.
    if (!std::all_of(version.cbegin(), version.cend(), isVersionCharacter))
        return std::nullopt;
    if (version.size() > maxVersionLength)
        return std::nullopt;
    return version;
}

std::optional<ProjectVersion> ProjectVersion::best(const QuorvelFile *file,
                                                   const std::optional<ProjectVersion> &tag,
                                                   const std::optional<ProjectVersion> &projectFile)
{
    if (file && file->version)
        return ProjectVersion{*file->version, StatusFile{}};
    // Rank alone decides and no numbers are compared: a tag 1.2 wins over 1.3 in a project file.
    if (tag)
        return tag;
    return projectFile;
}

std::optional<ProjectVersion> ProjectVersion::latestTag(const QByteArray &forEachRef)
{
    const QString output = QString::fromUtf8(forEachRef);
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line whose name passes normalize wins, and neither dates nor numbers are compared.
    // The caller must therefore supply the tags with the latest one first.
    for (const QString &line : lines) {
        // The unit separator character splits the tag name from its date. Without one, the whole
        // line is the name and the tag has no date.
        const qsizetype separator = line.indexOf(QChar(0x1F));
        const QString name = separator < 0 ? line : line.left(separator);
        const auto number = normalize(name);
        if (!number)
            continue;
        // Text that is no valid date leaves the date absent; the tag itself still counts.
        const std::optional<QDateTime> date =
            separator < 0 ? std::nullopt : tagDate(line.mid(separator + 1));
        // The number is normalized but the tag name stays as written: for "v1.2" they are "1.2"
        // and "v1.2".
        return ProjectVersion{*number, GitTag{graphemePrefix(name, maxTagNameLength), date}};
    }
    return std::nullopt;
}

std::optional<QString> ProjectVersion::versionInFile(const QString &fileName, const QString &text)
{
    using namespace Qt::StringLiterals;
    if (fileName == "project.pbxproj"_L1) {
        // A reference such as $(BASE) is captured too, but normalize refuses it for its first
        // character and the search goes on to the next match.
        static const auto regex = unicodePattern(uR"re(MARKETING_VERSION = "?([^";\s]+)"?;)re"_s);
        return firstVersion(text, regex);
    }
    if (fileName == "project.yml"_L1) {
        static const auto regex = unicodePattern(uR"re(MARKETING_VERSION:\s*["']?([^"'\s]+))re"_s);
        return firstVersion(text, regex);
    }
    if (fileName == "Info.plist"_L1) {
        static const auto regex =
            unicodePattern(uR"re(<key>CFBundleShortVersionString</key>\s*<string>([^<]+)</string>)re"_s);
        return firstVersion(text, regex);
    }
    if (fileName == "package.json"_L1) {
        // The opening quote in the pattern keeps longer keys such as "schemaVersion" from
        // matching.
        static const auto regex = unicodePattern(uR"re("version"\s*:\s*"([^"]+)")re"_s);
        return firstVersion(text, regex);
    }
    if (fileName == "Cargo.toml"_L1)
        return tomlVersion(text, {"package"_L1});
    // Either table may supply the version; the one that comes first in the file decides, not the
    // order given here.
    if (fileName == "pyproject.toml"_L1)
        return tomlVersion(text, {"project"_L1, "tool.poetry"_L1});
    if (fileName == "pubspec.yaml"_L1) {
        // (*ANY): every line-break character ends a line, as in the other files' readers.
        static const auto regex = unicodePattern(uR"re((*ANY)(?m)^version:\s*["']?([^"'\s+]+))re"_s);
        // The capture stops at "+", so "1.2.0+7" gives "1.2.0" without the build number.
        return firstVersion(text, regex);
    }
    if (fileName == "build.gradle"_L1 || fileName == "build.gradle.kts"_L1) {
        // The "=" is optional, so the Groovy form versionName "1.0" and the Kotlin form
        // versionName = "1.0" both match.
        static const auto regex = unicodePattern(uR"re(versionName\s*=?\s*"([^"]+)")re"_s);
        return firstVersion(text, regex);
    }
    // Matched by its ending, since the part before it differs from project to project.
    if (fileName.endsWith(".csproj"_L1)) {
        static const auto regex = unicodePattern(uR"re(<Version>([^<]+)</Version>)re"_s);
        return firstVersion(text, regex);
    }
    return std::nullopt;
}

} // namespace quorvel
