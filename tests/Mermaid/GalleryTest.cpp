// Draws a gallery of diagrams, every shape and arrow, nested subgraphs, the four directions and a
// state diagram, in both themes and through both layouts, as PNG and SVG files. Set
// QUORVEL_MERMAID_GALLERY to a folder to keep the files for looking at; otherwise they go to a
// temporary folder. Every SVG must be well-formed and render with QtSvg.
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Printers.h"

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

    struct Entry {
        QString name;
        QString source;
    };
    std::vector<Entry> entries{{QStringLiteral("shapes"), QString::fromUtf8(shapes)},
                               {QStringLiteral("subgraphs"), QString::fromUtf8(subgraphs)},
                               {QStringLiteral("state"), QString::fromUtf8(states)}};
    for (const char *direction : {"TB", "BT", "LR", "RL"})
        entries.push_back({QStringLiteral("direction-") + QLatin1String(direction),
                           QString::fromUtf8(directed).arg(QLatin1String(direction))});

    for (const Entry &entry : entries) {
        for (const auto theme : {MermaidTheme::defaultTheme, MermaidTheme::dark}) {
            for (const auto layout : {Mermaid::LayoutBackend::layered, Mermaid::LayoutBackend::builtin}) {
                const QString name = entry.name + QLatin1Char('-') + rawValue(theme) + QLatin1Char('-')
                    + (layout == Mermaid::LayoutBackend::layered ? QStringLiteral("layered") : QStringLiteral("builtin"));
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
