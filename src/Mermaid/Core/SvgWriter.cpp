/*
 * Turns a scene into SVG text: the root element, an optional background rectangle, then the
 * scene's elements in list order, so later ones paint over earlier ones. Coordinates, sizes and
 * dash lengths pass through svgNumber, which keeps them short and valid. Attribute values are
 * written exactly as handed over, so free text has to be escaped before it gets there.
 */
#include "Mermaid/Core/SvgWriter.h"

#include "Mermaid/Core/Scene.h"

#include "QuorvelShared/Foundation/NumberText.h"

#include <cmath>

namespace mermaid {

// Rounds to two decimals and drops trailing zeros: 12.5 is first written with two decimals and
// loses the last, while 3.004 rounds to 3 and takes the whole number branch. Infinity and NaN
// become 0, as SVG has no numbers for them.
QString svgNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Past about 1e306 the scaled value overflows; such a number is whole anyway.
    const double scaled = value * 100;
    const double rounded = std::isfinite(scaled) ? std::round(scaled) / 100 : value;
    QString text;
    if (rounded == std::floor(rounded)) {
        text = quorvel::fixedNumberText(rounded, 0);
    } else {
        text = quorvel::fixedNumberText(rounded, 2);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value such as -0.001 rounds to negative zero, whose sign is dropped here.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

namespace {

// Whether XML 1.0 can hold the UTF-16 unit as a character of its own: not the control
// characters but tab, line feed and carriage return, not a surrogate (a pair is taken whole
// before this is asked), not U+FFFE or U+FFFF.
bool isXmlCharacter(char16_t unit)
{
    if (unit < 0x20)
        return unit == 0x09 || unit == 0x0A || unit == 0x0D;
    return (unit < 0xD800 || unit > 0xDFFF) && unit != 0xFFFE && unit != 0xFFFF;
}

} // namespace

// Prepares text for use between tags, in one pass, so the ampersands it inserts are not escaped
// again. Double quotes stay as they are; a value meant for an attribute needs them replaced as
// well.
QString escapeText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Pairs have to be tested first: each half alone fails isXmlCharacter, and one character
        // would become two replacement characters.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (c == QLatin1Char('&')) {
            result += QStringLiteral("&amp;");
        } else if (c == QLatin1Char('<')) {
            result += QStringLiteral("&lt;");
        } else if (c == QLatin1Char('>')) {
            result += QStringLiteral("&gt;");
        } else if (!isXmlCharacter(c.unicode())) {
            // Not even a character reference can carry it; the document stays well-formed.
            result += QChar(QChar::ReplacementCharacter);
        } else {
            result += c;
        }
    }
    return result;
}

namespace {

// A name="value" attribute with its leading space.
QString attribute(const char *name, const QString &value)
{
    // Nothing is escaped here: a double quote in the value would end the attribute early.
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QString attribute(const char *name, double value)
{
    return attribute(name, svgNumber(value));
}

QString points(std::initializer_list<QPointF> list)
{
    QString text;
    for (const QPointF &point : list) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        // Single spaces part all numbers, so (1, 2) and (3, 4) give "1 2 3 4".
        text += svgNumber(point.x()) + QLatin1Char(' ') + svgNumber(point.y());
    }
    return text;
}

QString paintAttributes(const ShapeStyle &style, bool fillRule)
{
    // An absent fill must be spelled out, because SVG fills shapes with black by default.
    QString text = attribute("fill", style.fill ? style.fill->svgString() : QStringLiteral("none"));
    if (fillRule)
        text += attribute("fill-rule", QStringLiteral("evenodd"));
    if (style.stroke) {
        text += attribute("stroke", style.stroke->svgString());
        text += attribute("stroke-width", style.strokeWidth);
        // Lengths stay in scene units, not divided by the stroke width as the pen of the bitmap
        // and PDF needs. An odd list is written once, since SVG itself repeats it to make pairs.
        if (style.dash && !style.dash->empty()) {
            QStringList lengths;
            for (double length : *style.dash)
                lengths.append(svgNumber(length));
            text += attribute("stroke-dasharray", lengths.join(QLatin1Char(',')));
        }
        // SVG's own defaults are butt caps and miter joins, so the scene's round ones have to be
        // named.
        text += attribute("stroke-linecap", QStringLiteral("round"));
        text += attribute("stroke-linejoin", QStringLiteral("round"));
    }
    return text;
}

QString svgFor(const MermaidElement &element)
{
    if (const auto *rect = std::get_if<RectElement>(&element)) {
        // SVG does not allow a negative width or height, so a flipped rectangle is turned round
        // first.
        const QRectF r = rect->rect.normalized();
        QString text = QStringLiteral("<rect") + attribute("x", r.x()) + attribute("y", r.y())
            + attribute("width", r.width()) + attribute("height", r.height());
        // A radius that is zero, negative or NaN fails this test and leaves the corners square.
        if (rect->cornerRadius > 0)
            text += attribute("rx", rect->cornerRadius) + attribute("ry", rect->cornerRadius);
        return text + paintAttributes(rect->style, false) + QStringLiteral("/>");
    }
    if (const auto *path = std::get_if<PathElement>(&element)) {
        return QStringLiteral("<path") + attribute("d", SvgPath::string(path->path)) + paintAttributes(path->style, true)
            + QStringLiteral("/>");
    }
    const auto &text = std::get<TextElement>(element);
    // The quotes are replaced after escaping; the other way round, the ampersand of their
    // replacement would be escaped too.
    QString family = escapeText(text.font.cssFamily());
    family.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    QString markup = QStringLiteral("<text") + attribute("x", text.origin.x()) + attribute("y", text.origin.y())
        + attribute("font-family", family) + attribute("font-size", text.font.size);
    if (text.font.weight == FontSpec::Weight::bold)
        markup += attribute("font-weight", QStringLiteral("bold"));
    if (text.font.italic)
        markup += attribute("font-style", QStringLiteral("italic"));
    // The viewer shifts the text by its anchor, so no width is measured here as it is for the
    // bitmap. The alphabetic baseline puts y on the line the letters stand on.
    markup += attribute("fill", text.color.svgString()) + attribute("text-anchor", rawValue(text.anchor))
        + attribute("dominant-baseline", QStringLiteral("alphabetic"));
    return markup + QLatin1Char('>') + escapeText(text.text) + QStringLiteral("</text>");
}

} // namespace

// Upper-case letters mark absolute coordinates and also part the commands: a move to (0, 0), a
// line to (10, 0) and a close give "M0 0L10 0Z".
QString SvgPath::string(const ScenePath &path)
{
    QString text;
    for (const ScenePath::Element &element : path.elements()) {
        const QPointF *p = element.points;
        switch (element.command) {
        case ScenePath::Command::move:
            text += QLatin1Char('M') + points({p[0]});
            break;
        case ScenePath::Command::line:
            text += QLatin1Char('L') + points({p[0]});
            break;
        case ScenePath::Command::quad:
            text += QLatin1Char('Q') + points({p[0], p[1]});
            break;
        case ScenePath::Command::cubic:
            text += QLatin1Char('C') + points({p[0], p[1], p[2]});
            break;
        case ScenePath::Command::close:
            text += QLatin1Char('Z');
            break;
        }
    }
    return text;
}

QString MermaidScene::svgString() const
{
    // The view box repeats the width and height, so one SVG unit is one scene point, and the
    // drawing scales as a whole if the width and height are changed. A size of 100 by 50.5 gives
    // "0 0 100 50.5".
    QString text = QStringLiteral("<svg") + attribute("xmlns", QStringLiteral("http://www.w3.org/2000/svg"))
        + attribute("width", size.width()) + attribute("height", size.height())
        + attribute("viewBox",
                    QStringLiteral("0 0 ") + svgNumber(size.width()) + QLatin1Char(' ') + svgNumber(size.height()))
        + QStringLiteral(">\n");
    // Written before the elements so that it lies beneath them; without a colour the ground stays
    // transparent.
    if (backgroundColor) {
        text += QStringLiteral("<rect") + attribute("x", 0.0) + attribute("y", 0.0) + attribute("width", size.width())
            + attribute("height", size.height()) + attribute("fill", backgroundColor->svgString())
            + QStringLiteral("/>\n");
    }
    for (const MermaidElement &element : elements)
        text += svgFor(element) + QLatin1Char('\n');
    text += QStringLiteral("</svg>\n");
    return text;
}

} // namespace mermaid
