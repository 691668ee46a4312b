#pragma once

#include <QWidget>

namespace quorvel {

// A widget that leaves its page: hidden at once, deleted when control is back in the event
// loop, since the change that removes it may come from inside one of its own handlers.
// Nothing for none. GUI thread.
inline void retireWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace quorvel
