#pragma once

#include "Quorvel/Today/TodayCardLines.h"
#include "Quorvel/Today/TodayPulse.h"

#include <QFrame>

#include <optional>

class QPushButton;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// One project on Today: its name and status, why it needs the user, the next step, the
// earliest reminder, the Git, progress, version and Claude facts, and Open and Start. It
// draws from what is cached (the ranked entry, the pulse, the last scan, the folder's
// availability, the layout) and follows those sources itself, once per event-loop turn.
// Its widgets are kept and updated in place; a line's widget is made the first time the
// line shows. While shown, one timer shared by every card rewords its relative times
// each minute. GUI thread.
class TodayCard : public QFrame {
    Q_OBJECT
public:
    explicit TodayCard(AppState &state, QWidget *parent = nullptr);
    ~TodayCard() override;

    // The ranked entry and its pulse (none before the first load). Showing what the card
    // already shows does nothing.
    void setEntry(const TodayEntry &entry, const std::optional<TodayPulse> &pulse);
    const TodayEntry &entry() const;
    const std::optional<TodayPulse> &pulse() const;

    // Brings the card up to date now (tests).
    void flush();

    // What the card shows now.
    const TodayCardLines::Content &content() const { return m_content; }

    // Selects the project (the Open button, or a double click on the card).
    void open();
    // Selects the project, then types the chosen agent's command, without a prompt, into
    // a terminal tab of its main folder (the Start button).
    void start();

    // The shared minute's work: the card is worked out again when time changes it.
    void minutePassed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Parts;
    void rebuild();

    AppState &m_state;
    TodayEntry m_entry;
    std::optional<TodayPulse> m_pulse;
    TodayCardLines::Content m_content;
    bool m_built = false;
    CoalescedUpdate *m_update;
    Parts *m_parts;
};

} // namespace quorvel
