// Draws a gallery of diagrams, every shape and arrow, nested subgraphs, the four directions, a
// state diagram, sharp bends, and sequence, class and ER diagrams, in both themes and through
// both layouts, as PNG and SVG files.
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

const char *const sequence = R"(sequenceDiagram
    autonumber
    actor User
    participant App as Quorvel
    participant Git
    User->>+App: open project
    App->>Git: status
    Git-->>App: clean
    App-)Git: fetch (async)
    App-xGit: push refused
    App--)User: done
    App->>-User: shows the commits
    Note left of User: a note on the left
    Note right of Git: on the right
    Note over App: over one
    Note over User,Git: over all three, spanning the whole width
    loop every minute
        App->>Git: poll
        alt changed
            Git->>App: new commits
        else unchanged
            Git->>App: nothing
        end
    end
    par refresh
        App->>App: reload
    and notify
        App->>User: badge
    end
    opt signed in
        App->>Git: pull requests
    end
)";

const char *const classes = R"(classDiagram
    direction LR
    class Shape {
        <<interface>>
        +String name
        +area() double
        +move(int dx, int dy)
    }
    class Circle {
        -double radius
        +area() double
    }
    class Box~T~ {
        +List~T~ items
        +add(T item)
    }
    class Canvas
    Shape <|-- Circle
    Canvas "1" *-- "many" Shape : holds
    Canvas o-- Box : groups
    Circle --> Canvas : draws on
    Box ..> Shape : uses
    Box ..|> Shape : realises
    Canvas -- Circle : plain
    Shape .. Box : dotted
)";

const char *const entities = R"(erDiagram
    CUSTOMER ||--o{ ORDER : places
    ORDER ||--|{ LINE_ITEM : contains
    PRODUCT |o--o{ LINE_ITEM : "appears in"
    CUSTOMER }|..|{ ADDRESS : "lives at"
    CUSTOMER {
        int id PK
        string name "full name"
        string email UK
    }
    ORDER {
        int id PK
        int customer_id FK
        date placed
    }
    LINE_ITEM {
        int order_id PK, FK
        int product_id PK, FK
        int quantity
    }
    PRODUCT {
        int id PK
        string title
        decimal price "in euros"
    }
    ADDRESS
)";

// Every commit type, tags, labels, merges, a cherry-pick and ordered lanes; %1 is the direction.
const char *const gitGraphGallery = R"(gitGraph %1
    commit id: "init" tag: "v0.1"
    commit type: HIGHLIGHT
    branch develop order: 2
    commit id: "feature" type: REVERSE
    branch hotfix order: nan
    commit id: "fix" tag: "hot"
    checkout main
    commit
    merge hotfix id: "merge-hot" tag: "v0.2"
    checkout develop
    commit
    cherry-pick id: "fix"
    checkout main
    merge develop
    branch release order: -1
    commit id: "rel" tag: "v1.0"
)";

// Every colour of the pie and one more, a quoted label with a colon, a slice too small for its
// percentage, written fractions and a hexadecimal value, and a negative slice, which runs the
// long way round under the slices that follow.
const char *const pieChart = R"(pie showData title Pets adopted by volunteers this year
    Returned : -20
    "Dogs: big and small" : 386
    Cats : 85.5
    Rats : 15
    Fish : 0x1p5
    Birds : 40
    Rabbits : 27.25
    Hamsters : 22
    Turtles : 18
    Ferrets : 12
    Snakes : 9
    Lizards : 7
    Frogs : 5
    Spiders : 3
)";

// A journey: tasks before the first section, a section name wider than its one card, a section
// without tasks, the three faces, a wrapped name and more actors than the list has colours.
const char *const journey = R"(journey
    title A day of work from morning tea to the evening walk
    Wake up: 2: Me
    section Morning routine before the office opens
    Make tea: 5: Me, Cat
    section Commute
    section Work
    Read the long list of unanswered messages from yesterday: 3: Me, Boss, Ann, Bob, Cy, Di, Ed, Fay, Gus
    Fix a bug: 1: Me, Bob
    Ship it: 4
    section Evening
    Walk the dog: 5: Me, Dog, Cat
)";

// Every icon, groups nested, nested in each other and in themselves, a junction, group ends
// and every arrow form.
const char *const architecture = R"(architecture-beta
    group cloud(cloud)[Public cloud]
    group core(server)[Core services] in cloud
    group data[Data tier] in core
    group loopA[Loop A] in loopB
    group loopB[Loop B] in loopA
    group self[Self] in self

    service gateway(internet)[Internet gateway for clients] in cloud
    service api(server)[Orders API] in core
    service cache(disk)[Cache] in core
    service db(database)[Primary<br>database] in data
    service blob(cloud)[Blob store] in data
    service worker[Worker] in loopA
    service audit(generic)[Audit] in loopB
    service lonely(server)[Self-contained] in self
    junction hub

    gateway:R --> L:api
    api:B <--> T:cache
    api:R -- L:hub
    hub:R --> L:db
    hub:B --> T:blob
    worker:R <-- L:audit
    blob{group}:B -- T:self{group}
)";

struct Entry {
    QString name;
    QString source;
};

std::vector<Entry> galleryEntries()
{
    std::vector<Entry> entries {{QStringLiteral("shapes"), QString::fromUtf8(shapes)},
        {QStringLiteral("subgraphs"), QString::fromUtf8(subgraphs)},
        {QStringLiteral("state"), QString::fromUtf8(states)}, {QStringLiteral("sequence"), QString::fromUtf8(sequence)},
        {QStringLiteral("class"), QString::fromUtf8(classes)}, {QStringLiteral("er"), QString::fromUtf8(entities)}};
    for (const char *direction : {"TB", "BT", "LR", "RL"})
        entries.push_back({QStringLiteral("direction-") + QLatin1String(direction),
            QString::fromUtf8(directed).arg(QLatin1String(direction))});
    for (size_t i = 0; i < std::size(bends); ++i)
        entries.push_back({QStringLiteral("bends-%1").arg(i + 1), QString::fromUtf8(bends[i])});
    for (const char *d : {"LR", "TB", "BT"})
        entries.push_back(
            {QStringLiteral("gitgraph-") + QLatin1String(d), QString::fromUtf8(gitGraphGallery).arg(QLatin1String(d))});
    entries.push_back({QStringLiteral("pie"), QString::fromUtf8(pieChart)});
    entries.push_back({QStringLiteral("journey"), QString::fromUtf8(journey)});
    entries.push_back({QStringLiteral("architecture"), QString::fromUtf8(architecture)});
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
                const QString name
                    = entry.name + QLatin1Char('-') + rawValue(theme) + QLatin1Char('-') + layoutName(layout);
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
