#pragma once

// Fast, fully validating JSON for the readers of the agents' JSON Lines files (transcripts,
// rollouts, indexes). Internal to the agent readers' sources: it brings in simdjson, which
// no public header may.

#include <QByteArrayView>
#include <QString>

#include <simdjson.h>

#include <optional>
#include <string_view>

namespace quorvel::jsonline {

using Element = simdjson::dom::element;
using Object = simdjson::dom::object;
using Array = simdjson::dom::array;
using Type = simdjson::dom::element_type;

// Whether at least simdjson's padding of readable bytes follows the line (the records a
// RecordSplitter hands out), so it need not be copied before parsing.
enum class Padding { absent, present };

// Which per-thread parser a parse uses: a text found inside a parsed line (a JSON string
// holding JSON) is parsed while the line's parse is still in use.
enum class Level { line, nested };

// Parses one line and calls `use` with its root element while the parse is alive; gives
// nothing when the line is not valid JSON (invalid UTF-8 included). Lines up to 1 MiB share
// one parser per thread and level; a longer line gets a parser of its own that is freed
// afterwards, so a thread does not keep memory the size of the longest line it ever met.
template<typename Use>
auto parse(QByteArrayView line, Padding padding, Use &&use, Level level = Level::line)
    -> std::optional<decltype(use(Element()))>
{
    constexpr qsizetype sharedLimit = 1024 * 1024;
    const bool copy = padding == Padding::absent;
    const auto run = [&](simdjson::dom::parser &parser) -> std::optional<decltype(use(Element()))> {
        Element root;
        if (parser.parse(line.data(), size_t(line.size()), copy).get(root) != simdjson::SUCCESS)
            return std::nullopt;
        return use(root);
    };
    if (line.size() <= sharedLimit) {
        static thread_local simdjson::dom::parser lineParser;
        static thread_local simdjson::dom::parser nestedParser;
        return run(level == Level::line ? lineParser : nestedParser);
    }
    simdjson::dom::parser own;
    return run(own);
}

inline QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline bool isNull(const Element &element)
{
    return element.type() == Type::NULL_VALUE;
}

// The element's text, or nothing when it is not a string.
inline std::optional<QString> string(const Element &element)
{
    std::string_view value;
    if (element.get_string().get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return text(value);
}

// The value under `key`, or nothing when the object has no such key.
inline std::optional<Element> member(const Object &object, std::string_view key)
{
    Element value;
    if (object.at_key(key).get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return value;
}

inline std::optional<Object> asObject(const Element &element)
{
    Object object;
    if (element.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    return object;
}

// The string under `key`; nothing when absent or of another type.
inline std::optional<QString> memberString(const Object &object, std::string_view key)
{
    const std::optional<Element> value = member(object, key);
    return value ? string(*value) : std::nullopt;
}

// A strictly typed optional string field: absent or null gives nothing, a string gives its
// text, anything else fails (`ok` becomes false).
inline std::optional<QString> strictString(const Element &value, bool &ok)
{
    if (isNull(value))
        return std::nullopt;
    std::optional<QString> result = string(value);
    if (!result)
        ok = false;
    return result;
}

inline std::optional<bool> strictBool(const Element &value, bool &ok)
{
    if (isNull(value))
        return std::nullopt;
    bool result = false;
    if (value.get_bool().get(result) != simdjson::SUCCESS) {
        ok = false;
        return std::nullopt;
    }
    return result;
}

} // namespace quorvel::jsonline
