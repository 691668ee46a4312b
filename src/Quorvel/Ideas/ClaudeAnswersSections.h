#pragma once

#include "QuorvelCore/Advice/ClaudeAdvice.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class ProjectIdeaRow;

// The first section of the Ideas page, after the advice store: an introduction until the
// first answer or problem, then "New Project Ideas from Claude" with the status line and
// Claude's ideas (hidden while a request runs). GUI thread.
class ClaudeAnswersSections : public QWidget {
    Q_OBJECT
public:
    explicit ClaudeAnswersSections(AppState &state, QWidget *parent = nullptr);

    // The status line of a kind of request: a spinner and "Claude is thinking…" while it
    // runs; else the problem in orange, or "Asked " and how long ago, then "Ask Again".
    QWidget *status(ClaudeAdvice::Kind kind, const std::optional<QDateTime> &askedAt);

    bool showsIntroduction() const { return m_introduction; }
    // The parts shown now (null when absent), for tests and assistive tools.
    QLabel *askedLabel() const { return m_asked; }
    QLabel *problemLabel() const { return m_problem; }
    QWidget *thinking() const { return m_thinking; }
    QWidget *askAgainButton() const { return m_askAgain; }
    QLabel *noIdeasLabel() const { return m_noIdeas; }
    const QList<ProjectIdeaRow *> &ideaRows() const { return m_rows; }
    bool rewordsTimes() const { return m_reword.isActive(); }

    // Shows the store's state now instead of at the next turn of the event loop.
    void flush();
    // Words "Asked …" anew for the current time; once a minute while shown.
    void reword();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void updateRewording();

    AppState &m_state;
    QVBoxLayout *m_layout;
    CoalescedUpdate *m_update;
    QPointer<QWidget> m_content;
    bool m_introduction = false;
    QPointer<QLabel> m_asked;
    QPointer<QLabel> m_problem;
    QPointer<QWidget> m_thinking;
    QPointer<QWidget> m_askAgain;
    QPointer<QLabel> m_noIdeas;
    QList<ProjectIdeaRow *> m_rows;
    std::optional<QDateTime> m_askedAt;
    // Rewords "Asked …" once a minute while shown.
    QTimer m_reword;
};

} // namespace quorvel
