#include "Quorvel/Today/TodayCard.h"

#include "Quorvel/App/AppState.h"

namespace quorvel {

struct TodayCard::Parts {
};

TodayCard::TodayCard(AppState &state, QWidget *parent)
    : QFrame(parent), m_state(state), m_parts(new Parts)
{
    setObjectName(QStringLiteral("todayCard"));
}

TodayCard::~TodayCard()
{
    delete m_parts;
}

void TodayCard::setEntry(const TodayEntry &entry, const std::optional<TodayPulse> &pulse)
{
    m_entry = entry;
    m_pulse = pulse;
}

const TodayEntry &TodayCard::entry() const
{
    return m_entry;
}

const std::optional<TodayPulse> &TodayCard::pulse() const
{
    return m_pulse;
}

void TodayCard::flush()
{
}

} // namespace quorvel
