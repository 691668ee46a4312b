/*
 * Turns either kind of history failure into one sentence, borrowing the inspection errors' wording
 * for runner errors.
 */
#include "QuorvelCore/Git/GitHistoryFailureText.h"

#include "QuorvelCore/Git/GitInspectionError.h"

namespace quorvel {

QString gitHistoryFailureText(const GitHistoryFailure &failure)
{
    if (const auto *history = std::get_if<GitHistoryError>(&failure))
        return history->message();
    return gitRunFailureText(std::get<ProcessRunError>(failure));
}

QString gitRunFailureText(const ProcessRunError &error)
{
    // Every kind but timedOut, one added later included, reads as Git being unavailable.
    return error.kind == ProcessRunError::Kind::timedOut ? GitInspectionError::timedOut().message()
                                                         : GitInspectionError::gitUnavailable().message();
}

} // namespace quorvel
