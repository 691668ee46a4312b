#pragma once

#include "Quorvel/Main/EmptyPage.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

class AppState;

// A project's Code tab over one folder, with no file selected.
class CodeBrowserView : public EmptyPage {
public:
    CodeBrowserView(AppState &, const Project &, const ProjectFolder &, QWidget *parent = nullptr)
        : EmptyPage(QStringLiteral("Code"), parent)
    {
    }
};

} // namespace quorvel
