#pragma once

#include <QString>

namespace quorvel {

// Whether a project folder is where the library thinks it is.
class FolderAvailability {
public:
    enum class Kind {
        // Not at its stored path, but its bookmark leads to a folder elsewhere (`movedTo()`).
        moved,
        // A readable folder exists at the stored path.
        available,
        // Nothing at the stored path, and the bookmark (if any) leads nowhere usable.
        missing,
        // Something that is not a folder exists at the stored path.
        notADirectory,
        // A folder is at the stored path, or may be behind a folder this process may not
        // enter, but this process cannot open it (`reason()` says why).
        unreadable,
    };

    FolderAvailability() = default;
    static FolderAvailability moved(const QString &to) { return FolderAvailability(Kind::moved, to); }
    static FolderAvailability available() { return FolderAvailability(Kind::available); }
    static FolderAvailability missing() { return FolderAvailability(Kind::missing); }
    static FolderAvailability notADirectory() { return FolderAvailability(Kind::notADirectory); }
    static FolderAvailability unreadable(const QString &reason)
    {
        FolderAvailability availability(Kind::unreadable);
        availability.m_reason = reason;
        return availability;
    }

    Kind kind() const { return m_kind; }
    // The standardized path the folder was found at; empty unless `moved`.
    const QString &movedTo() const { return m_movedTo; }
    // The system's description of why an unreadable folder cannot be opened ("Permission
    // denied"); empty for the other kinds.
    const QString &reason() const { return m_reason; }
    // `available` or `moved`.
    bool isUsable() const { return m_kind == Kind::available || m_kind == Kind::moved; }

    friend bool operator==(const FolderAvailability &, const FolderAvailability &) = default;

private:
    explicit FolderAvailability(Kind kind, QString movedTo = {}) : m_kind(kind), m_movedTo(std::move(movedTo)) {}

    Kind m_kind = Kind::available;
    QString m_movedTo;
    QString m_reason;
};

} // namespace quorvel
