/*
 * Checks svgWithoutOutsideImages, which keeps an image element only if what it names is a raster
 * picture embedded as a data URL. The table pairs each document with its filtered text, or with no
 * value where the input can't be parsed. A loop then compares first whether there is a result and
 * then its bytes.
 */
#include "QuorvelCore/Files/SvgImageFilter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A 1 × 1 PNG, and an SVG picture that names a file, each as base64.
const char svgImageFilterPng[]
    = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

// An SVG inside an image can name files of its own, here /dev/stdin, so it is expected to be
// dropped even though it is embedded.
QByteArray svgImageFilterNestedSvg()
{
    return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="/dev/stdin"/></svg>)").toBase64();
}

} // namespace

TEST(SvgImageFilter, KeepsOnlyPicturesEmbeddedAsRasterDataUrls)
{
    // As a QByteArray the base64 text can be joined with string literals by + in the cases below;
    // two character arrays could not.
    const QByteArray png = svgImageFilterPng;
    // The compressed picture is labelled image/png and dropped all the same, so the declared type
    // alone doesn't decide. A bare svg element means that parsing worked and no image was kept;
    // std::nullopt means that no document came out.
    const struct {
        const char *name;
        QByteArray svg;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"files, FIFOs and addresses go with what they hold",
            R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><image xlink:href="/tmp/x.png"><title>t</title></image>)"
            R"(<image href="file:///dev/stdin"/><image href="https://example.com/a.png"/><rect width="1"/></svg>)",
            R"(<svg xmlns:xlink="http://www.w3.org/1999/xlink"><rect width="1"/></svg>)"},
        {"an embedded raster picture stays, with its attributes",
            "<svg><image width=\"1\" xlink:href=\" data:image/png;base64," + png + "\"/></svg>",
            "<svg><image width=\"1\" xlink:href=\" data:image/png;base64," + png + "\"/></svg>"},
        {"a scheme in capitals is a file name to the renderer",
            "<svg><image href=\"DATA:image/png;base64," + png + "\"/></svg>", "<svg/>"},
        {"one outside target among embedded ones, or none at all",
            "<svg><image href=\"data:image/png;base64," + png + "\" xlink:href=\"a.png\"/><image width=\"3\"/></svg>",
            "<svg/>"},
        {"an embedded SVG picture, plain or compressed",
            "<svg><image href=\"data:image/svg+xml;base64," + svgImageFilterNestedSvg()
                + "\"/><image href=\"data:image/png;base64," + QByteArray("\x1f\x8b\x08\x00").toBase64() + "\"/></svg>",
            "<svg/>"},
        {"prefixed, in capitals, and nested in other elements",
            R"(<s:svg xmlns:s="http://www.w3.org/2000/svg"><s:g><s:image href="a.png"/><IMAGE SRC="b.png"/></s:g></s:svg>)",
            R"(<s:svg xmlns:s="http://www.w3.org/2000/svg"><s:g/></s:svg>)"},
        {"an entity that names a file is replaced before the test; the DTD goes",
            "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY f \"/etc/hostname\">]><svg><image "
            "href=\"&f;\"/><text>&f;</text></svg>",
            "<svg><text>/etc/hostname</text></svg>"},
        {"a style sheet named by a processing instruction goes",
            "<?xml-stylesheet href=\"file:///dev/stdin\"?><svg><rect width=\"1\"/></svg>",
            "<svg><rect width=\"1\"/></svg>"},
        {"text that is not well-formed", "<svg><image href=\"a.png\"></svg>", std::nullopt},
        {"nothing at all", "", std::nullopt},
        {"no element", "   ", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QByteArray> filtered = svgWithoutOutsideImages(c.svg);
        // Needed beside the comparison of bytes, because value_or makes a missing result look the
        // same as an empty one.
        EXPECT_EQ(filtered.has_value(), c.expected.has_value()) << c.name;
        EXPECT_EQ(filtered.value_or(QByteArray()).toStdString(), c.expected.value_or(QByteArray()).toStdString())
            << c.name;
    }
}
