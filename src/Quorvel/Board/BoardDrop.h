#pragma once

#include "QuorvelShared/ProjectFile/QuorvelFile.h"
#include "QuorvelShared/Projects/Project.h"

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace quorvel {

class AppState;
class ProjectLibrary;

// What a drop on the Board asks for: a task of a library project, leaving the section it was
// dragged from. Columns and cards read it alike; only the anchor differs between them.
struct BoardMove {
    Project project;
    QuorvelFile::Section from = QuorvelFile::Section::next;
    QString text;

    // The first of the dropped texts that reads as a task record decides; later ones are
    // ignored. None when no text reads as a record, when the record's section names none of
    // the four, or when its project has left the library.
    static std::optional<BoardMove> read(const QStringList &droppedTexts, const ProjectLibrary &library);

    // The texts a drop carries, the Board's own type first, then plain text.
    static QStringList droppedTexts(const QMimeData &data);

    // Hands the move to AppState::moveTask on the next turn of the event loop, so that its
    // alert never opens inside the drag's own loop. Nothing happens when the state is gone
    // by then.
    void queue(AppState &state, QuorvelFile::Section to, const std::optional<QString> &before) const;
};

} // namespace quorvel
