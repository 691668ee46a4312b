#pragma once

// Seeded sources of sequence, class and entity-relationship diagrams for property tests and
// benchmarks: one seed and size always give one text, on every platform (only the generator's raw
// output is used, never a library distribution). The texts use what these diagrams are written
// with in practice: every arrow and marker form, notes, nested groups, annotations, generics,
// cardinalities, keys and comments, with short names so that the benchmarks' full sizes stay
// below 20,000 characters.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace mermaid::test {

namespace generated {

class Dice {
public:
    explicit Dice(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    // A number in [0, n); n > 0. The modulo bias is irrelevant here, portability is not.
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    // True with probability 1 / n.
    bool oneIn(int n) { return below(n) == 0; }
    int between(int low, int high) { return low + below(high - low + 1); }
    template<typename T, size_t N> const T &pick(const T (&items)[N]) { return items[size_t(below(int(N)))]; }

private:
    std::mt19937 m_engine;
};

inline const char *const words[] = {"get", "put", "send", "load", "save", "check", "ok", "fail", "retry", "sync",
    "token", "user", "order", "cart", "pay", "list", "read", "write", "done", "ask", "größe", "日本語", "café"};

// One to `most` words, space-separated; a few are not ASCII.
inline QString phrase(Dice &dice, int most)
{
    QStringList parts;
    const int count = dice.between(1, most);
    for (int i = 0; i < count; ++i)
        parts.append(QString::fromUtf8(dice.pick(words)));
    return parts.join(QLatin1Char(' '));
}

} // namespace generated

// A sequence diagram of `participants` actors (at least 2) and `messages` messages: autonumber,
// declarations with and without aliases, every arrow, self messages, activation marks and
// activate and deactivate lines, about one note per 12 messages in turn left of, right of, over
// one and over two actors (starting with any of these), and loop, opt, alt with else, par with and, and critical blocks
// nested up to four deep.
inline QString generatedSequenceDiagram(std::uint32_t seed, int participants, int messages)
{
    using namespace generated;
    Dice dice(seed);
    participants = std::max(participants, 2);
    static const char *const arrows[] = {"->", "->>", "-->", "-->>", "-x", "--x", "-)", "--)"};

    QString out = QStringLiteral("sequenceDiagram\nautonumber\n");
    for (int i = 0; i < participants; ++i) {
        const QString id = QStringLiteral("P%1").arg(i);
        if (dice.oneIn(5))
            out += QStringLiteral("actor %1\n").arg(id);
        else if (dice.oneIn(4))
            out += QStringLiteral("participant %1 as %2\n").arg(id, generated::phrase(dice, 2));
        else
            out += QStringLiteral("participant %1\n").arg(id);
    }

    // Open blocks: their keyword and how many rows they hold since they or their last branch
    // began.
    struct Open {
        const char *keyword;
        int rows;
    };
    std::vector<Open> open;
    std::vector<int> active(size_t(participants), 0);
    const int notes = std::max(1, messages / 12);
    int notesWritten = 0;
    // Which placement comes first differs between seeds, so that short diagrams show each.
    const int firstPlacement = dice.below(4);
    const auto actor = [](int index) { return QStringLiteral("P%1").arg(index); };
    const auto near = [&](int from) {
        const int to = dice.oneIn(4) ? dice.below(participants) : from + dice.between(-3, 3);
        return std::clamp(to, 0, participants - 1);
    };

    for (int m = 0; m < messages; ++m) {
        // Groups: open, branch or close before the message.
        static const char *const groups[] = {"loop", "opt", "alt", "par", "loop", "alt", "critical"};
        if (open.size() < 4 && dice.oneIn(20)) {
            const char *keyword = dice.pick(groups);
            out += QLatin1String(keyword) + QLatin1Char(' ') + generated::phrase(dice, 3) + QLatin1Char('\n');
            open.push_back({keyword, 0});
        } else if (!open.empty() && open.back().rows > 0 && dice.oneIn(5)) {
            const QLatin1String keyword(open.back().keyword);
            if ((keyword == QLatin1String("alt") || keyword == QLatin1String("par")) && dice.oneIn(2)) {
                out += (keyword == QLatin1String("alt") ? QStringLiteral("else ") : QStringLiteral("and "))
                    + generated::phrase(dice, 2) + QLatin1Char('\n');
                open.back().rows = 0;
            } else {
                out += QStringLiteral("end\n");
                open.pop_back();
            }
        }

        // Notes spread evenly over the messages, cycling through the placements.
        if (notesWritten < notes && dice.below(messages - m) < notes - notesWritten) {
            const int a = dice.below(participants);
            const QString text = dice.oneIn(4) ? generated::phrase(dice, 8) : generated::phrase(dice, 3);
            switch ((firstPlacement + notesWritten) % 4) {
            case 0:
                out += QStringLiteral("Note left of %1: %2\n").arg(actor(a), text);
                break;
            case 1:
                out += QStringLiteral("Note right of %1: %2\n").arg(actor(a), text);
                break;
            case 2:
                out += QStringLiteral("Note over %1: %2\n").arg(actor(a), text);
                break;
            default:
                out += QStringLiteral("Note over %1, %2: %3\n").arg(actor(a), actor(near(a)), text);
                break;
            }
            ++notesWritten;
        }

        const int from = dice.below(participants);
        const int to = dice.oneIn(15) ? from : near(from);
        QString mark;
        if (from != to && active[size_t(from)] > 0 && dice.oneIn(3)) {
            mark = QStringLiteral("-");
            --active[size_t(from)];
        } else if (from != to && dice.oneIn(6)) {
            mark = QStringLiteral("+");
            ++active[size_t(to)];
        }
        QString text = dice.oneIn(5) ? generated::phrase(dice, 6) : generated::phrase(dice, 2);
        if (dice.oneIn(40))
            text += QStringLiteral("<br>") + generated::phrase(dice, 2);
        out += actor(from) + QLatin1String(dice.pick(arrows)) + mark + actor(to) + QStringLiteral(": ") + text
            + QLatin1Char('\n');
        if (!open.empty())
            ++open.back().rows;

        if (dice.oneIn(30)) {
            const int who = dice.below(participants);
            if (active[size_t(who)] > 0) {
                out += QStringLiteral("deactivate %1\n").arg(actor(who));
                --active[size_t(who)];
            } else {
                out += QStringLiteral("activate %1\n").arg(actor(who));
                ++active[size_t(who)];
            }
        }
    }
    for (size_t i = 0; i < open.size(); ++i)
        out += QStringLiteral("end\n");
    return out;
}

// A class diagram of `classes` classes (at least 1) and `relations` relations: classes declared
// with bodies of 3 to 8 members and methods, some with a generic parameter, a label or an
// annotation (in the body or on a line of its own), some members added by member statements;
// relations of every marker on either end, solid and dashed, with labels and cardinalities, a
// few of a class to itself.
inline QString generatedClassDiagram(std::uint32_t seed, int classes, int relations)
{
    using namespace generated;
    Dice dice(seed);
    classes = std::max(classes, 1);
    static const char *const stems[] = {"Order", "Item", "User", "Cart", "Shop", "Bill", "Store", "Queue"};
    static const char *const types[] = {"int", "String", "bool", "List~int~", "Map~K,V~", "double"};
    static const char *const fields[] = {"id", "name", "count", "items", "open", "total", "key"};
    static const char *const visibility[] = {"+", "-", "#", ""};
    static const char *const annotations[] = {"interface", "abstract", "service", "enumeration"};
    static const char *const connectors[]
        = {"<|--", "--|>", "*--", "--*", "o--", "--o", "<--", "-->", "--", "<|..", "..|>", "<..", "..>", "..", "<-->"};
    static const char *const cardinalities[] = {"1", "0..1", "1..*", "*", "many", "0..*"};

    std::vector<QString> ids;
    for (int i = 0; i < classes; ++i)
        ids.push_back(QLatin1String(stems[i % std::size(stems)]) + QString::number(i));

    QString out = QStringLiteral("classDiagram\n");
    std::vector<QString> statements;
    for (int i = 0; i < classes; ++i) {
        const QString &id = ids[size_t(i)];
        QString header = QStringLiteral("class ") + id;
        if (dice.oneIn(6))
            header += QStringLiteral("~T~");
        else if (dice.oneIn(8))
            header += QStringLiteral("[\"%1\"]").arg(generated::phrase(dice, 2));
        out += header + QStringLiteral(" {\n");
        if (dice.oneIn(5))
            out += QStringLiteral("<<%1>>\n").arg(QLatin1String(dice.pick(annotations)));
        const int rows = dice.between(3, 8);
        const int fieldCount = dice.between(1, rows - 1);
        for (int r = 0; r < rows; ++r) {
            QString row = QLatin1String(dice.pick(visibility));
            if (r < fieldCount) {
                row += QLatin1String(dice.pick(types)) + QLatin1Char(' ') + QLatin1String(dice.pick(fields));
            } else {
                row += QString::fromUtf8(dice.pick(words)) + QLatin1Char('(');
                if (dice.oneIn(2))
                    row += QLatin1String(dice.pick(types)) + QStringLiteral(" a");
                row += QLatin1Char(')');
                if (dice.oneIn(2))
                    row += QLatin1Char(' ') + QLatin1String(dice.pick(types));
                if (dice.oneIn(10))
                    row += dice.oneIn(2) ? QLatin1Char('$') : QLatin1Char('*');
            }
            // Some rows are written after the body as member statements.
            if (dice.oneIn(8))
                statements.push_back(id + QStringLiteral(" : ") + row);
            else
                out += row + QLatin1Char('\n');
        }
        out += QStringLiteral("}\n");
        if (dice.oneIn(12))
            statements.push_back(QStringLiteral("<<%1>> %2").arg(QLatin1String(dice.pick(annotations)), id));
    }
    for (const QString &statement : statements)
        out += statement + QLatin1Char('\n');

    for (int r = 0; r < relations; ++r) {
        const int a = dice.below(classes);
        const int b = dice.oneIn(30) ? a : std::clamp(a + dice.between(-8, 8), 0, classes - 1);
        QString line = ids[size_t(a)];
        const bool cardinalities2 = dice.oneIn(3);
        if (cardinalities2 || dice.oneIn(4))
            line += QStringLiteral(" \"%1\"").arg(QLatin1String(dice.pick(cardinalities)));
        line += QLatin1Char(' ') + QLatin1String(connectors[r % std::size(connectors)]) + QLatin1Char(' ');
        if (cardinalities2 || dice.oneIn(4))
            line += QStringLiteral("\"%1\" ").arg(QLatin1String(dice.pick(cardinalities)));
        line += ids[size_t(b)];
        if (!dice.oneIn(3))
            line += QStringLiteral(" : ") + generated::phrase(dice, 2);
        out += line + QLatin1Char('\n');
    }
    return out;
}

// An ER diagram of `tables` tables (at least 1) with 4 to 10 attributes each (a primary key
// first; foreign, unique and combined keys; some comments; a few aliases) and `relationships`
// relationships running through all sixteen cardinality pairs, identifying and not, most
// labelled, a few of a table to itself.
inline QString generatedERDiagram(std::uint32_t seed, int tables, int relationships)
{
    using namespace generated;
    Dice dice(seed);
    tables = std::max(tables, 1);
    static const char *const stems[] = {"ORD", "ITM", "USR", "SHP", "BIL", "STK"};
    static const char *const types[]
        = {"int", "text", "date", "bool", "real", "int", "text", "int", "text", "date", "bool", "numeric(10,2)"};
    static const char *const columns[] = {"nm", "code", "qty", "at", "sum", "st"};
    static const char *const keys[] = {"FK", "UK", "PK,FK", "FK,UK"};
    static const char *const leftMarks[] = {"|o", "||", "}o", "}|"};
    static const char *const rightMarks[] = {"o|", "||", "o{", "|{"};

    std::vector<QString> ids;
    for (int i = 0; i < tables; ++i)
        ids.push_back(QLatin1String(stems[i % std::size(stems)]) + QString::number(i));

    QString out = QStringLiteral("erDiagram\n");
    for (int i = 0; i < tables; ++i) {
        out += ids[size_t(i)];
        if (dice.oneIn(10))
            out += QStringLiteral("[\"%1\"]").arg(generated::phrase(dice, 2));
        out += QStringLiteral(" {\nint id PK\n");
        const int count = dice.between(4, 10);
        for (int a = 1; a < count; ++a) {
            QString row = QLatin1String(dice.pick(types)) + QLatin1Char(' ') + QLatin1String(dice.pick(columns))
                + QString::number(a);
            if (dice.oneIn(4))
                row += QLatin1Char(' ') + QLatin1String(dice.pick(keys));
            if (dice.oneIn(14))
                row += QStringLiteral(" \"%1\"").arg(generated::phrase(dice, 2));
            out += row + QLatin1Char('\n');
        }
        out += QStringLiteral("}\n");
    }

    for (int r = 0; r < relationships; ++r) {
        const int a = dice.below(tables);
        const int b = dice.oneIn(30) ? a : std::clamp(a + dice.between(-6, 6), 0, tables - 1);
        // Every pair of marks in turn, each with both line styles over two rounds.
        const int pair = r % 16;
        const bool dotted = (r / 16) % 2 == 1;
        out += ids[size_t(a)] + QLatin1Char(' ') + QLatin1String(leftMarks[pair / 4])
            + (dotted ? QStringLiteral("..") : QStringLiteral("--")) + QLatin1String(rightMarks[pair % 4])
            + QLatin1Char(' ') + ids[size_t(b)];
        if (dice.oneIn(8))
            out += QStringLiteral(" : \"%1\"").arg(generated::phrase(dice, 2));
        else if (dice.oneIn(2))
            out += QStringLiteral(" : ") + QString::fromUtf8(dice.pick(words));
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace mermaid::test
