#pragma once

#include "Mermaid/Core/MermaidError.h"

#include <optional>

namespace mermaid::test {

// The diagram error `call` throws, or nothing when it returns.
template<typename Call> std::optional<MermaidError> thrownError(Call &&call)
{
    try {
        call();
    } catch (const MermaidError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace mermaid::test
