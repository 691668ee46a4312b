#pragma once

#include "Quorvel/Main/EmptyPage.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

class AppState;

// A project's Diagrams tab for the folder shown.
class DiagramsView : public EmptyPage {
public:
    DiagramsView(AppState &, const Project &, const ProjectFolder &, QWidget *parent = nullptr)
        : EmptyPage(QStringLiteral("Diagrams"), parent)
    {
    }
};

} // namespace quorvel
