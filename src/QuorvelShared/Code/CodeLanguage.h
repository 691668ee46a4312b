#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace quorvel {

// The languages that the code browser colours.
class CodeLanguage {
public:
    enum Case : unsigned char {
        swift,
        cFamily,
        javaScript,
        python,
        ruby,
        go,
        rust,
        kotlin,
        java,
        shell,
        json,
        yaml,
        toml,
        markup,
        css,
        markdown,
        sql,
        plain,
    };

    constexpr CodeLanguage(Case value) // NOLINT: implicit, so that a case reads as a language
        : m_case(value)
    {
    }
    constexpr operator Case() const { return m_case; }

    // The language of a file from its name (letter case ignored); `plain` when unknown.
    static CodeLanguage fromFileName(const QString &fileName);
    // The language of a code fence's info word, through a table of common aliases; `plain`
    // for an absent or unknown name.
    static CodeLanguage fromFenceName(const std::optional<QString> &fenceName);
    // The language whose raw value this is, or none.
    static std::optional<CodeLanguage> fromRawValue(const QString &rawValue);
    // Every language, in declaration order.
    static QList<CodeLanguage> allCases();

    QString rawValue() const;
    QString displayName() const;

private:
    Case m_case;
};

inline size_t qHash(CodeLanguage language, size_t seed = 0)
{
    return ::qHash(language.rawValue(), seed);
}

} // namespace quorvel
