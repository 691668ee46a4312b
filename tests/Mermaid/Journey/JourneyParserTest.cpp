#include "Mermaid/Journey/JourneyParser.h"

#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Printers.h"
#include "Mermaid/ThrownError.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

// A task as "name:score:actor,actor" ("-" for no score, no actors part without actors).
QString journeyParserTestTask(const JourneyTask &task)
{
    QString text = task.name + QLatin1Char(':') + (task.score ? QString::number(*task.score) : QStringLiteral("-"));
    if (!task.actors.isEmpty())
        text += QLatin1Char(':') + task.actors.join(QLatin1Char(','));
    return text;
}

// A parsed journey as one line: "'title' | [section] task; task | [] task | actors a,b".
QString journeyParserTestSummary(const JourneyAST &diagram)
{
    QStringList parts;
    if (diagram.title)
        parts.append(QLatin1Char('\'') + *diagram.title + QLatin1Char('\''));
    for (const JourneySection &section : diagram.sections) {
        QStringList tasks;
        for (const JourneyTask &task : section.tasks)
            tasks.append(journeyParserTestTask(task));
        parts.append(
            (QLatin1Char('[') + section.name + QStringLiteral("] ") + tasks.join(QStringLiteral("; "))).trimmed());
    }
    if (!diagram.actors.isEmpty())
        parts.append(QStringLiteral("actors ") + diagram.actors.join(QLatin1Char(',')));
    return parts.join(QStringLiteral(" | "));
}

QString journeyParsed(const char *body)
{
    return journeyParserTestSummary(JourneyParser::parse(QStringLiteral("journey\n") + QString::fromUtf8(body)));
}

} // namespace

TEST(JourneyParserTest, HeadersAndTheirErrors)
{
    struct Case {
        const char *source;
        // The summary of what parses, or the message and line of the error.
        const char *result;
        int line = -1;
    };
    const Case cases[] = {
        {"journey", ""},
        {"JOURNEY\n  Go: 5", "[] Go:5"},
        {"\n \t\nJourney of a user\nGo: 5", "[] Go:5"},
        {"journey title ignored here", ""},
        {"", "Empty journey source", 0},
        {" \n\t\n", "Empty journey source", 0},
        {"journy\njourney", "Expected `journey` header", 1},
        {"\n\n  journeys\nGo: 5", "Expected `journey` header", 3},
        {"journey:", "Expected `journey` header", 1},
        {"journey\tday", "Expected `journey` header", 1},
        {"pie\njourney", "Expected `journey` header", 1},
    };
    for (const Case &item : cases) {
        const QString source = QString::fromUtf8(item.source);
        if (item.line < 0) {
            EXPECT_EQ(journeyParserTestSummary(JourneyParser::parse(source)), QString::fromUtf8(item.result))
                << item.source;
        } else {
            const auto error = test::thrownError([&] { JourneyParser::parse(source); });
            ASSERT_TRUE(error) << item.source;
            EXPECT_EQ(*error, MermaidError::parse(QString::fromUtf8(item.result), item.line)) << item.source;
        }
    }
}

TEST(JourneyParserTest, TitlesSectionsAndTasks)
{
    const struct {
        const char *body;
        const char *diagram;
    } cases[] = {
        {"title My day\nsection Morning\nMake tea: 5: Me\nGo upstairs: 3: Me, Cat",
            "'My day' | [Morning] Make tea:5:Me; Go upstairs:3:Me,Cat | actors Me,Cat"},
        // Tasks before any section line gather in an unnamed section.
        {"Wake: 2\nsection Day\nWork: 1", "[] Wake:2 | [Day] Work:1"},
        {"section A\nsection B\nGo: 4", "[A] | [B] Go:4"},
        // Keywords in any case, before a space; a bare keyword names nothing; the last title wins.
        {"TITLE First\nTitle   Second  \ntitle\tThird\nSECTION  Evening \nsection\nGo: 3",
            "'Second' | [Evening] | [] Go:3"},
        {"title", "''"},
        // A keyword must stand alone or before a space: these lines are tasks or nothing.
        {"title:x\ntitles: 3\nsections: 1\nsection:2", "[] title:-; titles:3; sections:1; section:2"},
        {"accTitle: Day: 5: Me\naccDescr: a: 1\naccdescr {\nACCTITLEx: 1", ""},
        // Lines that are no task are skipped without an error.
        {"Do work\n: 3: Me\n  :\n\t", ""},
    };
    for (const auto &item : cases)
        EXPECT_EQ(journeyParsed(item.body), QString::fromUtf8(item.diagram)) << item.body;
}

TEST(JourneyParserTest, TaskScoresAndActors)
{
    const struct {
        const char *line;
        const char *task;
    } cases[] = {
        {"Do work: 1", "Do work:1"},
        {"Do work: 0", "Do work:0"},
        {"Do work:-4", "Do work:-4"},
        {"Do work: +9 ", "Do work:9"},
        {"Do work:", "Do work:-"},
        {"Do work: 5.0", "Do work:-"},
        {"Do work: five: Me", "Do work:-:Me"},
        {"Do work: 1e3", "Do work:-"},
        {"Do work: - 4", "Do work:-"},
        {"Do work: 9223372036854775807", "Do work:9223372036854775807"},
        {"Do work: -9223372036854775808", "Do work:-9223372036854775808"},
        {"Do work: 9223372036854775808", "Do work:-"},
        {"Do work: \xd9\xa3", "Do work:-"},
        // Actors: split at commas, trimmed (other space separators too), empty pieces dropped,
        // duplicates kept; colons after the second belong to the actors.
        {"Do work: 3: Me, , Cat,Me,", "Do work:3:Me,Cat,Me"},
        {"Do work: 3: a:b, c: d", "Do work:3:a:b,c: d"},
        {"Do work:: Me", "Do work:-:Me"},
        {"\xc2\xa0"
         "Do work\xc2\xa0: 2 :\xe2\x80\x83"
         "Me\xe2\x80\x83",
            "Do work:2:Me"},
        {"Do work: 2: ,", "Do work:2"},
    };
    for (const auto &item : cases) {
        const std::optional<JourneyTask> task = JourneyParser::parseTask(QString::fromUtf8(item.line));
        ASSERT_TRUE(task) << item.line;
        EXPECT_EQ(journeyParserTestTask(*task), QString::fromUtf8(item.task)) << item.line;
    }
    for (const char *line : {"Do work", "", ": 3: Me", " \t: 1", "\xe2\x80\x83:"})
        EXPECT_FALSE(JourneyParser::parseTask(QString::fromUtf8(line))) << line;
}

TEST(JourneyParserTest, ActorsInOrderOfFirstAppearanceByTheirText)
{
    const JourneyAST diagram = JourneyParser::parse(
        QStringLiteral("journey\na: 1: Cat, me\nsection S\nb: 2: Me, Cat, Dog\n: 3: Eel\nc: 4: me"));
    EXPECT_EQ(diagram.actors, QStringList({"Cat", "me", "Me", "Dog"}));
}

TEST(JourneyParserTest, ErrorsThroughTheEntryCarryTheSourceLines)
{
    // Front matter and comment lines are blanked, not removed, before the parser sees the text.
    const QString source = QStringLiteral("---\ntitle: Trip\n---\n%% a comment\n\njourney:\nGo: 5");
    const auto error = test::thrownError(
        [&] { Mermaid::render(source, MermaidTheme::defaultTheme, Mermaid::LayoutBackend::layered); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, MermaidError::parse(QStringLiteral("Expected `journey` header"), 6));
    EXPECT_EQ(error->description(), QStringLiteral("Parse error (line 6): Expected `journey` header"));
}
