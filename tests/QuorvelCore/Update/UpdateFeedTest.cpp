/*
 * Checks how an update feed is read and which of its items is offered. Parsing drops single
 * unusable items but refuses a document of the wrong shape or size as a whole. The offer is then
 * the highest version above the current one that is not skipped and whose signature fits the given
 * public key, so a bad signature matters only in that second step.
 */
#include "QuorvelCore/Update/UpdateFeed.h"

#include "UpdateKeys.h"

#include "support/QStringPrinter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

QByteArray feed(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject {{"items", items}}).toJson();
}

TEST(UpdateFeed, OffersTheNewestSignedVersionAboveOursThatIsNotSkipped)
{
    const test::UpdateKeys keys;
    const test::UpdateKeys otherKeys;
    const QByteArray file = "the package";
    QJsonObject tampered = keys.item("1.9.0", "https://example.org/t.deb", file);
    tampered["size"] = 999; // the signature no longer covers what the item says
    QJsonObject forged = otherKeys.item("3.0.0", "https://example.org/f.deb", file);

    // The two badly signed items would win if signatures were ignored: 3.0.0 is above 1.10.0, and
    // 1.9.0 is above 1.4.0, the answer expected once 1.10.0 is skipped.
    const QJsonArray items {
        keys.item("1.2.0", "https://example.org/a.deb", file),
        keys.item("1.10.0", "https://example.org/b.deb", file),
        keys.item("1.4.0", "https://example.org/c.deb", file),
        keys.item("0.9.0", "https://example.org/old.deb", file),
        keys.item("2.0.0", "http://example.org/plain.deb", file),
        tampered,
        forged,
        QJsonObject {{"version", "5.0.0"}},
        QJsonValue("not an item"),
    };
    const auto parsed = UpdateFeed::parse(feed(items));
    ASSERT_TRUE(parsed) << qPrintable(parsed.error());
    // The tampered and the forged item are among the six, because parsing has no key to check them
    // with.
    EXPECT_EQ(parsed->size(), 6) << "the http item and the malformed ones are dropped";

    const struct {
        const char *name;
        QString current;
        QString skipped;
        std::optional<QString> offered;
    } cases[] = {
        {"numeric order, not text order", "1.0.0", "", "1.10.0"},
        {"a skipped version is passed over", "1.0.0", "1.10.0", "1.4.0"},
        {"nothing newer", "1.10.0", "", std::nullopt},
        {"ours is newer", "7.0", "", std::nullopt},
        {"an unreadable current version", "dev", "", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<UpdateItem> offer = UpdateFeed::newestOffer(*parsed, c.current, c.skipped, keys.publicKey);
        EXPECT_EQ(offer ? std::optional(offer->version) : std::nullopt, c.offered) << c.name;
    }
    const std::optional<UpdateItem> offer = UpdateFeed::newestOffer(*parsed, "1.0", "", keys.publicKey);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->url, QUrl("https://example.org/b.deb"));
    EXPECT_EQ(offer->notes, u"Notes for 1.10.0"_qs);
    // A key of the wrong length leads to no offer, although the same call with the full key has
    // just found one.
    EXPECT_EQ(UpdateFeed::newestOffer(*parsed, "1.0", "", QByteArray(31, 'k')), std::nullopt) << "a short key";
}

TEST(UpdateFeed, RefusesWhatIsNotAFeed)
{
    for (const QByteArray &bytes : {QByteArray("[]"), QByteArray("{\"items\": 3}"), QByteArray("{"),
                                    QByteArray("{}"), QByteArray(UpdateFeed::maxFeedSize + 1, ' ')})
        EXPECT_FALSE(UpdateFeed::parse(bytes)) << bytes.left(20).constData();
    // An empty list is a valid feed without offers, unlike a missing one.
    EXPECT_TRUE(UpdateFeed::parse("{\"items\": []}"));
}

TEST(UpdateFeed, ComparesDottedVersions)
{
    const struct {
        const char *a;
        const char *b;
        std::optional<int> order;
    } cases[] = {
        {"1.2", "1.2.0", 0}, {"1.10", "1.9", 1}, {"0.1.0", "0.2", -1}, {"1..2", "1", std::nullopt},
        {"1.2-beta", "1", std::nullopt}, {"", "1", std::nullopt}, {"+1", "1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdateFeed::compareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
}

} // namespace
