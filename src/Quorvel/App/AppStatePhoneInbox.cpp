#include "Quorvel/App/AppState.h"

namespace quorvel {

std::optional<QString> AppState::phoneInboxStateFile()
{
    return std::nullopt;
}

} // namespace quorvel
