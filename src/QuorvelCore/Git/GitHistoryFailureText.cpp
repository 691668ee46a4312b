#include "QuorvelCore/Git/GitHistoryFailureText.h"

#include "QuorvelCore/Git/GitInspectionError.h"

namespace quorvel {

QString gitHistoryFailureText(const GitHistoryFailure &failure)
{
    if (const auto *history = std::get_if<GitHistoryError>(&failure))
        return history->message();
    const auto &process = std::get<ProcessRunError>(failure);
    return process.kind == ProcessRunError::Kind::timedOut ? GitInspectionError::timedOut().message()
                                                           : GitInspectionError::gitUnavailable().message();
}

} // namespace quorvel
