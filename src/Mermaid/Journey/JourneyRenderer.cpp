/*
 * Measures everything first and then appends the scene's elements from left to right. Two passes
 * over the tasks are needed before drawing: the first settles the shared card width, the second
 * wraps the names to that width and so finds the shared height. The blocks kept from measuring are
 * looked up by position, so `boxes[s]` and `names[s][t]` must stay in step with the diagram's
 * sections and tasks. Bands are appended before their names, and cards before their contents.
 */
#include "Mermaid/Journey/JourneyRenderer.h"

#include "Mermaid/Core/TextMeasure.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace mermaid::JourneyRenderer {

namespace {

constexpr double journeyRendererMargin = 16;
constexpr double journeyRendererGap = 8;
constexpr double journeyRendererSectionGap = 16;
// Centre to centre: initials sit in circles 16 wide, so 3 remains between neighbours.
constexpr double journeyRendererActorPitch = 19;

FontSpec journeyRendererFont(double size, FontSpec::Weight weight)
{
    return FontSpec {FontSpec::defaultFamily(), size, weight, false};
}

TextMeasure::Block journeyRendererBlock(
    const QString &text, const FontSpec &font, std::optional<double> maxWidth = std::nullopt)
{
    return TextMeasure::layout(text, font, maxWidth, TextMeasure::diagramLineSpacing);
}

// The width a heading needs: its block, or its text measured as the one line it is drawn as,
// whichever is wider (a heading with a line-break form is measured as several lines).
double journeyRendererHeadingWidth(const QString &text, const FontSpec &font, const TextMeasure::Block &block)
{
    return std::max(block.size.width(), std::ceil(TextMeasure::measureLine(text, font).width));
}

// The baseline that centres a block on `middle`.
double journeyRendererCentredBaseline(double middle, const TextMeasure::Block &block)
{
    // A block 20 high with its first baseline at 15, centred on 50, starts at 40 and gets the
    // baseline 55.
    return middle - block.size.height() / 2 + block.firstBaseline;
}

ScenePath journeyRendererCircle(QPointF center, double radius)
{
    ScenePath path;
    path.addEllipse(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius));
    return path;
}

// The measured name supplies only height and baseline for drawing; the text itself is taken from
// the section.
struct JourneyRendererSectionBox {
    double width = 0;
    TextMeasure::Block name;
};

} // namespace

std::array<PathElement, 3> face(std::optional<qint64> score, QPointF center, const ThemePalette &palette)
{
    const double cx = center.x();
    const double cy = center.y();
    PathElement head {journeyRendererCircle(center, 13),
        ShapeStyle {palette.journeyFaceFill, palette.journeyFaceStroke, 1.5, std::nullopt}};
    ScenePath eyes = journeyRendererCircle({cx - 4.5, cy - 3.5}, 1.5);
    // The same circle as the left eye, mirrored: radius 1.5 around cx + 4.5, written as its
    // bounding box.
    eyes.addEllipse(QRectF(cx + 4.5 - 1.5, cy - 3.5 - 1.5, 3, 3));
    PathElement eyesElement {eyes, ShapeStyle {palette.journeyFaceStroke, std::nullopt, 0, std::nullopt}};
    ScenePath mouth;
    // Scores are not limited to 1 to 5, so 100 smiles and -7 frowns. y grows downwards, so a
    // control point below the ends makes the smile: the curve's middle reaches cy + 5.5 from ends
    // at cy + 2.
    if (score && *score >= 4) {
        mouth.moveTo({cx - 6, cy + 2});
        mouth.quadTo({cx, cy + 9}, {cx + 6, cy + 2});
    } else if (score && *score <= 2) {
        mouth.moveTo({cx - 6, cy + 6});
        mouth.quadTo({cx, cy - 1}, {cx + 6, cy + 6});
    } else {
        mouth.moveTo({cx - 5.5, cy + 4});
        mouth.lineTo({cx + 5.5, cy + 4});
    }
    PathElement mouthElement {mouth, ShapeStyle {std::nullopt, palette.journeyFaceStroke, 1.5, std::nullopt}};
    return {std::move(head), std::move(eyesElement), std::move(mouthElement)};
}

MermaidScene render(const JourneyAST &diagram, MermaidTheme theme)
{
    const ThemePalette &colors
        = theme == MermaidTheme::dark ? ThemePalette::darkDefault() : ThemePalette::lightDefault();
    const FontSpec titleFont = journeyRendererFont(18, FontSpec::Weight::bold);
    const FontSpec sectionFont = journeyRendererFont(13, FontSpec::Weight::bold);
    const FontSpec nameFont = journeyRendererFont(12, FontSpec::Weight::regular);
    const FontSpec initialFont = journeyRendererFont(9, FontSpec::Weight::bold);

    // The card: as wide as the widest name allows, up to 190, and wide enough for its actors.
    bool anyTask = false;
    bool anyActor = false;
    double widestName = 0;
    qsizetype mostActors = 0;
    for (const JourneySection &section : diagram.sections) {
        for (const JourneyTask &task : section.tasks) {
            anyTask = true;
            anyActor = anyActor || !task.actors.isEmpty();
            mostActors = std::max(mostActors, task.actors.size());
            widestName = std::max(widestName, TextMeasure::measureLine(task.name, nameFont).width);
        }
    }
    // Reserved on every card as soon as one task has an actor, so that faces and names line up
    // across the diagram. The 22 is a circle's 16 and 6 of space below it.
    const double actorRow = anyActor ? 22 : 0;
    // The 20 is padding, 10 on each side. A widest name of 75.3 gives 96 and so the minimum 110;
    // one of 300 is held to 190 and wraps. The actors may pass that cap: ten on one task need 20 +
    // 190 = 210.
    const double cardWidth = std::max(
        {110.0, std::min(std::ceil(widestName) + 20, 190.0), 20 + journeyRendererActorPitch * double(mostActors)});

    std::vector<std::vector<TextMeasure::Block>> names(diagram.sections.size());
    double tallestName = 0;
    for (size_t s = 0; s < diagram.sections.size(); ++s) {
        for (const JourneyTask &task : diagram.sections[s].tasks) {
            // Wrapping needs the final card width, which is why this cannot join the loop above.
            names[s].push_back(journeyRendererBlock(task.name, nameFont, cardWidth - 20));
            tallestName = std::max(tallestName, names[s].back().size.height());
        }
    }
    // Padding of 10 above and below, the actor row, the face's 26 and 8 between face and name. A
    // name 30 high in a diagram with actors gives 30 + 20 + 22 + 26 + 8 = 106. The offsets used
    // when drawing the cards below must add up to the same.
    const double cardHeight = std::ceil(tallestName + 20 + actorRow + 26 + 8);

    // Sections: a band at least as wide as its name needs, with tasks or without.
    std::vector<JourneyRendererSectionBox> boxes;
    boxes.reserve(diagram.sections.size());
    double tallestSectionName = 0;
    bool anyNamed = false;
    double contentWidth = 0;
    for (const JourneySection &section : diagram.sections) {
        JourneyRendererSectionBox box {0, journeyRendererBlock(section.name, sectionFont)};
        tallestSectionName = std::max(tallestSectionName, box.name.size.height());
        anyNamed = anyNamed || !section.name.isEmpty();
        const double nameWidth = journeyRendererHeadingWidth(section.name, sectionFont, box.name) + 20;
        const auto count = double(section.tasks.size());
        // Three cards of 110 need 330 + 16 = 346. A section without tasks is handled apart because
        // the gap count would be -1; it takes the room of one card.
        box.width = section.tasks.empty() ? std::max(cardWidth, nameWidth)
                                          : std::max(count * cardWidth + (count - 1) * journeyRendererGap, nameWidth);
        // `boxes` is still empty for the first section, so gaps are counted only between sections.
        contentWidth += box.width + (boxes.empty() ? 0 : journeyRendererSectionGap);
        boxes.push_back(std::move(box));
    }
    const double bandHeight = diagram.sections.empty() ? 16 : std::ceil(tallestSectionName + 16);

    const bool hasTitle = diagram.title && !diagram.title->isEmpty();
    std::optional<TextMeasure::Block> titleBlock;
    double titleArea = 0;
    double titleWidth = 0;
    if (hasTitle) {
        titleBlock = journeyRendererBlock(*diagram.title, titleFont);
        titleArea = titleBlock->size.height() + 14;
        titleWidth = journeyRendererHeadingWidth(*diagram.title, titleFont, *titleBlock);
    }
    const double sectionTop = journeyRendererMargin + titleArea;
    // With no named section there are no bands, and the cards move up into their place.
    const double bandSpace = anyNamed ? bandHeight + 8 : 0;
    const double cardTop = sectionTop + bandSpace;

    MermaidScene scene;
    // A title wider than the sections widens the picture rather than running off it.
    const double width = std::max(std::max(contentWidth, 120.0), titleWidth) + 2 * journeyRendererMargin;
    // The width has a floor of 120 plus margins, so a diagram with no title and no sections still
    // gets a picture of 152 by 32.
    scene.size = QSizeF(width, 2 * journeyRendererMargin + titleArea + bandSpace + (anyTask ? cardHeight : 0));
    scene.backgroundColor = colors.background;
    std::vector<MermaidElement> &elements = scene.elements;

    if (hasTitle) {
        elements.push_back(TextElement {*diagram.title, {width / 2, journeyRendererMargin + titleBlock->firstBaseline},
            titleFont, colors.pieTitleColor, TextAnchor::middle});
    }

    // Each actor's colour by its place in the list, and its initial, measured once.
    QHash<QString, qsizetype> actorIndex;
    for (qsizetype k = 0; k < diagram.actors.size(); ++k)
        actorIndex.insert(diagram.actors[k], k);
    QHash<QString, std::pair<QString, TextMeasure::Block>> initials;
    // The returned reference points into the hash, and a later insertion may move its entries. Use
    // the result before calling this again, as the loop below does.
    const auto initialOf = [&](const QString &actor) -> const std::pair<QString, TextMeasure::Block> & {
        auto found = initials.find(actor);
        if (found == initials.end()) {
            // Takes a whole character, so a letter with a combining accent is not split.
            const QString letter = quorvel::graphemePrefix(actor, 1).toUpper();
            found = initials.insert(actor, {letter, journeyRendererBlock(letter, initialFont)});
        }
        return *found;
    };

    double x = journeyRendererMargin;
    for (size_t s = 0; s < diagram.sections.size(); ++s) {
        const JourneySection &section = diagram.sections[s];
        const JourneyRendererSectionBox &box = boxes[s];
        // The fills repeat once the sections outnumber them; a section's band and cards share one.
        const Color &fill = colors.journeySectionFills[s % colors.journeySectionFills.size()];
        // One named section gives every section a band, so a nameless one gets an empty band and
        // the row stays even.
        if (anyNamed) {
            elements.push_back(RectElement {
                QRectF(x, sectionTop, box.width, bandHeight), 4, ShapeStyle {fill, std::nullopt, 0, std::nullopt}});
            if (!section.name.isEmpty()) {
                elements.push_back(TextElement {section.name,
                    {x + box.width / 2, journeyRendererCentredBaseline(sectionTop + bandHeight / 2, box.name)},
                    sectionFont, colors.textColor, TextAnchor::middle});
            }
        }
        double cardLeft = x;
        for (size_t t = 0; t < section.tasks.size(); ++t) {
            const JourneyTask &task = section.tasks[t];
            const double middle = cardLeft + cardWidth / 2;
            elements.push_back(RectElement {QRectF(cardLeft, cardTop, cardWidth, cardHeight), 5,
                ShapeStyle {fill, colors.nodeBorder, 1, std::nullopt}});
            const auto n = double(task.actors.size());
            for (qsizetype j = 0; j < task.actors.size(); ++j) {
                // An actor absent from the diagram's list looks up as 0 and takes the first
                // colour.
                const Color &color
                    = colors.gitBranchColors[size_t(actorIndex.value(task.actors[j])) % colors.gitBranchColors.size()];
                // Centres the row on the card: three actors land at middle - 19, middle and middle
                // + 19. The 18 is the padding of 10 plus the circle's radius 8.
                const QPointF center(
                    middle - (n - 1) * journeyRendererActorPitch / 2 + journeyRendererActorPitch * double(j),
                    cardTop + 18);
                elements.push_back(
                    PathElement {journeyRendererCircle(center, 8), ShapeStyle {color, color, 1, std::nullopt}});
                const auto &[letter, block] = initialOf(task.actors[j]);
                elements.push_back(TextElement {letter, {center.x(), journeyRendererCentredBaseline(center.y(), block)},
                    initialFont, color.contrastingTextColor(), TextAnchor::middle});
            }
            // The face's centre lies its radius of 13 below the actor row. With actors it spans 32
            // to 58 from the card's top, clear of the circles, which end at 26.
            for (PathElement &part : face(task.score, {middle, cardTop + 10 + actorRow + 13}, colors))
                elements.push_back(std::move(part));
            const TextMeasure::Block &name = names[s][t];
            for (size_t i = 0; i < name.lines.size(); ++i) {
                // The 34 is the face's 26 plus the 8 below it. Names start at the same height on
                // every card, so a shorter one leaves its spare room at the bottom.
                const double baseline = cardTop + 10 + actorRow + 34 + name.firstBaseline + double(i) * name.lineHeight;
                elements.push_back(TextElement {
                    name.lines[i].string, {middle, baseline}, nameFont, colors.textColor, TextAnchor::middle});
            }
            cardLeft += cardWidth + journeyRendererGap;
        }
        // Steps by the band's width, not by where the cards ended, since a long section name can
        // make the band wider than its cards.
        x += box.width + journeyRendererSectionGap;
    }
    return scene;
}

} // namespace mermaid::JourneyRenderer
