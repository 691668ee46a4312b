/*
 * Shows one project's scan as a headline and language bars. The static functions turn a scan into
 * texts, rows and bar widths; redraw() alone reads the insights store and decides which children
 * show, and the constructor, setProject() and the two connected signals all end there. The row
 * widgets are built once, then refilled or hidden. The getters answer from the widgets, so they
 * report what the last redraw() set rather than what the store holds.
 */
#include "Quorvel/Dashboard/CodeCard.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// The bar area of a language row: a capsule in the accent colour at its share of the width.
class CodeCardBar : public QWidget {
public:
    explicit CodeCardBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(CodeCard::barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With a minimum of 0 the bar is the part of the row that gives way in a narrow card; the
        // name and the count have fixed widths.
        setMinimumWidth(0);
    }

    // Keeps the two counts rather than a width, so that each paint works out the length for the
    // size the widget has then and a resize needs no new call.
    void setShare(qint64 lines, qint64 reference)
    {
        m_lines = lines;
        m_reference = reference;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.7f);
        // barWidth() gives at least 3 and sets no upper limit, so the cap keeps the capsule inside
        // the widget: an area 2 wide gets a bar of 2, and a language with more lines than the
        // reference fills the area.
        const qreal width = std::min(qreal(this->width()), CodeCard::barWidth(this->width(), m_lines, m_reference));
        const QRectF capsule(0, 0, width, height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(capsule, height() / 2.0, height() / 2.0);
    }

private:
    qint64 m_lines = 0;
    qint64 m_reference = 1;
};

// One language: its name, its bar and its compact line count, read as one element.
class CodeCardLanguageRow : public QWidget {
public:
    explicit CodeCardLanguageRow(QWidget *parent)
        : QWidget(parent)
        , m_name(new ElidedLabel(Qt::ElideRight, this))
        , m_bar(new CodeCardBar(this))
        , m_count(plainLabel(QString(), this))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // Fixed, not the elided label's ignored width, so that the row keeps the name's room.
        m_name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_name->setFixedWidth(CodeCard::nameWidth);
        m_name->setObjectName(QStringLiteral("languageName"));
        m_bar->setObjectName(QStringLiteral("languageBar"));
        m_count->setFixedWidth(CodeCard::countWidth);
        m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        applyFont(m_count, FontRole::caption);
        makeSecondary(m_count);
        layout->addWidget(m_name, 0, Qt::AlignVCenter);
        layout->addWidget(m_bar, 1, Qt::AlignVCenter);
        layout->addWidget(m_count, 0, Qt::AlignVCenter);
        for (QWidget *child :
            {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_bar), static_cast<QWidget *>(m_count)})
            child->setAccessibleName(QString());
    }

    void setRow(const CodeCard::Row &row, qint64 reference)
    {
        m_name->setFullText(isolatedText(row.name));
        m_name->setToolTip(plainToolTip(isolatedText(row.name)));
        m_bar->setShare(row.lines, reference);
        m_count->setText(row.count);
        // The name as the scan gives it, not the isolated form the label gets, because
        // shownLanguages() reads it back from here.
        setAccessibleName(row.name);
        setAccessibleDescription(row.accessibleValue);
    }

private:
    ElidedLabel *m_name;
    CodeCardBar *m_bar;
    QLabel *m_count;
};

} // namespace

// The counts pass through double, which holds whole numbers exactly up to 2^53, so the digits
// shown are those of the scan.
QString CodeCard::headline(const ProjectInsights &insights, const char *locale)
{
    QString text = formattedNumber(double(insights.totalLines()), locale) + QStringLiteral(" lines in ")
        + formattedNumber(double(insights.totalFiles()), locale) + QStringLiteral(" files");
    if (insights.isPartial)
        text += QStringLiteral(" (partial — very large project)");
    return text;
}

// Keeps the scan's order and does not sort. mid() stops at the end of the list, so a scan with
// three languages gives three rows and an empty one gives none.
QList<CodeCard::Row> CodeCard::rows(const ProjectInsights &insights, const char *locale)
{
    QList<Row> rows;
    for (const ProjectInsights::Language &language : insights.languages.mid(0, maximumRows)) {
        rows.append({language.name, language.lines, compactNumber(language.lines, locale),
            formattedNumber(double(language.lines), locale) + QStringLiteral(" lines in ")
                + QString::number(language.files) + QStringLiteral(" files")});
    }
    return rows;
}

// Gives 1 both for a scan without languages and for a first language with no lines, so that the
// result can be divided by.
qint64 CodeCard::referenceLines(const ProjectInsights &insights)
{
    return insights.languages.isEmpty() ? 1 : std::max<qint64>(1, insights.languages.first().lines);
}

// With an area of 200 and a reference of 1000, 250 lines give 0.25 * 200 = 50, while 5 lines give
// 1, which is raised to 3 so that a small language stays visible. Negative counts and widths are
// taken as 0, and a reference of 0 or less gives the minimum.
qreal CodeCard::barWidth(qreal areaWidth, qint64 lines, qint64 reference)
{
    const qreal share = reference > 0 ? qreal(std::max<qint64>(0, lines)) / qreal(reference) : 0;
    return std::max(minimumBarWidth, std::max<qreal>(0, areaWidth) * share);
}

CodeCard::CodeCard(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_spinner(new Spinner(this))
    , m_headline(new QLabel(this))
    , m_noSources(new QLabel(QStringLiteral("No source files found."), this))
    , m_browse(new QPushButton(QStringLiteral("Browse Code"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_spinner->setDiameter(16);
    layout->addWidget(m_spinner, 0, Qt::AlignLeft);
    applyFont(m_headline, FontRole::headline);
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setWordWrap(true);
    layout->addWidget(m_headline);
    for (int index = 0; index < maximumRows; ++index) {
        auto *row = new CodeCardLanguageRow(this);
        layout->addWidget(row);
        // The list holds plain QWidget pointers because the row class is local to this file.
        // redraw() casts them back without a check, so nothing but a CodeCardLanguageRow may be
        // added here.
        m_rows << row;
    }
    m_noSources->setTextFormat(Qt::PlainText);
    makeSecondary(m_noSources);
    layout->addWidget(m_noSources);
    applyFont(m_browse, FontRole::callout);
    layout->addWidget(m_browse, 0, Qt::AlignLeft);

    connect(m_browse, &QPushButton::clicked, this, [this] { m_state.showTab(WorkspaceTab::code); });
    connect(&m_state.insights(), &InsightsStore::byPathChanged, this, &CodeCard::redraw);
    connect(&m_state, &AppState::tabLayoutChanged, this, &CodeCard::redraw);
    // Sets the first visibility of the children; without it the spinner, the headline, the empty
    // rows and the "no sources" text would all appear together.
    redraw();
}

void CodeCard::setProject(const Project &project)
{
    // An equal project skips the redraw; a new scan of it reaches the card through the store's
    // signal instead.
    if (project == m_project)
        return;
    m_project = project;
    redraw();
}

void CodeCard::redraw()
{
    // Three states follow from this: no scan shows the spinner alone, a scan without languages
    // shows the "no sources" text, and a scan with languages shows the headline and rows. The
    // button needs a scan and a visible Code tab.
    const std::optional<ProjectInsights> insights = m_state.insights().insights(m_project);
    const bool hasLanguages = insights && !insights->languages.isEmpty();
    m_spinner->setVisible(!insights);
    m_headline->setVisible(hasLanguages);
    m_noSources->setVisible(insights && !hasLanguages);
    m_browse->setVisible(insights && m_state.tabLayout().shows(WorkspaceTab::code));

    const QList<Row> shown = hasLanguages ? rows(*insights, nullptr) : QList<Row>();
    if (hasLanguages)
        m_headline->setText(headline(*insights, nullptr));
    const qint64 reference = insights ? referenceLines(*insights) : 1;
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        auto *row = static_cast<CodeCardLanguageRow *>(m_rows[index]);
        // Rows past the end are hidden but keep their old content, which is why shownLanguages()
        // has to skip hidden rows.
        if (index < shown.size())
            row->setRow(shown[index], reference);
        row->setVisible(index < shown.size());
    }
}

bool CodeCard::isWaiting() const
{
    // isHidden() tells whether this widget itself was hidden. isVisible() would also be false
    // whenever the page around the card is off screen, so the getters here avoid it.
    return !m_spinner->isHidden();
}

QString CodeCard::shownHeadline() const
{
    return m_headline->isHidden() ? QString() : m_headline->text();
}

QStringList CodeCard::shownLanguages() const
{
    QStringList names;
    for (const QWidget *row : m_rows) {
        if (!row->isHidden())
            names << row->accessibleName();
    }
    return names;
}

bool CodeCard::showsNoSourceFiles() const
{
    return !m_noSources->isHidden();
}

bool CodeCard::showsBrowseCode() const
{
    return !m_browse->isHidden();
}

} // namespace quorvel
