/*
 * Maps a file name and a link flag to a symbol name and an optional colour through a chain of
 * tests in which the first match wins. The constructor runs the chain once and keeps the result.
 * The palette comes in only when resolvedColor or icon is called, so one FileIcon can be drawn
 * under different palettes without being chosen again.
 */
#include "Quorvel/Code/FileIcon.h"

#include "QuorvelShared/Code/CodeLanguage.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QPalette>

namespace quorvel {

namespace {

struct FileIconRule {
    const char *symbol;
    std::optional<NamedColor> color;
};

FileIconRule fileIconRule(const QString &name, bool isLink)
{
    // The extension tests compare against lower-case lists, so "Photo.PNG" has to be lowered to
    // match "png".
    const QString lower = name.toLower();
    const QString ext = pathExtension(lower);
    static const QStringList pictures = {"png", "jpg", "jpeg", "gif", "heic", "webp", "tiff", "icns", "ico", "pdf"};
    static const QStringList archives = {"zip", "gz", "tar", "xz", "dmg", "pkg"};

    // Links are tested before the extension, so a link named "a.png" gets the arrow and not the
    // photo.
    if (isLink)
        return {"arrow.turn.up.right", std::nullopt};
    if (pictures.contains(ext))
        return {"photo", NamedColor::purple};
    if (archives.contains(ext))
        return {"archivebox", NamedColor::brown};
    if (ext == u"lock" || ext == u"resolved")
        return {"lock.doc", std::nullopt};
    // A prefix test placed before the language switch: "LICENSE.md" gets the seal rather than the
    // Markdown icon.
    if (lower.startsWith(u"license") || lower.startsWith(u"licence"))
        return {"checkmark.seal", std::nullopt};

    // There is no default case, so a compiler that checks enum switches can point out a language
    // added without an icon.
    switch (CodeLanguage::fromFileName(name)) {
    case CodeLanguage::swift: return {"swift", NamedColor::orange};
    case CodeLanguage::shell: return {"terminal", NamedColor::green};
    case CodeLanguage::json: return {"curlybraces", NamedColor::yellow};
    case CodeLanguage::yaml:
    case CodeLanguage::toml: return {"gearshape", NamedColor::gray};
    case CodeLanguage::markup: return {"chevron.left.forwardslash.chevron.right", NamedColor::teal};
    case CodeLanguage::css: return {"paintbrush", NamedColor::pink};
    case CodeLanguage::markdown: return {"doc.richtext", NamedColor::blue};
    case CodeLanguage::sql: return {"cylinder", NamedColor::indigo};
    case CodeLanguage::plain: return {ext == u"txt" ? "doc.plaintext" : "doc", std::nullopt};
    case CodeLanguage::cFamily:
    case CodeLanguage::javaScript:
    case CodeLanguage::python:
    case CodeLanguage::ruby:
    case CodeLanguage::go:
    case CodeLanguage::rust:
    case CodeLanguage::kotlin:
    case CodeLanguage::java: return {"doc.text", NamedColor::cyan};
    }
    return {"doc", std::nullopt};
}

} // namespace

FileIcon::FileIcon(const QString &name, bool isLink)
{
    const FileIconRule rule = fileIconRule(name, isLink);
    symbol = QString::fromLatin1(rule.symbol);
    color = rule.color;
}

QColor FileIcon::resolvedColor(const QPalette &palette) const
{
    return color ? namedColor(*color, palette) : secondaryTextColor(palette);
}

QIcon FileIcon::icon(const QPalette &palette) const
{
    return symbolIcon(symbol, resolvedColor(palette));
}

} // namespace quorvel
