#include "Quorvel/App/AppState.h"

#include <QUuid>

namespace quorvel {

QFuture<void> AppState::handle(const PhoneCommand &)
{
    return QtFuture::makeReadyFuture();
}

void AppState::logPhoneCommand(const QString &summary, const QString &outcome, bool ran)
{
    m_phoneCommandLog.insert(0, PhoneCommandLogEntry{QUuid::createUuid(), now(), summary, outcome, ran});
    emit phoneCommandLogChanged();
    if (m_phoneCommandLog.size() > phoneCommandLogLength) {
        m_phoneCommandLog.removeLast();
        emit phoneCommandLogChanged();
    }
}

} // namespace quorvel
