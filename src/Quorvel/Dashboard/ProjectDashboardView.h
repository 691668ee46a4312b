#pragma once

#include "Quorvel/Main/EmptyPage.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

class AppState;

// A project's Dashboard tab; its data start empty and it loads them itself.
class ProjectDashboardView : public EmptyPage {
public:
    ProjectDashboardView(AppState &, const Project &, QWidget *parent = nullptr)
        : EmptyPage(QStringLiteral("Dashboard"), parent)
    {
    }
};

} // namespace quorvel
