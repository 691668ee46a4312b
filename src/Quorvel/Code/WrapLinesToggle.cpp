/*
 * Ties a checkable tool button to a setting in the application state, in both directions: a click
 * writes the setting, and the setting's change signal updates the check mark and the tool tip.
 */
#include "Quorvel/Code/WrapLinesToggle.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/Style.h"

#include <QEvent>

namespace quorvel {

WrapLinesToggle::WrapLinesToggle(AppState &state, QWidget *parent) : QToolButton(parent), m_state(state)
{
    setCheckable(true);
    setAutoRaise(true);
    setAccessibleName(QStringLiteral("Wrap Lines"));
    applyIcon();
    // Runs before toggled is connected, so that showing the stored value writes nothing back.
    showSetting();
    connect(this, &QToolButton::toggled, this, [this](bool wraps) {
        // setChecked in showSetting emits toggled too; the comparison keeps that from writing the
        // setting again.
        if (wraps != m_state.wrapsLongLines())
            m_state.setWrapsLongLines(wraps);
    });
    connect(&m_state, &AppState::wrapsLongLinesChanged, this, &WrapLinesToggle::showSetting);
}

void WrapLinesToggle::showSetting()
{
    const bool wraps = m_state.wrapsLongLines();
    setChecked(wraps);
    // The help names what a click does.
    setToolTip(wraps ? QStringLiteral("Long lines wrap. Click to keep each line on one row.")
                     : QStringLiteral("Wrap long lines"));
}

void WrapLinesToggle::applyIcon()
{
    setIcon(symbolIcon(QStringLiteral("text.word.spacing"), palette().color(QPalette::ButtonText)));
}

void WrapLinesToggle::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcon();
}

} // namespace quorvel
