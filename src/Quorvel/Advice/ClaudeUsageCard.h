#pragma once

#include "QuorvelCore/Advice/ClaudeUsage.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class LimitView;
class Spinner;

// The Claude plan's limits on Today: a title with the plan's name, a refresh button (a
// spinner while a check runs), a bar for the five-hour and one for the weekly window, and
// the last check's problem. It takes no room while the store has nothing to show, and
// follows the store's changes; a one-minute timer rewords its relative times while it is
// shown. GUI thread.
class ClaudeUsageCard : public QWidget {
    Q_OBJECT
public:
    explicit ClaudeUsageCard(AppState &state, QWidget *parent = nullptr);
    ~ClaudeUsageCard() override;

    // "Claude limits · Max plan", or "Claude limits" without a plan's name.
    static QString title(const std::optional<ClaudeUsage> &usage);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void updateSecondaryColors();

    AppState &m_state;
    QLabel *m_symbol;
    QLabel *m_title;
    Spinner *m_spinner;
    QToolButton *m_refresh;
    QWidget *m_limits;
    LimitView *m_session;
    LimitView *m_week;
    QLabel *m_problem;
    CoalescedUpdate *m_update;
    QTimer m_rewording;
};

} // namespace quorvel
