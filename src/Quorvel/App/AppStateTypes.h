#pragma once

#include <QString>

namespace quorvel {

// A message for the user that the main window shows as an alert.
struct AlertContent {
    QString title;
    QString message;

    // From an error with a description and a recovery suggestion.
    template<typename Error> static AlertContent from(const Error &error)
    {
        return {error.message(), error.recoverySuggestion()};
    }

    friend bool operator==(const AlertContent &, const AlertContent &) = default;
};

} // namespace quorvel
