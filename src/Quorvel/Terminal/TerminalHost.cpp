/*
 * Puts one borrowed terminal view at a time into a layout without margins, hiding and unparenting
 * the view it replaces or still holds at destruction, so that Qt's parent ownership does not
 * delete it.
 */
#include "Quorvel/Terminal/TerminalHost.h"

#include "Quorvel/Terminal/ProjectTerminalView.h"

#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

TerminalHost::TerminalHost(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TerminalHost::~TerminalHost()
{
    // The view is the sessions', not ours: it must outlive this host.
    if (m_terminal && m_terminal->parentWidget() == this) {
        m_terminal->hide();
        m_terminal->setParent(nullptr);
    }
}

void TerminalHost::setTerminal(ProjectTerminalView *terminal)
{
    if (!terminal || terminal->parentWidget() == this)
        return;
    // Another host may have taken the old view meanwhile; then its parent is no longer this host
    // and it is left alone.
    if (m_terminal && m_terminal->parentWidget() == this) {
        layout()->removeWidget(m_terminal);
        m_terminal->hide();
        m_terminal->setParent(nullptr);
    }
    m_terminal = terminal;
    layout()->addWidget(terminal);
    terminal->show();
    QTimer::singleShot(0, terminal, [terminal] {
        if (terminal->isVisible())
            terminal->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace quorvel
