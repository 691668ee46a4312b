#include "QuorvelCore/Files/SafeSvg.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace quorvel {

namespace {

// A name without its namespace prefix ("xlink:href" → "href").
QStringView svgLocalName(QStringView qualifiedName)
{
    return qualifiedName.mid(qualifiedName.lastIndexOf(QLatin1Char(':')) + 1);
}

// Only a reference to an element of the same document stays.
bool svgAttributeLeadsOutside(const QXmlStreamAttribute &attribute)
{
    const QStringView name = svgLocalName(attribute.qualifiedName());
    if (name.compare(QLatin1String("href"), Qt::CaseInsensitive) != 0
        && name.compare(QLatin1String("src"), Qt::CaseInsensitive) != 0)
        return false;
    return !attribute.value().trimmed().startsWith(QLatin1Char('#'));
}

} // namespace

QByteArray svgWithoutOutsideReferences(const QByteArray &svg)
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
        case QXmlStreamReader::StartElement: {
            if (svgLocalName(reader.qualifiedName()).compare(QLatin1String("image"), Qt::CaseInsensitive) == 0) {
                droppedDepth = 1;
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                if (!svgAttributeLeadsOutside(attribute))
                    writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            break;
        }
        // The declaration is left to the default (UTF-8, as written here).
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
    if (reader.hasError())
        return {};
    return out;
}

} // namespace quorvel
