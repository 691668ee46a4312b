#pragma once

#include "Quorvel/Today/TodayPulse.h"

#include <QFrame>

#include <optional>

namespace quorvel {

class AppState;

// One project on Today: its name and status, why it needs the user, the next step, the
// earliest reminder, the Git, progress, version and Claude facts, and Open and Start. It
// draws from what is cached (the ranked entry, the pulse, the last scan, the folder's
// availability, the layout) and follows those sources itself, once per event-loop turn.
// GUI thread.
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

private:
    struct Parts;
    AppState &m_state;
    TodayEntry m_entry;
    std::optional<TodayPulse> m_pulse;
    Parts *m_parts;
};

} // namespace quorvel
