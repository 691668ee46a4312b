#include "QuorvelCore/Files/SvgImageFilter.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace quorvel {

namespace {

// A name without its namespace prefix ("xlink:href" → "href").
QStringView svgImageFilterLocalName(QStringView qualifiedName)
{
    return qualifiedName.mid(qualifiedName.lastIndexOf(QLatin1Char(':')) + 1);
}

// Whether bytes embedded in an SVG would be read by the SVG picture reader: compressed SVG,
// or text that looks like XML near its start (the reader's own test looks at less).
bool svgImageFilterPayloadIsSvg(const QByteArray &payload)
{
    if (payload.startsWith("\x1f\x8b"))
        return true;
    const QByteArray start = payload.left(1024).toLower();
    return start.contains("<svg") || start.contains("<?xml") || start.contains("<!--") || start.contains("<!doctype");
}

// An embedded raster picture as QtSvg takes it: text starting "data", whose picture is what
// follows the last "base64,". Anything else is a file name to QtSvg.
bool svgImageFilterKeepsTarget(QStringView target)
{
    const QString trimmed = target.trimmed().toString();
    if (!trimmed.startsWith(QLatin1String("data:")))
        return false;
    const qsizetype base64 = trimmed.lastIndexOf(QLatin1String("base64,"));
    if (base64 < 0)
        return true; // QtSvg shows nothing for it and reads nothing
    return !svgImageFilterPayloadIsSvg(QByteArray::fromBase64(trimmed.mid(base64 + 7).toLatin1()));
}

// An <image> stays only when it names a target and every target it names is embedded.
bool svgImageFilterKeepsImage(const QXmlStreamAttributes &attributes)
{
    bool named = false;
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = svgImageFilterLocalName(attribute.qualifiedName());
        if (name.compare(QLatin1String("href"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("src"), Qt::CaseInsensitive) != 0)
            continue;
        if (!svgImageFilterKeepsTarget(attribute.value()))
            return false;
        named = true;
    }
    return named;
}

} // namespace

std::optional<QByteArray> svgWithoutOutsideImages(const QByteArray &svg)
{
    QByteArray out;
    QXmlStreamReader reader(svg);
    // Names and namespace declarations pass through as written.
    reader.setNamespaceProcessing(false);
    QXmlStreamWriter writer(&out);
    // Depth inside a dropped element; 0 while copying.
    qint64 droppedDepth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (droppedDepth > 0) {
            if (token == QXmlStreamReader::StartElement)
                ++droppedDepth;
            else if (token == QXmlStreamReader::EndElement)
                --droppedDepth;
            continue;
        }
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (svgImageFilterLocalName(reader.qualifiedName()).compare(QLatin1String("image"), Qt::CaseInsensitive)
                    == 0
                && !svgImageFilterKeepsImage(reader.attributes())) {
                droppedDepth = 1;
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        // The declaration is left to the default (UTF-8, as written here); entities are
        // already replaced in the text.
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::NoToken:
            break;
        default:
            writer.writeCurrentToken(reader);
            break;
        }
    }
    if (reader.hasError() || out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace quorvel
