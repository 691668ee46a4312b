#pragma once

#include "QuorvelCore/Git/GitHistoryError.h"

#include <QString>

namespace quorvel {

// What a page says when a history or diff read failed: the history error's own message, or,
// when Git could not start or ran out of time, the same sentence the status inspection uses.
QString gitHistoryFailureText(const GitHistoryFailure &failure);
// Why Git did not give an answer: it could not start, or it ran out of time.
QString gitRunFailureText(const ProcessRunError &error);

} // namespace quorvel
