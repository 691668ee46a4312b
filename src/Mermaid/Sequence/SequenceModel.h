#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The parsed model of a sequence diagram: actors in order of first mention and a tree of
// statements (messages, activations, notes and the loop, opt, alt and par groups that hold
// further statements). Plain values; a deep tree of groups is freed without deep recursion.
namespace mermaid {

enum class SequenceActorKind { participant, actor };

struct SequenceActor {
    QString id;
    QString label;
    SequenceActorKind kind = SequenceActorKind::participant;

    friend bool operator==(const SequenceActor &, const SequenceActor &) = default;
};

// The line style of a message.
enum class SequenceArrow { solid, dashed };

// The end of a message line.
enum class SequenceArrowHead { open, solid, cross, async };

struct SequenceMessage {
    QString fromID;
    QString toID;
    QString text;
    SequenceArrow arrow = SequenceArrow::solid;
    SequenceArrowHead head = SequenceArrowHead::solid;
    // The message activates its receiver.
    bool activates = false;
    // The message deactivates its sender.
    bool deactivates = false;

    friend bool operator==(const SequenceMessage &, const SequenceMessage &) = default;
};

// Where a note stands: beside one actor, or over a list of actors in source order (possibly
// empty). `ids` holds the one actor for leftOf and rightOf.
struct SequenceNotePlacement {
    enum class Kind { leftOf, rightOf, over };

    Kind kind = Kind::over;
    QStringList ids;

    static SequenceNotePlacement leftOf(const QString &id) { return {Kind::leftOf, {id}}; }
    static SequenceNotePlacement rightOf(const QString &id) { return {Kind::rightOf, {id}}; }
    static SequenceNotePlacement over(const QStringList &ids) { return {Kind::over, ids}; }

    // The one actor of leftOf and rightOf.
    QString id() const { return ids.value(0); }

    friend bool operator==(const SequenceNotePlacement &, const SequenceNotePlacement &) = default;
};

struct SequenceNote {
    QString text;
    SequenceNotePlacement placement;

    friend bool operator==(const SequenceNote &, const SequenceNote &) = default;
};

struct SequenceStatement;

struct SequenceActivate {
    QString id;
};

struct SequenceDeactivate {
    QString id;
};

// One branch of an alt or par group: its label and its statements.
struct SequenceBranch {
    QString label;
    std::vector<SequenceStatement> body;
};

struct SequenceLoop {
    QString label;
    std::vector<SequenceStatement> body;
};

struct SequenceOpt {
    QString label;
    std::vector<SequenceStatement> body;
};

// At least one branch; the first one's label is that of the opening line.
struct SequenceAlt {
    std::vector<SequenceBranch> branches;
};

struct SequencePar {
    std::vector<SequenceBranch> branches;
};

// One statement. Groups own their nested statements; destroying a statement walks its subtree
// with a list of its own, so thousands of nested groups do not exhaust the stack.
struct SequenceStatement {
    using Value = std::variant<SequenceMessage, SequenceActivate, SequenceDeactivate, SequenceNote, SequenceLoop,
        SequenceOpt, SequenceAlt, SequencePar>;

    Value value;

    // From any of the alternatives.
    template<typename Alternative>
    requires(!std::is_same_v<std::remove_cvref_t<Alternative>,
                 SequenceStatement> && std::is_constructible_v<Value, Alternative &&>)
        SequenceStatement(Alternative &&alternative)
        : value(std::forward<Alternative>(alternative))
    {
    }
    // Copies walk the subtree with a list of their own as well.
    SequenceStatement(const SequenceStatement &other);
    SequenceStatement(SequenceStatement &&) noexcept = default;
    SequenceStatement &operator=(const SequenceStatement &other);
    SequenceStatement &operator=(SequenceStatement &&) noexcept = default;
    ~SequenceStatement();

    // The statements a group holds, every branch in order; none for the other kinds.
    std::vector<std::vector<SequenceStatement> *> childLists();
    std::vector<const std::vector<SequenceStatement> *> childLists() const;
};

struct SequenceAST {
    // In order of first mention, by declaration or use.
    std::vector<SequenceActor> actors;
    // Every actor's position in `actors`, by id.
    QHash<QString, int> actorIndex;
    // The top-level statements in source order.
    std::vector<SequenceStatement> statements;
    bool autonumber = false;
};

} // namespace mermaid
