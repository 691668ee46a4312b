#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A parsed user-journey diagram: an optional title, the sections in source order with their
// tasks, and every actor once, in order of first appearance (an actor's place in that list
// chooses its colour). Plain values, copied freely between threads.
namespace mermaid {

struct JourneyTask {
    // Never empty.
    QString name;
    // Any whole number, not only 1 to 5; none when the source gives none or no number.
    std::optional<qint64> score;
    // In the order written, duplicates kept.
    QStringList actors;

    friend bool operator==(const JourneyTask &, const JourneyTask &) = default;
};

struct JourneySection {
    // Empty for the section that collects the tasks written before the first section line.
    QString name;
    std::vector<JourneyTask> tasks;

    friend bool operator==(const JourneySection &, const JourneySection &) = default;
};

struct JourneyAST {
    // An empty title draws nothing.
    std::optional<QString> title;
    std::vector<JourneySection> sections;
    QStringList actors;

    friend bool operator==(const JourneyAST &, const JourneyAST &) = default;
};

} // namespace mermaid
