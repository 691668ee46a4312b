/*
 * Checks JSON parsing, typed reading with exact error messages, and the two written forms of JSON
 * text. A parse yields an object or array, which a JsonReader then reads key by key. A failed read
 * does not throw: the reader keeps the first failure with its path, and readers for nested objects
 * report into the one they came from. A caller can thus make all its reads and look at the
 * outermost reader once. Lenient reads stay outside this and simply give nothing.
 */
#include "QuorvelShared/Foundation/StrictJson.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;

namespace {

// Parses JSON that a test relies on. It uses EXPECT because ASSERT cannot be used in a function
// that returns a value. On a parse failure the caller carries on with an empty object.
QJsonObject object(const char *json)
{
    QString error;
    const std::optional<QJsonObject> parsed = parseJsonObject(QByteArray(json), &error);
    EXPECT_TRUE(parsed.has_value()) << error.toStdString();
    return parsed.value_or(QJsonObject());
}

} // namespace

TEST(StrictJson, ParseRefusesWhatIsNotAnObject)
{
    QString error;
    EXPECT_FALSE(parseJsonObject("{\"a\": ", &error));
    // Just the start is compared, which leaves the rest of the message free to change.
    EXPECT_TRUE(error.startsWith("The data is not valid JSON")) << error.toStdString();
    EXPECT_FALSE(parseJsonObject("[1, 2]", &error));
    EXPECT_EQ(error, "The data is not a JSON object.");
    EXPECT_FALSE(parseJsonObject("", &error));
    EXPECT_TRUE(parseJsonObject("{}", &error));
    // The string held a message after the array case, so this shows that a successful parse does
    // not leave an old error behind.
    EXPECT_TRUE(error.isEmpty());
}

TEST(StrictJson, TypedReadsAreStrict)
{
    // Each key holds a value that one read must refuse with a message naming the key.
    const QJsonObject values = object(R"({
        "fraction": 1.5, "text": "12", "null": null, "one": 1, "big": 1e300,
        "array": [], "object": {}, "date": "2026-05-04T09:30:00", "uuid": "not-a-uuid"
    })");
    // A read paired with the exact text it must leave in the reader.
    struct Case {
        std::function<void(JsonReader &)> read;
        const char *message;
    };
    // 1e300 is a whole number but far outside the 64-bit range, so it is refused like 1.5.
    // Optional reads excuse a missing key, not a wrong type. A null under a required key is
    // reported as "found null", apart from "the key is missing". The date is refused because it
    // names no zone.
    const Case cases[] = {
        {[](JsonReader &r) { r.requiredInt64("fraction"); }, "fraction: expected an integer, found 1.5"},
        {[](JsonReader &r) { r.requiredInt64("text"); }, "text: expected an integer, found a string"},
        {[](JsonReader &r) { r.requiredInt64("big"); }, "big: expected an integer, found 1e+300"},
        {[](JsonReader &r) { r.optionalInt64("text"); }, "text: expected an integer, found a string"},
        {[](JsonReader &r) { r.requiredString("null"); }, "null: expected a string, found null"},
        {[](JsonReader &r) { r.requiredString("missing"); }, "missing: the key is missing"},
        {[](JsonReader &r) { r.requiredString("one"); }, "one: expected a string, found a number"},
        {[](JsonReader &r) { r.requiredBool("one"); }, "one: expected a Boolean, found a number"},
        {[](JsonReader &r) { r.requiredDouble("text"); }, "text: expected a number, found a string"},
        {[](JsonReader &r) { r.requiredObject("array"); }, "array: expected an object, found an array"},
        {[](JsonReader &r) { r.optionalArray("object"); }, "object: expected an array, found an object"},
        {[](JsonReader &r) { r.requiredDate("date"); },
         "date: expected an ISO 8601 date such as \"2026-05-04T09:30:00Z\""},
        {[](JsonReader &r) { r.optionalUuid("uuid"); }, "uuid: expected a UUID"},
    };
    for (const Case &c : cases) {
        // Each case needs its own reader, since a kept failure would hide the next one.
        JsonReader reader(values);
        c.read(reader);
        EXPECT_FALSE(reader.ok()) << c.message;
        EXPECT_EQ(reader.error().toStdString(), c.message);
    }
}

TEST(StrictJson, ReadsValuesAndTreatsNullOptionalsAsAbsent)
{
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992. The key
    // "unknown" is not read by any line below, and the reader must still end without a failure.
    const QJsonObject values = object(R"({
        "name": "Quorvel", "count": 9007199254740993, "whole": 3.0, "negative": -4,
        "flag": false, "ratio": 0.25, "when": "2026-05-04T09:30:00Z",
        "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "nothing": null, "unknown": [1]
    })");
    JsonReader reader(values);
    EXPECT_EQ(reader.requiredString("name"), "Quorvel");
    EXPECT_EQ(reader.requiredInt64("count"), 9007199254740993LL); // beyond 2^53, kept exactly
    // 3.0 has no fraction and so counts as an integer, unlike 1.5 in the test above.
    EXPECT_EQ(reader.requiredInt64("whole"), 3);
    EXPECT_EQ(reader.optionalInt64("negative"), -4);
    EXPECT_EQ(reader.requiredBool("flag"), false);
    EXPECT_EQ(reader.requiredDouble("ratio"), 0.25);
    EXPECT_EQ(reader.requiredDate("when"), QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(reader.requiredUuid("id"),
              QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    // A key holding null and a key that is not there give the same result for an optional read.
    EXPECT_EQ(reader.optionalString("nothing"), std::nullopt);
    EXPECT_EQ(reader.optionalBool("absent"), std::nullopt);
    EXPECT_EQ(reader.optionalObject("nothing"), std::nullopt);
    // One reader served all the reads, so this single check covers every one of them.
    EXPECT_TRUE(reader.ok()) << reader.error().toStdString();
}

TEST(StrictJson, NestedReadersNameThePathAndKeepTheFirstFailure)
{
    // Two names are wrong, 7 at index 2 and true at index 3, so the test can tell the first
    // failure from the last.
    const QJsonObject library = object(R"({
        "projects": [ {"name": "a", "tags": ["x"]}, {"name": "b"}, {"name": 7}, {"name": true} ],
        "settings": {"inner": {"limit": "ten"}}
    })");
    JsonReader reader(library);
    QStringList names;
    // Each element is a reader of its own, yet the failure is looked up in the outer reader below.
    // The loop runs on after the failure at index 2.
    for (JsonReader &project : reader.requiredObjectArray("projects"))
        names.append(project.requiredString("name"));
    EXPECT_EQ(reader.error(), "projects[2].name: expected a string, found a number");
    // Later reads change nothing once a failure is kept.
    reader.requiredObject("settings").requiredObject("inner").requiredInt64("limit");
    EXPECT_EQ(reader.error(), "projects[2].name: expected a string, found a number");

    // A fresh reader shows that the same read does fail by itself, so the unchanged error above
    // comes from keeping the first failure.
    JsonReader second(library);
    second.requiredObject("settings").requiredObject("inner").requiredInt64("limit");
    EXPECT_EQ(second.error(), "settings.inner.limit: expected an integer, found a string");

    JsonReader third(object(R"({"list": [{}, 3], "tags": ["a", null]})"));
    // One bad element refuses the whole array, although the {} before it is fine.
    EXPECT_EQ(third.optionalObjectArray("list"), std::nullopt);
    EXPECT_EQ(third.error(), "list[1]: expected an object, found a number");
    JsonReader fourth(object(R"({"tags": ["a", null]})"));
    // Null stands for absent under an optional key, but as an array element it is a wrong type.
    fourth.requiredStringArray("tags");
    EXPECT_EQ(fourth.error(), "tags[1]: expected a string, found null");

    JsonReader custom(object(R"({"status": {"kind": "odd"}})"));
    JsonReader status = custom.requiredObject("status");
    // A caller can report a rule of its own. It passes the bare key, and the reader puts "status."
    // in front and hands the failure up to the outer reader.
    status.fail("kind", "unknown value \"odd\"");
    EXPECT_EQ(custom.error(), "status.kind: unknown value \"odd\"");
}

TEST(StrictJson, WrittenTextIsSortedAndDeterministic)
{
    // Both objects hold the same data, with the keys inserted in opposite order at both levels.
    QJsonObject first;
    first.insert("zeta", 1);
    first.insert("alpha", QJsonObject{{"y", true}, {"b", "text"}});
    QJsonObject second;
    second.insert("alpha", QJsonObject{{"b", "text"}, {"y", true}});
    second.insert("zeta", 1);
    const QByteArray text = jsonText(first);
    EXPECT_EQ(text, jsonText(second));
    EXPECT_LT(text.indexOf("alpha"), text.indexOf("zeta"));
    // The quotes make the search find the keys themselves. Sorting has to reach nested objects
    // too, not just the top level.
    EXPECT_LT(text.indexOf("\"b\""), text.indexOf("\"y\""));
    // This form spans several lines, whereas the compact form tested further down must not.
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_EQ(parseJsonObject(text), first);
}

TEST(StrictJson, DeepNestingIsRefusedNotOverflowed)
{
    // The brackets balance, so nothing but the depth of 200,000 can be the ground for refusal. A
    // parser that recursed without a limit would exhaust the stack here.
    const QByteArray deep = "{\"a\":" + QByteArray(200'000, '[') + QByteArray(200'000, ']') + "}";
    QString error;
    EXPECT_FALSE(parseJsonObject(deep, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(StrictJson, ArraysCompactTextAndLenientReads)
{
    // Each case reads a top-level array of objects; `error` is the failure expected, empty
    // when the reads must pass.
    struct Case {
        const char *json;
        std::function<void(JsonReader &)> read;
        const char *error;
    };
    // Where the lambda reads nothing, an expected failure must come from splitting the array
    // itself: [{}, "text"] fails at [1] before any key is read.
    const Case cases[] = {
        {R"([{"name": "a"}, {"name": "b"}])", [](JsonReader &r) { r.requiredString("name"); }, ""},
        {R"([{"name": "a"}, {"name": 2}])", [](JsonReader &r) { r.requiredString("name"); },
         "[1].name: expected a string, found a number"},
        {R"([{"inner": {"n": 1.5}}])", [](JsonReader &r) { r.requiredObject("inner").requiredInt64("n"); },
         "[0].inner.n: expected an integer, found 1.5"},
        {R"([{}, "text"])", [](JsonReader &) {}, "[1]: expected an object, found a string"},
        {R"([])", [](JsonReader &) {}, ""},
        // Lenient reads give nothing for a wrong type and fail nothing.
        {R"([{"s": 1, "i": 1.5, "b": "yes", "d": "1", "t": "yesterday", "o": [], "n": null}])",
         [](JsonReader &r) {
             EXPECT_EQ(r.lenientString("s"), std::nullopt);
             EXPECT_EQ(r.lenientInt64("i"), std::nullopt);
             EXPECT_EQ(r.lenientBool("b"), std::nullopt);
             EXPECT_EQ(r.lenientDouble("d"), std::nullopt);
             EXPECT_EQ(r.lenientDate("t"), std::nullopt);
             EXPECT_EQ(r.lenientObject("o"), std::nullopt);
             EXPECT_EQ(r.lenientString("n"), std::nullopt);
             EXPECT_EQ(r.lenientString("absent"), std::nullopt);
         },
         ""},
        {R"([{"s": "x", "i": 3, "b": true, "d": 0.5, "t": "2026-05-04T09:30:00Z", "o": {"k": "v"}}])",
         [](JsonReader &r) {
             EXPECT_EQ(r.lenientString("s"), "x");
             EXPECT_EQ(r.lenientInt64("i"), 3);
             EXPECT_EQ(r.lenientBool("b"), true);
             EXPECT_EQ(r.lenientDouble("d"), 0.5);
             EXPECT_EQ(r.lenientDate("t"), QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC));
             // ASSERT returns from the lambda alone, which is enough to guard the dereference on
             // the next line.
             ASSERT_TRUE(r.lenientObject("o"));
             EXPECT_EQ(r.lenientObject("o")->requiredString("k"), "v");
         },
         ""},
        // A lenient object's own required reads still fail, naming the path.
        {R"([{"o": {}}])", [](JsonReader &r) { r.lenientObject("o")->requiredString("k"); },
         "[0].o.k: the key is missing"},
    };
    for (const Case &c : cases) {
        QString parseError;
        const std::optional<QJsonArray> array = parseJsonArray(c.json, &parseError);
        // The array is dereferenced below, so a case with broken JSON has to stop the test here.
        ASSERT_TRUE(array) << c.json << ": " << parseError.toStdString();
        // This reader starts without an object. It gathers the failures of the elements, whose
        // paths begin with the index, as in "[1].name".
        JsonReader reader;
        for (JsonReader &element : reader.topLevelObjects(*array))
            c.read(element);
        EXPECT_EQ(reader.ok(), QByteArray(c.error).isEmpty()) << c.json;
        EXPECT_EQ(reader.error().toStdString(), c.error) << c.json;

        // Compact text: one line, the same bytes for the same value, read back as it was.
        const QByteArray compact = compactJsonText(*array);
        // Parsing the compact text and writing it again must give the same bytes.
        EXPECT_EQ(compact, compactJsonText(*parseJsonArray(compact)));
        EXPECT_FALSE(compact.contains('\n'));
        // Both sides are optionals, and the right one is known to hold a value, so a failed parse
        // cannot pass as equal.
        EXPECT_EQ(parseJsonArray(compact), array);
    }

    QString error;
    EXPECT_FALSE(parseJsonArray("{}", &error));
    EXPECT_EQ(error, "The data is not a JSON array.");
    EXPECT_FALSE(parseJsonArray("[1,", &error));
    EXPECT_TRUE(error.startsWith("The data is not valid JSON")) << error.toStdString();

    QJsonObject first{{"zeta", 1}, {"alpha", QJsonArray{true, "x"}}};
    QJsonObject second{{"alpha", QJsonArray{true, "x"}}, {"zeta", 1}};
    // The nested array keeps its order; sorting applies to object keys.
    EXPECT_EQ(compactJsonText(first), R"({"alpha":[true,"x"],"zeta":1})");
    EXPECT_EQ(compactJsonText(first), compactJsonText(second));
}
