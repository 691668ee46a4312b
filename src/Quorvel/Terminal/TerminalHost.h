#pragma once

#include <QPointer>
#include <QWidget>

namespace quorvel {

class ProjectTerminalView;

// The place in the terminal panel where a tab's terminal view is shown. The views belong
// to the terminal sessions: the host only borrows one (a view can move between hosts) and
// gives it back when it goes, so switching tabs never restarts a shell. GUI thread.
class TerminalHost : public QWidget {
    Q_OBJECT

public:
    explicit TerminalHost(QWidget *parent = nullptr);
    ~TerminalHost() override;

    // Shows the view; when it is not already here, it is taken from wherever it was and
    // focused on the next turn of the event loop.
    void setTerminal(ProjectTerminalView *terminal);
    ProjectTerminalView *terminal() const { return m_terminal; }

private:
    QPointer<ProjectTerminalView> m_terminal;
};

} // namespace quorvel
