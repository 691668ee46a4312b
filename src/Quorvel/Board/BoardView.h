#pragma once

#include "Quorvel/Main/EmptyPage.h"

namespace quorvel {

class AppState;

// The Board page.
class BoardView : public EmptyPage {
public:
    explicit BoardView(AppState &, QWidget *parent = nullptr) : EmptyPage(QStringLiteral("Board"), parent) {}
};

} // namespace quorvel
