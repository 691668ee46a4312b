/*
 * Maps file names and code-fence words to a language through fixed tables, and languages to and
 * from their raw and display names. Both lookups end in fromFileName: a whole-name match is tried
 * first, then the extension, and what neither table holds becomes plain. A fence word passes
 * through the alias table and is then looked up as the extension of a made-up file. The table keys
 * are lower case because the input is lowered before it is compared.
 */
#include "QuorvelShared/Code/CodeLanguage.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

// rawValue is what fromRawValue matches, so changing one makes text that holds the old value
// unreadable; displayName takes no part in any lookup here.
struct Names {
    QLatin1StringView rawValue;
    QLatin1StringView displayName;
};

// Indexed by CodeLanguage::Case.
constexpr Names names[] = {
    {"swift"_L1, "Swift"_L1},
    {"cFamily"_L1, "C / Objective-C"_L1},
    {"javaScript"_L1, "JavaScript / TypeScript"_L1},
    {"python"_L1, "Python"_L1},
    {"ruby"_L1, "Ruby"_L1},
    {"go"_L1, "Go"_L1},
    {"rust"_L1, "Rust"_L1},
    {"kotlin"_L1, "Kotlin"_L1},
    {"java"_L1, "Java"_L1},
    {"shell"_L1, "Shell"_L1},
    {"json"_L1, "JSON"_L1},
    {"yaml"_L1, "YAML"_L1},
    {"toml"_L1, "TOML"_L1},
    {"markup"_L1, "HTML / XML"_L1},
    {"css"_L1, "CSS"_L1},
    {"markdown"_L1, "Markdown"_L1},
    {"sql"_L1, "SQL"_L1},
    {"plain"_L1, "Plain Text"_L1},
};
// Catches a case added without its row, which would let names[m_case] read past the end. It
// compares counts only, so rows in the wrong order still compile, and it relies on plain staying
// the last case.
static_assert(std::size(names) == CodeLanguage::plain + 1);

// Names that decide the language without an extension, matched against the whole last path
// component: "makefile" is shell, while "makefile.txt" isn't found here.
const QHash<QString, CodeLanguage::Case> &wholeNames()
{
    static const QHash<QString, CodeLanguage::Case> table = {
        {u"makefile"_s, CodeLanguage::shell},      {u"dockerfile"_s, CodeLanguage::shell},
        {u".gitignore"_s, CodeLanguage::shell},    {u".gitattributes"_s, CodeLanguage::shell},
        {u".env"_s, CodeLanguage::shell},          {u".editorconfig"_s, CodeLanguage::shell},
        {u".zshrc"_s, CodeLanguage::shell},        {u".bashrc"_s, CodeLanguage::shell},
        {u"gemfile"_s, CodeLanguage::ruby},        {u"podfile"_s, CodeLanguage::ruby},
        {u"rakefile"_s, CodeLanguage::ruby},       {u"fastfile"_s, CodeLanguage::ruby},
        {u"appfile"_s, CodeLanguage::ruby},        {u"brewfile"_s, CodeLanguage::ruby},
    };
    return table;
}

// Inverts the per-language lists below into one table, keyed by extension without its dot. An
// extension listed twice would keep the later language, since insert replaces.
const QHash<QString, CodeLanguage::Case> &extensions()
{
    static const QHash<QString, CodeLanguage::Case> table = [] {
        QHash<QString, CodeLanguage::Case> t;
        const auto add = [&t](CodeLanguage::Case language, std::initializer_list<const char *> list) {
            for (const char *extension : list)
                t.insert(QString::fromLatin1(extension), language);
        };
        add(CodeLanguage::swift, {"swift"});
        add(CodeLanguage::cFamily, {"c", "h", "m", "mm", "cc", "cpp", "cxx", "hpp", "hh", "metal"});
        add(CodeLanguage::javaScript,
            {"js", "jsx", "mjs", "cjs", "ts", "tsx", "mts", "cts", "vue", "svelte"});
        add(CodeLanguage::python, {"py", "pyi"});
        add(CodeLanguage::ruby, {"rb", "erb", "gemspec", "podspec"});
        add(CodeLanguage::go, {"go"});
        add(CodeLanguage::rust, {"rs"});
        add(CodeLanguage::kotlin, {"kt", "kts", "gradle"});
        add(CodeLanguage::java, {"java", "scala", "dart", "cs"});
        add(CodeLanguage::shell, {"sh", "bash", "zsh", "fish", "command"});
        add(CodeLanguage::json, {"json", "jsonc", "geojson", "resolved"});
        add(CodeLanguage::yaml, {"yml", "yaml"});
        add(CodeLanguage::toml, {"toml", "ini", "cfg", "conf"});
        add(CodeLanguage::markup,
            {"html", "htm", "xml", "plist", "svg", "xib", "storyboard", "entitlements", "xcscheme"});
        add(CodeLanguage::css, {"css", "scss", "sass", "less"});
        add(CodeLanguage::markdown, {"md", "markdown", "mdx"});
        add(CodeLanguage::sql, {"sql"});
        return t;
    }();
    return table;
}

// Turns fence words into extensions that extensions() knows. "text" and "plaintext" become "txt",
// which it doesn't hold, so they end as plain.
const QHash<QString, QString> &fenceAliases()
{
    static const QHash<QString, QString> table = {
        {u"javascript"_s, u"js"_s},  {u"typescript"_s, u"ts"_s}, {u"shell"_s, u"sh"_s},
        {u"console"_s, u"sh"_s},     {u"python"_s, u"py"_s},     {u"ruby"_s, u"rb"_s},
        {u"rust"_s, u"rs"_s},        {u"kotlin"_s, u"kt"_s},     {u"objc"_s, u"m"_s},
        {u"objective-c"_s, u"m"_s},  {u"c++"_s, u"cpp"_s},       {u"golang"_s, u"go"_s},
        {u"markdown"_s, u"md"_s},    {u"text"_s, u"txt"_s},      {u"plaintext"_s, u"txt"_s},
    };
    return table;
}

} // namespace

CodeLanguage CodeLanguage::fromFileName(const QString &fileName)
{
    const QString component = fileName.toLower().section(u'/', -1);
    if (const auto whole = wholeNames().constFind(component); whole != wholeNames().constEnd())
        return *whole;
    const QString extension = pathExtension(component);
    return extension.isEmpty() ? plain : extensions().value(extension, plain);
}

CodeLanguage CodeLanguage::fromFenceName(const std::optional<QString> &fenceName)
{
    if (!fenceName)
        return plain;
    QString name = fenceName->toLower();
    if (const auto alias = fenceAliases().constFind(name); alias != fenceAliases().constEnd())
        name = *alias;
    // "c++" became "cpp" above, so "x.cpp" gives cFamily. The prefix also keeps a bare word from
    // matching a whole name: "makefile" is looked up as "x.makefile" and ends as plain.
    return fromFileName(u"x."_s + name);
}

std::optional<CodeLanguage> CodeLanguage::fromRawValue(const QString &rawValue)
{
    for (int index = 0; index <= plain; ++index) {
        // Letter case counts here, unlike in file names: "cFamily" matches, "cfamily" gives
        // nothing.
        if (names[index].rawValue == rawValue)
            return CodeLanguage(Case(index));
    }
    return std::nullopt;
}

QList<CodeLanguage> CodeLanguage::allCases()
{
    QList<CodeLanguage> all;
    for (int index = 0; index <= plain; ++index)
        all.append(Case(index));
    return all;
}

QString CodeLanguage::rawValue() const
{
    return names[m_case].rawValue;
}

QString CodeLanguage::displayName() const
{
    return names[m_case].displayName;
}

} // namespace quorvel
