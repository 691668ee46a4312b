// Unsaved edits of the Code tab and whether the application may end now.
#include "Quorvel/App/AppState.h"

namespace quorvel {

void AppState::setCodeDrafts(const QHash<QString, CodeDraft> &drafts)
{
    change(m_codeDrafts, drafts, &AppState::codeDraftsChanged);
}

Expected<FileVersion, SaveFailure> AppState::saveCodeDraft(const QString &, bool)
{
    return unexpected(SaveFailure{SaveFailure::Kind::gone, {}});
}

bool AppState::confirmQuit()
{
    return true;
}

} // namespace quorvel
