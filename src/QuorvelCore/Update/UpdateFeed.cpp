/*
 * Reads a list of updates and picks the newest one that can be offered. parse checks the form of
 * the feed and its items, while signatures are verified later, by isSigned, over the exact bytes
 * signedText builds. newestOffer joins the steps: it compares versions, leaves out the skipped one
 * and requires a valid signature. Parsing and comparing share versionNumbers, so a version that
 * parse accepts can also be compared.
 */
#include "QuorvelCore/Update/UpdateFeed.h"

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QStringList>

#include <sodium.h>

#include <charconv>

namespace quorvel {

namespace {

// The numbers between the dots, "1.10" giving 1 and 10. Empty parts are kept by the split and then
// refused, so "1..2" and "1." have no numbers, and neither has "1.0-beta".
std::optional<QList<quint64>> versionNumbers(const QString &version)
{
    if (version.isEmpty())
        return std::nullopt;
    QList<quint64> numbers;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        const QByteArray digits = part.toLatin1();
        quint64 number = 0;
        const char *end = digits.constData() + digits.size();
        // At most nine digits, so a part is at most 999999999 and cannot overflow the number.
        if (digits.isEmpty() || digits.size() > 9 || part.size() != digits.size())
            return std::nullopt;
        const auto [rest, error] = std::from_chars(digits.constData(), end, number);
        // from_chars stops at the first character that is not a digit without reporting an error;
        // for "1a" only the comparison with the end notices the rest.
        if (error != std::errc() || rest != end)
            return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

// Capitals are refused: the hash enters the signed text as written, where another spelling would
// be different bytes.
bool isLowerHex(const QString &text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

bool sodiumReady()
{
    // Initialised once, even with several threads calling; a failure is remembered too.
    // sodium_init gives 1 when the library was already set up, which counts as ready.
    static const bool ready = ::sodium_init() >= 0;
    return ready;
}

} // namespace

// Fails as a whole for an oversized feed, broken JSON or a missing "items" array; a single
// unusable item is only dropped. An empty array is a valid feed without updates.
Expected<QList<UpdateItem>, QString> UpdateFeed::parse(const QByteArray &bytes)
{
    if (bytes.size() > maxFeedSize)
        return unexpected(QStringLiteral("The update feed is larger than 1 MB."));
    QString error;
    const std::optional<QJsonObject> object = parseJsonObject(bytes, &error);
    if (!object)
        return unexpected(QStringLiteral("The update feed isn’t valid: %1").arg(error));
    JsonReader reader(*object);
    const QJsonArray array = reader.requiredArray(QStringLiteral("items"));
    if (!reader.ok())
        return unexpected(QStringLiteral("The update feed isn’t valid: %1").arg(reader.error()));

    QList<UpdateItem> items;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        JsonReader item(value.toObject());
        UpdateItem update;
        update.version = item.requiredString(QStringLiteral("version"));
        update.notes = item.requiredString(QStringLiteral("notes"));
        update.url = QUrl(item.requiredString(QStringLiteral("url")), QUrl::StrictMode);
        update.size = item.requiredInt64(QStringLiteral("size"));
        update.sha256 = item.requiredString(QStringLiteral("sha256"));
        // Malformed base64 decodes to nothing here, so the length test below rejects it.
        update.signature = QByteArray::fromBase64(item.requiredString(QStringLiteral("signature")).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
        // The reader is asked once, after all fields are read; their values count only if every
        // read succeeded.
        if (!item.ok() || !versionNumbers(update.version) || !update.url.isValid()
            || update.url.scheme() != QLatin1String("https") || update.url.host().isEmpty() || update.size <= 0
            || !isLowerHex(update.sha256, 64) || update.signature.size() != crypto_sign_BYTES)
            continue;
        items.append(std::move(update));
    }
    return items;
}

// Must match what was signed byte for byte: four fields with a newline between them and none at
// the end. Version 1.2 of 500 bytes gives "quorvel-update-1", "1.2", "500" and the hash.
QByteArray UpdateFeed::signedText(const UpdateItem &item)
{
    return QByteArrayLiteral("quorvel-update-1\n") + item.version.toUtf8() + '\n' + QByteArray::number(item.size)
        + '\n' + item.sha256.toLatin1();
}

bool UpdateFeed::isSigned(const UpdateItem &item, const QByteArray &publicKey)
{
    // The verification takes bare pointers and reads fixed lengths from the key and signature, so
    // both sizes are checked first.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || item.signature.size() != crypto_sign_BYTES
        || !sodiumReady())
        return false;
    const QByteArray text = signedText(item);
    return ::crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(item.signature.constData()),
                                         reinterpret_cast<const unsigned char *>(text.constData()),
                                         quint64(text.size()),
                                         reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

std::optional<UpdateItem> UpdateFeed::newestOffer(const QList<UpdateItem> &items, const QString &currentVersion,
                                                  const QString &skippedVersion, const QByteArray &publicKey)
{
    std::optional<UpdateItem> newest;
    for (const UpdateItem &item : items) {
        // An unreadable version compares as no value, which also differs from 1, so an unreadable
        // current version yields no offer. The signature comes last, as the costliest test.
        if (compareVersions(item.version, currentVersion) != 1 || item.version == skippedVersion
            || !isSigned(item, publicKey))
            continue;
        // Among equal versions the earlier item in the list stays.
        if (!newest || compareVersions(item.version, newest->version) == 1)
            newest = item;
    }
    return newest;
}

// 1 when `a` is newer, -1 when older, 0 when equal, and no value if either cannot be read. Parts
// compare as numbers, so "1.10" is newer than "1.9".
std::optional<int> UpdateFeed::compareVersions(const QString &a, const QString &b)
{
    std::optional<QList<quint64>> left = versionNumbers(a);
    std::optional<QList<quint64>> right = versionNumbers(b);
    if (!left || !right)
        return std::nullopt;
    const qsizetype length = std::max(left->size(), right->size());
    // Zeros fill the shorter version, making "1.2" equal to "1.2.0"; unpadded, the shorter list
    // would count as smaller.
    left->resize(length, 0);
    right->resize(length, 0);
    if (*left == *right)
        return 0;
    return *left < *right ? -1 : 1;
}

} // namespace quorvel
