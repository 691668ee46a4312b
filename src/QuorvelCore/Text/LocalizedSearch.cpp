#include "QuorvelCore/Text/LocalizedSearch.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

namespace quorvel {

namespace {

icu::UnicodeString unicodeText(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

// A collator of the locale (the root's when the locale has none) at `strength`, with
// decomposed and precomposed forms of a letter comparing alike.
std::unique_ptr<icu::Collator> collatorAt(const QLocale &locale, icu::Collator::ECollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.name().toLatin1();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(name.constData()), status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            return nullptr;
    }
    collator->setStrength(strength);
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    return collator;
}

} // namespace

struct LocalizedSearch::Engine {
    QString needle;
    std::unique_ptr<icu::Collator> collator;
    std::unique_ptr<icu::StringSearch> search;
    QString haystack; // kept alive while the search points into it
};

LocalizedSearch::LocalizedSearch(const QString &needle, const QLocale &locale)
    : m_engine(std::make_unique<Engine>())
{
    m_engine->needle = needle;
    if (needle.isEmpty())
        return;
    // Base letters only: case and diacritics make no difference.
    m_engine->collator = collatorAt(locale, icu::Collator::PRIMARY);
    if (!m_engine->collator)
        return;
    auto *rules = dynamic_cast<icu::RuleBasedCollator *>(m_engine->collator.get());
    if (!rules)
        return;
    UErrorCode status = U_ZERO_ERROR;
    // The search needs some text to start with; every call sets its own.
    static const icu::UnicodeString placeholder(u" ");
    auto search = std::make_unique<icu::StringSearch>(unicodeText(m_engine->needle), placeholder,
                                                      rules, nullptr, status);
    if (U_SUCCESS(status))
        m_engine->search = std::move(search);
}

LocalizedSearch::~LocalizedSearch() = default;

bool LocalizedSearch::foundIn(const QString &haystack) const
{
    if (m_engine->needle.isEmpty() || haystack.isEmpty())
        return false;
    if (!m_engine->search) // no collation data: plain case-insensitive containment
        return haystack.contains(m_engine->needle, Qt::CaseInsensitive);
    m_engine->haystack = haystack;
    UErrorCode status = U_ZERO_ERROR;
    m_engine->search->setText(unicodeText(m_engine->haystack), status);
    if (U_FAILURE(status))
        return false;
    const int32_t at = m_engine->search->first(status);
    return U_SUCCESS(status) && at != USEARCH_DONE;
}

bool LocalizedSearch::contains(const QString &haystack, const QString &needle)
{
    return LocalizedSearch(needle).foundIn(haystack);
}

struct LocalizedCaseInsensitiveEquality::Engine {
    // Secondary strength: base letters and diacritics count, case does not.
    std::unique_ptr<icu::Collator> collator;
};

LocalizedCaseInsensitiveEquality::LocalizedCaseInsensitiveEquality(const QLocale &locale)
    : m_engine(std::make_unique<Engine>())
{
    m_engine->collator = collatorAt(locale, icu::Collator::SECONDARY);
}

LocalizedCaseInsensitiveEquality::~LocalizedCaseInsensitiveEquality() = default;

bool LocalizedCaseInsensitiveEquality::operator()(const QString &a, const QString &b) const
{
    if (!m_engine->collator) // no collation data: the one case folding, composition ignored
        return caseFolded(canonicalKey(a)) == caseFolded(canonicalKey(b));
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order = m_engine->collator->compare(unicodeText(a), unicodeText(b), status);
    return U_SUCCESS(status) && order == UCOL_EQUAL;
}

} // namespace quorvel
