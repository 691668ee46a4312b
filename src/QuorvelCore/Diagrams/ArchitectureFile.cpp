#include "QuorvelCore/Diagrams/ArchitectureFile.h"

#include <QStringList>

namespace quorvel {

const QString &ArchitectureFile::setupPrompt()
{
    static const QString prompt = QStringList {
        QStringLiteral("Add diagrams of how this project works to ARCHITECTURE.md in the project root, for the "
                       "Quorvel app, which draws them."),
        QStringLiteral("If the file already exists, keep its text and add the diagrams to it."),
        QStringLiteral("Read the code first."),
        QStringLiteral("Add one ## section for each main flow, such as starting up, the main things a user does, "
                       "saving data, and network calls,"),
        QStringLiteral("each with one short sentence and then a mermaid sequenceDiagram in a fenced code block that "
                       "starts with three backticks and the word mermaid."),
        QStringLiteral("Name the participants after the real parts of the code, and keep each diagram under about "
                       "25 messages."),
        QStringLiteral("Only show what the code really does. Do not invent steps."),
        QStringLiteral("You may also add a flowchart of the overall structure or an erDiagram of stored data if it "
                       "helps."),
        QStringLiteral("Only use sequenceDiagram, flowchart, classDiagram, stateDiagram, and erDiagram, and do not "
                       "use semicolons or angle brackets in diagram text."),
        QStringLiteral("Then add a short section to CLAUDE.md (create it if it is missing) that tells Claude to "
                       "update the diagrams in ARCHITECTURE.md"),
        QStringLiteral("whenever a change alters how one of these flows works."),
    }.join(QLatin1Char(' '));
    return prompt;
}

const QString &ArchitectureFile::updatePrompt()
{
    static const QString prompt = QStringList {
        QStringLiteral("Check the mermaid diagrams in ARCHITECTURE.md against the current code and update them:"),
        QStringLiteral("fix steps that are wrong, add diagrams for new main flows, and remove ones that no longer "
                       "exist."),
        QStringLiteral("Keep the same format, one ## section with a short sentence and a diagram for each flow."),
        QStringLiteral("Only show what the code really does. Do not invent steps."),
        QStringLiteral("Only use sequenceDiagram, flowchart, classDiagram, stateDiagram, and erDiagram, and do not "
                       "use semicolons or angle brackets in diagram text."),
        QStringLiteral("If CLAUDE.md does not yet tell Claude to keep the diagrams in ARCHITECTURE.md up to date, add "
                       "a short section that does."),
    }.join(QLatin1Char(' '));
    return prompt;
}

} // namespace quorvel
