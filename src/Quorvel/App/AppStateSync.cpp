#include "Quorvel/App/AppState.h"

#include <QFuture>

namespace quorvel {

QFuture<void> AppState::sendToIPhone()
{
    return QtFuture::makeReadyFuture();
}

} // namespace quorvel
