#pragma once

#include <QLocale>
#include <QString>

#include <memory>

namespace quorvel {

// Finds a text inside others the way a person expects a search box to: ignoring case and
// diacritics ("Ü" finds "u", "é" finds "e" whether written as one character or as "e" and
// a combining accent), by the collation rules of a locale (the user's by default). Built
// once per search text and then asked about many texts.
// One object is used by one thread at a time; separate objects may run on any threads.
class LocalizedSearch {
public:
    explicit LocalizedSearch(const QString &needle, const QLocale &locale = QLocale());
    ~LocalizedSearch();
    LocalizedSearch(const LocalizedSearch &) = delete;
    LocalizedSearch &operator=(const LocalizedSearch &) = delete;

    // Whether `haystack` contains the search text. The empty search text is found nowhere.
    bool foundIn(const QString &haystack) const;

    // One search: LocalizedSearch(needle).foundIn(haystack).
    static bool contains(const QString &haystack, const QString &needle);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

// Tells whether two texts are equal the way a person reading them sees it in a locale (the
// user's by default): letter case makes no difference, diacritics and letters do ("Notes"
// equals "NOTES", not "Notés"), and decomposed and precomposed forms are equal. Only
// equality is asked, never an order. Built once and asked about many pairs; one object is
// used by one thread at a time.
class LocalizedCaseInsensitiveEquality {
public:
    explicit LocalizedCaseInsensitiveEquality(const QLocale &locale = QLocale());
    ~LocalizedCaseInsensitiveEquality();
    LocalizedCaseInsensitiveEquality(const LocalizedCaseInsensitiveEquality &) = delete;
    LocalizedCaseInsensitiveEquality &operator=(const LocalizedCaseInsensitiveEquality &) = delete;

    bool operator()(const QString &a, const QString &b) const;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace quorvel
