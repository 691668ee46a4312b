#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace quorvel {

// The error side of an Expected, kept apart so that Expected<E, E> stays unambiguous.
template<typename E>
struct Unexpected {
    E error;
};

template<typename E>
Unexpected<std::decay_t<E>> unexpected(E &&error)
{
    return {std::forward<E>(error)};
}

// A value or the error that stands in its place: what an operation that "throws" returns.
//   Expected<QString, ReadError> read();   if (!result) show(result.error());
template<typename T, typename E>
class Expected {
public:
    Expected(const T &value) : m_value(std::in_place_index<0>, value) {}
    Expected(T &&value) : m_value(std::in_place_index<0>, std::move(value)) {}
    template<typename G>
    Expected(Unexpected<G> error) : m_value(std::in_place_index<1>, E(std::move(error.error))) {}

    bool hasValue() const { return m_value.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T &value() & { assert(hasValue()); return std::get<0>(m_value); }
    const T &value() const & { assert(hasValue()); return std::get<0>(m_value); }
    T &&value() && { assert(hasValue()); return std::get<0>(std::move(m_value)); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }

    const E &error() const { assert(!hasValue()); return std::get<1>(m_value); }

    template<typename U>
    T valueOr(U &&fallback) const { return hasValue() ? value() : T(std::forward<U>(fallback)); }

    friend bool operator==(const Expected &, const Expected &) = default;

private:
    std::variant<T, E> m_value;
};

// An operation with no value that can fail.
template<typename E>
class Expected<void, E> {
public:
    Expected() = default;
    template<typename G>
    Expected(Unexpected<G> error) : m_error(E(std::move(error.error))), m_failed(true) {}

    bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }
    const E &error() const { assert(m_failed); return m_error; }

    friend bool operator==(const Expected &, const Expected &) = default;

private:
    E m_error{};
    bool m_failed = false;
};

} // namespace quorvel
