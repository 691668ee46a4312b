#pragma once

#include "Quorvel/Main/EmptyPage.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

class AppState;

// A project's Database tab for the folder shown.
class DatabaseView : public EmptyPage {
public:
    DatabaseView(AppState &, const Project &, const ProjectFolder &, QWidget *parent = nullptr)
        : EmptyPage(QStringLiteral("Database"), parent)
    {
    }
};

} // namespace quorvel
