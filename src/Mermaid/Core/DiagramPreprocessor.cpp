/*
 * Prepares diagram text for the parsers by blanking what is not diagram code and working out the
 * theme and the kind. The steps depend on their order: line endings are unified first, front
 * matter is blanked next, then directives and comments line by line, and the header word is looked
 * for in what remains. One optional theme is handed through these steps, and the first step to
 * fill it wins, so front matter goes before an init directive. Lines are emptied rather than
 * removed.
 */
#include "Mermaid/Core/DiagramPreprocessor.h"

#include "Mermaid/Core/CharacterClasses.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QStringList>

namespace mermaid::DiagramPreprocessor {

namespace {

const QString frontMatterFence = QStringLiteral("---");

// Blanks a front-matter block ("---" on the first non-blank line to the next "---") and takes
// the first recognised "theme:" inside it.
void stripFrontmatter(QStringList &lines, std::optional<MermaidTheme> &theme)
{
    // Stays -1 unless the first non-blank line is a fence, since the loop breaks at that line
    // whatever it holds. A "---" further down the diagram is therefore not taken for front matter.
    qsizetype open = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmedLine = quorvel::trimmed(lines.at(i));
        if (trimmedLine.isEmpty())
            continue;
        if (trimmedLine == frontMatterFence)
            open = i;
        break;
    }
    if (open < 0)
        return;
    qsizetype close = -1;
    for (qsizetype i = open + 1; i < lines.size(); ++i) {
        if (quorvel::trimmed(lines.at(i)) == frontMatterFence) {
            close = i;
            break;
        }
    }
    // A block that is never closed is left untouched. Its "---" then becomes the header word in
    // detectType and gives an unrecognised kind.
    if (close < 0)
        return;
    // Goes on to later lines while no theme has been found. The key may stand anywhere in the
    // line, and 6 is the length of "theme:", so "theme: 'dark'" leaves " 'dark'", which the two
    // loops below strip to "dark".
    for (qsizetype i = open + 1; i < close && !theme; ++i) {
        const QString line = quorvel::trimmed(lines.at(i));
        const qsizetype at = line.indexOf(QLatin1String("theme:"));
        if (at < 0)
            continue;
        QString name = line.mid(at + 6);
        const auto stripped = [](QChar c) {
            return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'');
        };
        while (!name.isEmpty() && stripped(name.front()))
            name.remove(0, 1);
        while (!name.isEmpty() && stripped(name.back()))
            name.chop(1);
        theme = themeFromRawValue(name);
    }
    for (qsizetype i = open; i <= close; ++i)
        lines[i].clear();
}

// The theme of an init directive: only the first "theme" in the line is read.
std::optional<MermaidTheme> parseInitDirective(const QString &line)
{
    // In "%%{init: {'theme': 'dark'}}%%" the text after "theme" is "': 'dark'}}%%". Quotes, colons
    // and spaces are skipped until "d" starts the value, and the quote after "k" ends it.
    const qsizetype at = line.indexOf(QLatin1String("theme"));
    if (at < 0)
        return std::nullopt;
    QString value;
    for (const QString &character : quorvel::graphemes(line.mid(at + 5))) {
        if (value.isEmpty()) {
            if (character == QLatin1String(":") || character == QLatin1String(" ") || character == QLatin1String("'")
                || character == QLatin1String("\""))
                continue;
            // The object or the entry ends before a value began, so the name stays empty.
            if (character == QLatin1String("}") || character == QLatin1String(","))
                break;
            value += character;
        } else {
            if (!isLetter(character) && !isNumber(character))
                break;
            value += character;
        }
    }
    return themeFromRawValue(value);
}

DiagramType typeOf(const QString &word)
{
    // Keywords are stored in lower case because the word is lowered before the comparison. Whole
    // words are compared, so "flowchart-elk" needs its own entry and the order of entries does not
    // matter.
    static const std::pair<const char *, DiagramType> table[] = {
        {"flowchart", DiagramType::flowchart},
        {"graph", DiagramType::flowchart},
        {"flowchart-elk", DiagramType::flowchart},
        {"sequencediagram", DiagramType::sequence},
        {"statediagram", DiagramType::state},
        {"statediagram-v2", DiagramType::state},
        {"classdiagram", DiagramType::classDiagram},
        {"classdiagram-v2", DiagramType::classDiagram},
        {"pie", DiagramType::pie},
        {"erdiagram", DiagramType::er},
        {"gantt", DiagramType::gantt},
        {"gitgraph", DiagramType::gitGraph},
        {"journey", DiagramType::journey},
        {"mindmap", DiagramType::mindmap},
        {"timeline", DiagramType::timeline},
        {"quadrantchart", DiagramType::quadrantChart},
        {"requirementdiagram", DiagramType::requirement},
        {"c4context", DiagramType::c4},
        {"c4container", DiagramType::c4},
        {"c4component", DiagramType::c4},
        {"c4dynamic", DiagramType::c4},
        {"c4deployment", DiagramType::c4},
        {"sankey-beta", DiagramType::sankey},
        {"xychart-beta", DiagramType::xyChart},
        {"block-beta", DiagramType::block},
        {"architecture-beta", DiagramType::architecture},
        {"architecture", DiagramType::architecture},
    };
    const QString lower = word.toLower();
    for (const auto &[keyword, type] : table) {
        if (lower == QLatin1String(keyword))
            return type;
    }
    return DiagramType::unrecognised;
}

} // namespace

std::pair<QString, DiagramType> detectType(const QString &text)
{
    // Still empty after the loop when every line is blank; the result is then an empty keyword of
    // unrecognised kind.
    QString first;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        first = quorvel::trimmed(line);
        if (!first.isEmpty())
            break;
    }
    QString word;
    for (const QString &character : quorvel::graphemes(first)) {
        // The hyphen belongs to the word so that "stateDiagram-v2" is read whole, while "graph TD"
        // stops at the space and gives "graph".
        if (!isLetter(character) && !isNumber(character) && character != QLatin1String("-"))
            break;
        word += character;
    }
    if (word.isEmpty())
        return {first, DiagramType::unrecognised};
    return {word, typeOf(word)};
}

Preprocessed process(const QString &source, MermaidTheme requestedTheme)
{
    QString text = source;
    // Pairs must be replaced before single carriage returns. In the other order "\r\n" would
    // become two line feeds and every later line number would shift.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    std::optional<MermaidTheme> sourceTheme;
    stripFrontmatter(lines, sourceTheme);
    for (QString &line : lines) {
        const QString trimmedLine = quorvel::trimmed(line);
        // Must be tested before the plain "%%" case, which also matches a directive and would
        // blank it without reading its theme.
        if (trimmedLine.startsWith(QLatin1String("%%{"))) {
            // A later directive is read only while no theme is known, so one without a usable
            // theme does not block the next.
            if (!sourceTheme)
                sourceTheme = parseInitDirective(trimmedLine);
            line.clear();
        } else if (trimmedLine.startsWith(QLatin1String("%%"))) {
            line.clear();
        }
    }
    Preprocessed result;
    result.body = lines.join(QLatin1Char('\n'));
    std::tie(result.keyword, result.type) = detectType(result.body);
    // Left empty when neither side settles the theme; the caller then falls back to the one it
    // requested.
    result.theme = requestedTheme == MermaidTheme::dark ? std::optional(MermaidTheme::dark) : sourceTheme;
    return result;
}

} // namespace mermaid::DiagramPreprocessor
