#pragma once

#include "Quorvel/Main/EmptyPage.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

class AppState;

// A project's GitHub tab for the folder shown; told when the main folder cannot be used.
class GitTabView : public EmptyPage {
public:
    GitTabView(AppState &, const Project &, const ProjectFolder &, bool /*folderIsUsable*/, QWidget *parent = nullptr)
        : EmptyPage(QStringLiteral("GitHub"), parent)
    {
    }
};

} // namespace quorvel
