// The answers file is written straight from the records and read through simdjson; both
// must give exactly what Qt's JSON gives: the same bytes as Qt's indented text of the
// records, and the same answers as reading through Qt's parser, for every text.
#include "Quorvel/Advice/ClaudeAnswersFile.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"

#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Whole seconds in UTC, so a date depends on neither the clock nor the machine's time zone. The
// callers pass different days, so a date read into the wrong field shows up as a difference.
QDateTime agreementDate(int day)
{
    return QDateTime(QDate(2025, 3, day), QTime(7, 12, 33), Qt::UTC);
}

// The file as Qt writes the records' JSON objects.
QByteArray answersThroughQtJson(const ClaudeAnswersFile::Contents &contents)
{
    // QJsonObject keeps its keys sorted, so the order of the inserts below has no effect on the
    // text: "ideas" comes out before "schedule" although it is inserted after it. A section
    // without a value gets no key at all, and contents with neither section give an empty object.
    QJsonObject top;
    if (const auto &schedule = contents.schedule) {
        QJsonArray waiting;
        for (const ClaudeAdvice::Waiting &entry : schedule->waiting)
            waiting.append(ClaudeAdvice::toJson(entry));
        QJsonObject object {{"askedAt", isoDateString(schedule->askedAt)}, {"automatic", schedule->automatic},
            {"plan", ClaudeAdvice::toJson(schedule->plan)}, {"waiting", waiting}};
        // An absent list and an empty one are different records: the first writes no key, the
        // second writes an empty array.
        if (schedule->removed)
            object.insert("removed", QJsonArray::fromStringList(*schedule->removed));
        if (schedule->removedAt)
            object.insert("removedAt", isoDateString(*schedule->removedAt));
        top.insert("schedule", object);
    }
    if (const auto &ideas = contents.ideas) {
        QJsonArray list;
        for (const ClaudeAdvice::ProjectIdea &idea : ideas->ideas)
            list.append(ClaudeAdvice::toJson(idea));
        top.insert("ideas", QJsonObject {{"askedAt", isoDateString(ideas->askedAt)}, {"ideas", list}});
    }
    return jsonText(top);
}

// Texts that every escape and encoding path of the writer meets: each ASCII character,
// the edges of the two- and three-byte UTF-8 forms, a surrogate pair, and surrogates
// without their partner (at the end, alone, doubled, reversed).
QStringList awkwardTexts()
{
    // Starts at NUL and ends at DEL, so the control characters, the quote and the backslash are
    // all in this one text.
    QString ascii;
    for (char16_t c = 0; c < 0x80; ++c)
        ascii.append(QChar(c));
    // The order matters to awkwardAnswers(), which picks texts[0] as the long ASCII text and
    // texts[1] as the empty one.
    return {ascii, QString(), QString::fromUtf16(u"\u0080\u07ff\u0800\ufffe\uffff Café 😀"),
        QString::fromUtf16(u"end\xd800"), QString::fromUtf16(u"\xdc00 low"), QString::fromUtf16(u"\xd800\xd800\xdc00"),
        QString::fromUtf16(u"\xdc00\xd800 x")};
}

// The project identifiers are partly random, so two calls give different contents. Both sides of a
// comparison must come from the same call.
ClaudeAnswersFile::Contents awkwardAnswers()
{
    const QStringList texts = awkwardTexts();
    ClaudeAdviceStore::Schedule schedule;
    schedule.askedAt = agreementDate(4);
    schedule.removed = texts;
    // The remainders mix set and unset members over the seven texts. Items 0, 2, 4 and 6 get a
    // projectID, the null one for item 0; items 0, 3 and 6 get addedByYou, true for item 0 alone.
    // Items 0 to 2 go to today and 3 to 6 to the week.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        ClaudeAdvice::ScheduleItem item;
        if (i % 2 == 0)
            item.projectID = i == 0 ? QUuid() : QUuid::createUuid();
        if (i % 3 == 0)
            item.addedByYou = i == 0;
        item.project = texts[i];
        // Taken from the other end, so project and task differ in each item but the middle one:
        // item 0 pairs texts[0] with texts[6], while item 3 has texts[3] twice.
        item.task = texts[texts.size() - 1 - i];
        item.inNow = i % 2 == 1;
        // The lists shrink from all seven texts for item 0 to a single one for item 6.
        item.reasons = texts.mid(i);
        (i < 3 ? schedule.plan.today : schedule.plan.week).append(item);
        schedule.waiting.append({texts[i], texts[0]});
    }
    ClaudeAdviceStore::Ideas ideas;
    ideas.askedAt = agreementDate(5);
    for (const QString &text : texts)
        ideas.ideas.append({text, texts[1], text});
    return {schedule, ideas};
}

TEST(ClaudeAnswersFileAgreement, TheWrittenBytesAreQtsIndentedJson)
{
    const ClaudeAnswersFile::Contents awkward = awkwardAnswers();
    ClaudeAnswersFile::Contents onlyIdeas {std::nullopt, awkward.ideas};
    ClaudeAnswersFile::Contents emptyLists;
    // Has removedAt without removed, the reverse of awkwardAnswers(), which sets removed and
    // leaves removedAt out. Together they show that each of the two is written and read without
    // the other.
    emptyLists.schedule = ClaudeAdviceStore::Schedule {{}, {}, agreementDate(6), true, std::nullopt, agreementDate(7)};
    emptyLists.ideas = ClaudeAdviceStore::Ideas {{}, agreementDate(8)};
    // The last case has neither section, so an empty top-level object must also survive the round
    // trip.
    const ClaudeAnswersFile::Contents cases[] = {awkward, onlyIdeas, emptyLists, {}};
    for (const ClaudeAnswersFile::Contents &contents : cases) {
        const QByteArray written = ClaudeAnswersFile::encode(contents);
        EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(answersThroughQtJson(contents)));
        EXPECT_EQ(ClaudeAnswersFile::decode(written), contents) << "unpaired surrogates read back through Qt";
    }
}

// Every document that one change makes of `value`: one member or element left out, or
// one value (the whole included) replaced by one of `replacements`.
QList<QJsonValue> agreementChanges(const QJsonValue &value, const QList<QJsonValue> &replacements)
{
    // The replacements stand for the value itself; the branches below add the changes inside it.
    // With two replacements, {"a": 1} gives five results: the two replacements, the object without
    // "a", and the object with "a" set to each replacement.
    QList<QJsonValue> changes = replacements;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            QJsonObject without = object;
            without.remove(member.key());
            changes.append(without);
            // The recursion returns whole changed versions of the member, and each is put back
            // into a fresh copy of the object. That keeps every result to a single change, however
            // deep it lies. A replacement equal to the old value gives back the same document.
            for (const QJsonValue &change : agreementChanges(member.value(), replacements)) {
                QJsonObject changed = object;
                changed.insert(member.key(), change);
                changes.append(changed);
            }
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonArray without = array;
            without.removeAt(i);
            changes.append(without);
            for (const QJsonValue &change : agreementChanges(array.at(i), replacements)) {
                QJsonArray changed = array;
                changed.replace(i, change);
                changes.append(changed);
            }
        }
    }
    return changes;
}

void expectTheSameAnswers(const QByteArray &text, const std::string &name)
{
    EXPECT_EQ(ClaudeAnswersFile::decode(text), ClaudeAnswersFile::decodeWithQtJson(text)) << name;
}

TEST(ClaudeAnswersFileAgreement, EveryChangeToAFullFileReadsAsThroughQt)
{
    ClaudeAnswersFile::Contents full = awkwardAnswers();
    // The number of changes grows with every value in the file, so each list of records is cut to
    // one entry. Item 0 stays in today and item 3 in the week.
    full.schedule->plan.today.resize(1);
    full.schedule->plan.week.resize(1);
    full.schedule->plan.week[0].addedByYou = true;
    full.schedule->waiting.resize(1);
    full.schedule->removed = QStringList {"one"};
    // awkwardAnswers() leaves this unset; without it the key would be missing from the file and
    // none of the changes would touch it.
    full.schedule->removedAt = agreementDate(9);
    full.ideas->ideas.resize(1);
    const QJsonObject file = QJsonDocument::fromJson(ClaudeAnswersFile::encode(full)).object();
    // A text that fails to parse gives an empty object, which would leave almost nothing to
    // change.
    ASSERT_FALSE(file.isEmpty());

    // One value of each JSON type, lists with a right or wrong kind of element, and strings that
    // are nearly or differently written dates and identifiers: a fraction of a second, an offset
    // instead of Z, and identifiers without and with braces.
    const QList<QJsonValue> replacements = {QJsonValue::Null, 1, 0.5, true, "x", QJsonArray(), QJsonObject(),
        QJsonArray {"x"}, QJsonArray {QJsonObject()}, "2025-03-04T07:12:33.5Z", "2025-03-04T07:12:33+02:00",
        "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"};
    const QList<QJsonValue> changes = agreementChanges(file, replacements);
    int taken = 0;
    for (const QJsonValue &change : changes) {
        // Replacements of the whole file that are not objects are wrapped in an array, so null is
        // tried as [null]. Changes further down always have an object at the top.
        const QByteArray text
            = change.isObject() ? compactJsonText(change.toObject()) : compactJsonText(QJsonArray {change});
        expectTheSameAnswers(text, text.toStdString());
        // Agreement alone would also hold if both readers refused everything, or took everything.
        // The count rules out both.
        taken += ClaudeAnswersFile::decode(text).schedule.has_value();
    }
    EXPECT_GT(taken, 0) << "some changes keep the schedule (unknown values, lower-case identifiers)";
    EXPECT_LT(taken, changes.size());
}

TEST(ClaudeAnswersFileAgreement, TextsTheTwoParsersSeeDifferentlyReadAsThroughQt)
{
    const auto withItem = [](const QByteArray &members) {
        // The given members end the one item in today, after a comma, so they must not be empty.
        // The closing text then ends the item, today, the plan, the schedule and the file, in that
        // order.
        return R"({"schedule": {"askedAt": "2025-03-04T07:12:33Z", "automatic": false, "waiting": [], "plan": {"week": [], "today": [{"inNow": true, "project": "App", "reasons": [], )"
            + members + "}]}}}";
    };
    // Qt takes 1,024 levels of nesting; the item is at the fifth.
    const auto nested = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };

    struct Case {
        const char *name;
        QByteArray text;
        // The task read, or nothing when the schedule is dropped.
        std::optional<QString> task;
    };
    // The nesting cases sit on either side of the limit: five levels down to the item plus 1,019
    // arrays make 1,024, and one more array makes 1,025. The escapes case passes a length of 6
    // because its text contains a NUL, which would otherwise end it; the emoji counts as two
    // units.
    const Case cases[] = {
        {"a key twice: the last counts", withItem(R"("task": "first", "task": "last")"), "last"},
        {"a faulty value overwritten", withItem(R"("task": 1, "task": "T")"), "T"},
        {"a good value overwritten by a faulty one", withItem(R"("task": "T", "task": null)"), std::nullopt},
        {"a section twice", withItem(R"("task": "T")").replace("{\"schedule\"", "{\"schedule\": null, \"schedule\""),
            "T"},
        {"a section overwritten", withItem(R"("task": "T")").chopped(1) + R"(, "schedule": null})", std::nullopt},
        {"a byte-order mark", "\xEF\xBB\xBF" + withItem(R"("task": "T")"), "T"},
        {"an unpaired surrogate escape", withItem(R"("task": "\ud800x")"), QString::fromUtf16(u"\xd800x")},
        {"a raw control character", withItem("\"task\": \"a\x01\tb\""), QString::fromUtf16(u"a\x01\tb")},
        {"escapes", withItem(R"("task": "\u00e9\/\u0000\uD83D\uDE00\"")"), QString::fromUtf16(u"\u00e9/\x00😀\"", 6)},
        {"an integer past 64 bits", withItem(R"("task": "T", "size": 123456789012345678901234567890)"), "T"},
        {"a number that underflows", withItem(R"("task": "T", "size": 1e-400)"), std::nullopt},
        {"a number that overflows", withItem(R"("task": "T", "size": -1e400)"), std::nullopt},
        {"zero and a small number", withItem(R"("task": "T", "size": [0.0, -0e5, 4.9e-324, 0])"), "T"},
        {"nesting Qt takes", withItem(R"("task": "T", "more": )" + nested(1019)), "T"},
        {"nesting Qt refuses", withItem(R"("task": "T", "more": )" + nested(1020)), std::nullopt},
        {"invalid UTF-8", withItem("\"task\": \"\xC0\x80\""), std::nullopt},
        {"a trailing NUL", withItem(R"("task": "T")") + QByteArray(1, '\0'), std::nullopt},
        {"trailing white space", withItem(R"("task": "T")") + " \t\r\n", "T"},
    };
    for (const Case &c : cases) {
        expectTheSameAnswers(c.text, c.name);
        const ClaudeAnswersFile::Contents contents = ClaudeAnswersFile::decode(c.text);
        // Stops the test on a mismatch, since the check below reads the schedule without asking
        // again whether it is there.
        ASSERT_EQ(contents.schedule.has_value(), c.task.has_value()) << c.name;
        if (c.task) {
            // value(0) gives a default item when today is empty, so a lost item fails the
            // comparison instead of reading past the end; every expected task has text in it.
            EXPECT_EQ(contents.schedule->plan.today.value(0).task, *c.task) << c.name;
        }
    }

    // The fuzzer's seeds and findings.
    for (const QString folder : {"corpus", "findings"}) {
        const QDir dir(QStringLiteral(QUORVEL_SOURCE_DIR "/fuzz/%1/ClaudeAnswersFile").arg(folder));
        for (const QString &name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            // An unopened file would read as empty bytes, on which the comparison would say
            // nothing about the file's content.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            expectTheSameAnswers(file.readAll(), name.toStdString());
        }
    }
}

} // namespace
