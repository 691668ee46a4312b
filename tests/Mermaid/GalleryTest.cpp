// Draws a gallery of diagrams, every shape and arrow, nested subgraphs, the four directions, a
// state diagram and sharp bends, in both themes and through both layouts, as PNG and SVG files.
// Set QUORVEL_MERMAID_GALLERY to a folder to keep the files for looking at; otherwise they go to
// a temporary folder. Every SVG must be well-formed and render with QtSvg, and everything drawn
// must lie inside the picture.
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/TextMeasure.h"
#include "Mermaid/Printers.h"
#include "Mermaid/SceneExtent.h"

#include "support/TempDir.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace mermaid;

namespace {

const char *const shapes = R"(flowchart LR
    rect[Rectangle] --> round(Rounded) --> stadium([Stadium]) --> sub[[Subroutine]]
    sub --> db[(Database)] --> circle((Circle)) --> double(((Double)))
    double --> decide{Decide} --> hex{{Hexagon}} --> fwd[/Forward/]
    fwd --> back[\Back\] --> trap[/Trapezoid\] --> inv[\Inverted/] --> flag>Flag]
    rect -.->|dotted| circle
    round ==>|thick| hex
    stadium --o db
    sub --x decide
    fwd <--> inv
    back --- flag
    trap -- middle text --> rect
)";

const char *const subgraphs = R"(flowchart TB
    subgraph outer [Outer services]
        subgraph inner [Inner]
            A[Reader] --> B[Writer]
        end
        C[Cache]
    end
    subgraph side [Side]
        D[Queue]
    end
    B --> C
    C --> D
    D --> A
    subgraph empty [Empty]
    end
)";

const char *const directed = R"(flowchart %1
    Start([Start]) --> Check{Valid?}
    Check -->|yes| Save[(Store)]
    Check -->|no| Fix[Fix input]
    Fix --> Check
    Save --> Save
    Save ---> Done((Done))
)";

// Edges that turn back sharply at the rim of the picture: their curves swing out past the
// turning points, in the built-in layout (the first) and the layered one (the second).
const char *const bends[] = {
    R"(flowchart TB
    n0 --> n2
    n0 --> n2
    n2 --> n0
    n0 ----> n2
)",
    R"(flowchart BT
    n4 ----> n3
    n2 --> n3
    n4 ---> n6
    n0 --> n4
    n0 --> n3
    n4 ---> n7
)",
};

const char *const states = R"(stateDiagram-v2
    [*] --> Idle
    Idle --> Working: start
    state Working {
        [*] --> Reading
        Reading --> Writing: parsed
        Writing --> [*]
    }
    Working --> Check
    state Check <<choice>>
    Check --> Idle: again
    Check --> Split: done
    state Split <<fork>>
    Split --> Left
    Split --> Right
    state Join <<join>>
    Left --> Join
    Right --> Join
    Join --> [*]
    note right of Idle: waits for input
    note left of Working
        reads, then writes
    end note
)";

struct Entry {
    QString name;
    QString source;
};

std::vector<Entry> galleryEntries()
{
    std::vector<Entry> entries{{QStringLiteral("shapes"), QString::fromUtf8(shapes)},
                               {QStringLiteral("subgraphs"), QString::fromUtf8(subgraphs)},
                               {QStringLiteral("state"), QString::fromUtf8(states)}};
    for (const char *direction : {"TB", "BT", "LR", "RL"})
        entries.push_back({QStringLiteral("direction-") + QLatin1String(direction),
                           QString::fromUtf8(directed).arg(QLatin1String(direction))});
    for (size_t i = 0; i < std::size(bends); ++i)
        entries.push_back({QStringLiteral("bends-%1").arg(i + 1), QString::fromUtf8(bends[i])});
    return entries;
}

QString layoutName(Mermaid::LayoutBackend layout)
{
    return layout == Mermaid::LayoutBackend::layered ? QStringLiteral("layered") : QStringLiteral("builtin");
}

void expectSvgRenders(const QString &svg, const QString &name)
{
    QXmlStreamReader reader(svg);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << name.toStdString() << ": " << reader.errorString().toStdString();
    QSvgRenderer renderer(svg.toUtf8());
    ASSERT_TRUE(renderer.isValid()) << name.toStdString();
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // Something was drawn: the background at least.
    EXPECT_NE(qAlpha(image.pixel(1, 1)), 0) << name.toStdString();
}

} // namespace

TEST(GalleryTest, EveryShapeArrowDirectionAndThemeDraws)
{
    quorvel::test::TempDir temporary;
    const QString folder = qEnvironmentVariableIsEmpty("QUORVEL_MERMAID_GALLERY")
        ? temporary.path()
        : qEnvironmentVariable("QUORVEL_MERMAID_GALLERY");
    ASSERT_TRUE(QDir().mkpath(folder));

    for (const Entry &entry : galleryEntries()) {
        for (const auto theme : {MermaidTheme::defaultTheme, MermaidTheme::dark}) {
            for (const auto layout : {Mermaid::LayoutBackend::layered, Mermaid::LayoutBackend::builtin}) {
                const QString name =
                    entry.name + QLatin1Char('-') + rawValue(theme) + QLatin1Char('-') + layoutName(layout);
                const MermaidScene scene = Mermaid::render(entry.source, theme, layout);
                const std::optional<QImage> image = scene.cgImage(2);
                ASSERT_TRUE(image) << name.toStdString();
                EXPECT_TRUE(image->save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
                const QString svg = scene.svgString();
                QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".svg"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(svg.toUtf8());
                expectSvgRenders(svg, name);
            }
        }
    }
}

TEST(GalleryTest, EverythingDrawnLiesInsideThePicture)
{
    const double e = 1e-6;
    for (const Entry &entry : galleryEntries()) {
        for (const auto layout : {Mermaid::LayoutBackend::layered, Mermaid::LayoutBackend::builtin}) {
            const MermaidScene scene = Mermaid::render(entry.source, MermaidTheme::defaultTheme, layout);
            for (size_t i = 0; i < scene.elements.size(); ++i) {
                // Compared side by side: QRectF::contains refuses a straight line's extent.
                const QRectF extent = mermaid::test::drawnExtent(scene.elements[i]);
                EXPECT_TRUE(extent.left() >= -e && extent.top() >= -e && extent.right() <= scene.size.width() + e
                            && extent.bottom() <= scene.size.height() + e)
                    << entry.name.toStdString() << "-" << layoutName(layout).toStdString() << ": element " << i << " "
                    << ::testing::PrintToString(extent) << " leaves " << ::testing::PrintToString(scene.size);
            }
        }
    }
}
