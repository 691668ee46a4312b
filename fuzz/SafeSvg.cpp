// SVG text made safe: the result is empty or well-formed XML holding no <image> element and
// no link out of the document, and making it safe again changes nothing.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Files/SafeSvg.h"

#include <QXmlStreamReader>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray svg(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray safe = svgWithoutOutsideReferences(svg);
    if (safe.isEmpty())
        return 0;
    QXmlStreamReader reader(safe);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.qualifiedName();
        FUZZ_CHECK(name.mid(name.lastIndexOf(QLatin1Char(':')) + 1).compare(QLatin1String("image"), Qt::CaseInsensitive) != 0);
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            const QStringView attributeName = attribute.qualifiedName();
            const QStringView local = attributeName.mid(attributeName.lastIndexOf(QLatin1Char(':')) + 1);
            if (local.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0
                || local.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0)
                FUZZ_CHECK(attribute.value().trimmed().startsWith(QLatin1Char('#')));
        }
    }
    FUZZ_CHECK(!reader.hasError());
    FUZZ_CHECK(svgWithoutOutsideReferences(safe) == safe);
    return 0;
}
