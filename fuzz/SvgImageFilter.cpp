// SVG text with only embedded pictures: the result is nothing or well-formed XML whose every
// <image> names only `data:` targets, and filtering it again changes nothing.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Files/SvgImageFilter.h"

#include <QXmlStreamReader>

using namespace quorvel;

namespace {

// Keeps what follows the last colon, so "xlink:href" gives "href"; without a colon lastIndexOf
// gives -1 and mid(0) keeps the whole name.
QStringView svgImageFilterFuzzLocal(QStringView name)
{
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray svg(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> filtered = svgWithoutOutsideImages(svg);
    if (!filtered)
        return 0;
    FUZZ_CHECK(!filtered->isEmpty());
    QXmlStreamReader reader(*filtered);
    // Prefixes stay plain text in the qualified names, so an undeclared one is no error here.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Stands before the skip below so that it sees every token, not just start elements.
        FUZZ_CHECK(token != QXmlStreamReader::DTD && token != QXmlStreamReader::ProcessingInstruction);
        if (token != QXmlStreamReader::StartElement
            || svgImageFilterFuzzLocal(reader.qualifiedName()).compare(QLatin1String("image"), Qt::CaseInsensitive)
                != 0)
            continue;
        bool named = false;
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            const QStringView local = svgImageFilterFuzzLocal(attribute.qualifiedName());
            if (local.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0
                || local.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0) {
                // An image carrying both href and xlink:href must pass for each of them.
                FUZZ_CHECK(attribute.value().trimmed().startsWith(QLatin1String("data:")));
                named = true;
            }
        }
        FUZZ_CHECK(named);
    }
    // atEnd() is also true after a parse error, so only this check tells a complete document from
    // a broken one.
    FUZZ_CHECK(!reader.hasError());
    // Compares optionals, so a second pass that gives nothing fails too.
    FUZZ_CHECK(svgWithoutOutsideImages(*filtered) == filtered);
    return 0;
}
