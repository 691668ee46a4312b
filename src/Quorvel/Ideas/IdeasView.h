#pragma once

#include "Quorvel/Main/EmptyPage.h"

namespace quorvel {

class AppState;

// The Ideas page, in its starting state.
class IdeasView : public EmptyPage {
public:
    explicit IdeasView(AppState &, QWidget *parent = nullptr) : EmptyPage(QStringLiteral("Ideas"), parent) {}
};

} // namespace quorvel
