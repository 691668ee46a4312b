/*
 * Turns the data of a drop into a move checked against the library and hands it on later:
 * droppedTexts gathers the texts, read makes the move from them, and queue posts it to the app
 * state.
 */
#include "Quorvel/Board/BoardDrop.h"

#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Board/BoardDrag.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace quorvel {

std::optional<BoardMove> BoardMove::read(const QStringList &droppedTexts, const ProjectLibrary &library)
{
    for (const QString &text : droppedTexts) {
        const std::optional<BoardDrag> record = BoardDrag::fromDragText(text);
        if (!record)
            continue;
        const std::optional<QuorvelFile::Section> section = QuorvelFile::sectionFromRawValue(record->section);
        if (!section)
            return std::nullopt;
        std::optional<Project> project = library.project(record->projectID);
        if (!project)
            return std::nullopt;
        return BoardMove{std::move(*project), *section, record->text};
    }
    return std::nullopt;
}

QStringList BoardMove::droppedTexts(const QMimeData &data)
{
    QStringList texts;
    if (data.hasFormat(BoardDrag::mimeType))
        texts.append(QString::fromUtf8(data.data(BoardDrag::mimeType)));
    if (data.hasText())
        texts.append(data.text());
    return texts;
}

void BoardMove::queue(AppState &state, QuorvelFile::Section to, const std::optional<QString> &before) const
{
    // The lambda holds its own copies of the move and the anchor, because the BoardMove that was
    // read is a local of the caller and gone when the timer fires. The state is only watched
    // through QPointer.
    QTimer::singleShot(0, &state, [state = QPointer<AppState>(&state), move = *this, to, before] {
        if (state)
            state->moveTask(move.text, move.from, to, before, move.project);
    });
}

} // namespace quorvel
