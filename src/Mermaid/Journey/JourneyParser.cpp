/*
 * Reads the source in one forward pass: leading blank lines are skipped, the next line must be the
 * header, and later lines are tried as accessibility text, title, section and task in that order.
 * The order matters, because parseTask takes nearly any line with a colon, so "section A: b" would
 * otherwise become a task. Each task joins the section opened last.
 */
#include "Mermaid/Journey/JourneyParser.h"

#include "Mermaid/Core/MermaidError.h"

#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QSet>

namespace mermaid::JourneyParser {

namespace {

QString journeyParserLine(const QString &text)
{
    return quorvel::trimmedBy(text, quorvel::isSpaceOrTab);
}

// "keyword" alone or followed by a space, on the lower-cased line.
bool journeyParserIsKeywordLine(const QString &lower, QLatin1String keyword)
{
    // The size test comes first so that at() stays in range. "titles: 3" is no title line and goes
    // on to be read as a task.
    return lower == keyword
        || (lower.size() > keyword.size() && lower.startsWith(keyword) && lower.at(keyword.size()) == u' ');
}

} // namespace

std::optional<JourneyTask> parseTask(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    JourneyTask task;
    task.name = quorvel::trimmed(line.left(colon));
    if (task.name.isEmpty())
        return std::nullopt;
    const QString rest = line.mid(colon + 1);
    // "Make tea: 5: Me, Cat" leaves " 5: Me, Cat" here, which splits into the score 5 and the
    // actors Me and Cat.
    const qsizetype second = rest.indexOf(u':');
    const QString scoreText = quorvel::trimmed(second < 0 ? rest : rest.left(second));
    if (const std::optional<qint64> score = quorvel::decimalInteger(scoreText))
        task.score = *score;
    if (second >= 0) {
        for (const QString &piece : rest.mid(second + 1).split(u',')) {
            const QString actor = quorvel::trimmed(piece);
            if (!actor.isEmpty())
                task.actors.append(actor);
        }
    }
    return task;
}

JourneyAST parse(const QString &source)
{
    const QStringList lines = quorvel::splitAtLineFeeds(source);
    qsizetype index = 0;
    while (index < lines.size() && journeyParserLine(lines[index]).isEmpty())
        ++index;
    if (index == lines.size())
        throw MermaidError::parse(QStringLiteral("Empty journey source"), 0);
    if (!journeyParserIsKeywordLine(journeyParserLine(lines[index]).toLower(), QLatin1String("journey")))
        throw MermaidError::parse(QStringLiteral("Expected `journey` header"), int(index + 1));

    JourneyAST diagram;
    QSet<QString> known;
    for (++index; index < lines.size(); ++index) {
        const QString line = journeyParserLine(lines[index]);
        if (line.isEmpty())
            continue;
        const QString lower = line.toLower();
        // Skipped before the task test, since "accTitle: x" would otherwise become a task named
        // accTitle.
        if (lower.startsWith(QLatin1String("acctitle")) || lower.startsWith(QLatin1String("accdescr")))
            continue;
        if (journeyParserIsKeywordLine(lower, QLatin1String("title"))) {
            // Cut from the line as written, not the lower-cased copy, to keep its case. A later
            // title replaces an earlier one.
            diagram.title = quorvel::trimmed(line.mid(5));
            continue;
        }
        if (journeyParserIsKeywordLine(lower, QLatin1String("section"))) {
            diagram.sections.push_back({quorvel::trimmed(line.mid(7)), {}});
            continue;
        }
        std::optional<JourneyTask> task = parseTask(line);
        if (!task)
            continue;
        for (const QString &actor : task->actors) {
            // The set answers the duplicate test quickly, while the list keeps the order of first
            // appearance.
            if (!known.contains(actor)) {
                known.insert(actor);
                diagram.actors.append(actor);
            }
        }
        // Opens the nameless section for an early task, and makes back() valid below.
        if (diagram.sections.empty())
            diagram.sections.push_back({});
        diagram.sections.back().tasks.push_back(std::move(*task));
    }
    return diagram;
}

} // namespace mermaid::JourneyParser
