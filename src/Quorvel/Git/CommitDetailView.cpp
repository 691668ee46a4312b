/*
 * Shows one commit: a header with its subject, ref badges, hash, author, date and merge note,
 * above a pane of changed files. The constructor fills the header at once from the commit it is
 * given, then asks git for the details in the background; the answer goes to the pane and is
 * announced by `loaded`. After that only the folder can change, and with it the GitHub button,
 * whose presence and target both come from `webPage`. The badges are painted by a widget of their
 * own that wraps them to its width and works out the same lines for sizing, painting and tooltips.
 */
#include "Quorvel/Git/CommitDetailView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Git/RefBadges.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/Git/GitCommitDetail.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

constexpr qreal commitDetailBadgeSpacing = 4;
constexpr int commitDetailBadgeLineSpacing = 4;

// Every ref of the commit as badges, on as many lines as the width needs.
class CommitDetailBadges : public QWidget {
public:
    // The badges are painted rather than being child widgets, so the accessible name lists the
    // help text of each ref for screen readers.
    CommitDetailBadges(const QList<GitRef> &refs, QWidget *parent)
        : QWidget(parent)
        , m_refs(refs)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        QStringList names;
        for (const GitRef &ref : refs)
            names.append(RefBadge::help(ref));
        setAccessibleName(names.join(QStringLiteral(", ")));
    }

    bool hasHeightForWidth() const override { return true; }
    // The bottom of the last line is the height needed. Each line holds at least one ref, so there
    // are no lines only when there are no refs, and the height is then 0.
    int heightForWidth(int width) const override
    {
        const QList<RefBadges::Layout> lines = layout(width);
        return lines.isEmpty() ? 0 : int(std::ceil(lines.last().badges.first().rect.bottom()));
    }
    QSize sizeHint() const override
    {
        // Each badge adds its width and one gap, and the gap after the last is taken off again:
        // widths of 60 and 80 give 64 + 84 - 4 = 140 + 4 = 144. Without refs the sum would be -4,
        // hence the lower bound of 0. Past 400 the hint stops growing and the height allows for
        // wrapping instead.
        qreal width = 0;
        for (const GitRef &ref : m_refs)
            width += RefBadge::size(ref, font()).width() + commitDetailBadgeSpacing;
        const int oneLine = int(std::ceil(std::max<qreal>(0, width - commitDetailBadgeSpacing)));
        return {std::min(oneLine, 400), heightForWidth(std::min(oneLine, 400))};
    }
    QSize minimumSizeHint() const override
    {
        return {int(RefBadge::maxWidth), heightForWidth(int(RefBadge::maxWidth))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const RefBadges::Layout &line : layout(width()))
            RefBadges::paint(painter, line, palette(), font());
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            QString tip;
            // The lines are laid out again for the current width, so the tip matches what was last
            // painted at that size. Between badges no line gives a tip, and one still showing is
            // hidden.
            for (const RefBadges::Layout &line : layout(width())) {
                tip = RefBadges::toolTipAt(line, help->pos());
                if (!tip.isEmpty())
                    break;
            }
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(event);
    }

private:
    // Lines of badges, each as many as fit the width (at least one).
    QList<RefBadges::Layout> layout(int width) const
    {
        QList<RefBadges::Layout> lines;
        qreal top = 0;
        qsizetype first = 0;
        // Fills the lines greedily in ref order. With a width of 100 and badges 40, 50 and 30
        // wide, the second ends at 40 + 4 + 50 = 94 and fits; the third would end at 128, so it
        // starts the next line.
        while (first < m_refs.size()) {
            qreal used = 0;
            qreal lineHeight = 0;
            qsizetype end = first;
            while (end < m_refs.size()) {
                const QSizeF size = RefBadge::size(m_refs.at(end), font());
                const qreal needed = used + (end > first ? commitDetailBadgeSpacing : 0) + size.width();
                // The first badge of a line is taken even when it is wider than the line.
                // Otherwise `end` would stay at `first` and the outer loop would never finish.
                if (end > first && needed > width)
                    break;
                used = needed;
                lineHeight = std::max(lineHeight, size.height());
                ++end;
            }
            const QList<GitRef> lineRefs = m_refs.mid(first, end - first);
            lines.append(RefBadges::layout(
                lineRefs, int(lineRefs.size()), QRectF(0, top, width, lineHeight), font(), commitDetailBadgeSpacing));
            // The next line starts below the tallest badge of this one.
            top += lineHeight + commitDetailBadgeLineSpacing;
            first = end;
        }
        return lines;
    }

    QList<GitRef> m_refs;
};

QLabel *commitDetailCaption(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    applyFont(label, FontRole::caption);
    makeSecondary(label);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFont commitDetailMonospaced()
{
    return roleFont(FontRole::caption, QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

} // namespace

CommitDetailView::CommitDetailView(
    AppState &state, const Project &, const ProjectFolder &folder, const GitCommit &commit, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_folder(folder)
    , m_commit(commit)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    headerLayout->setSpacing(6);

    m_subject = plainLabel(commit.subject, header);
    applyFont(m_subject, FontRole::headline);
    m_subject->setWordWrap(true);
    m_subject->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    headerLayout->addWidget(m_subject);

    if (!commit.refs.isEmpty()) {
        m_badges = new CommitDetailBadges(commit.refs, header);
        headerLayout->addWidget(m_badges);
    }

    auto *caption = new QHBoxLayout;
    m_caption = caption;
    caption->setSpacing(8);
    m_hash = commitDetailCaption(commit.shortHash(), header);
    // Has to follow `commitDetailCaption`, which sets the ordinary caption font.
    m_hash->setFont(commitDetailMonospaced());
    m_hash->setAccessibleName(QStringLiteral("Commit ") + commit.shortHash());
    caption->addWidget(m_hash);
    m_author = commitDetailCaption(commit.author, header);
    caption->addWidget(m_author);
    m_date = commitDetailCaption(dateText(commit.date, userTimeZone()), header);
    caption->addWidget(m_date);
    if (commit.isMerge()) {
        m_merge = commitDetailCaption(mergeNote(commit), header);
        m_merge->setFont(commitDetailMonospaced());
        m_merge->setToolTip(
            QStringLiteral("Changes are shown against the first parent, the branch that was merged into."));
        caption->addWidget(m_merge);
    }
    // The stretch comes before the GitHub button, which is appended whenever it is created, so the
    // button sits at the trailing end and the labels stay together at the leading one.
    caption->addStretch(1);
    headerLayout->addLayout(caption);
    // Needs `m_caption` and `m_hash` to be set already: the button goes into that layout and takes
    // the hash label's parent as its own.
    showGitHubButton();
    m_layout->addWidget(header);

    m_layout->addWidget(new DividerLine(this));

    // The spinner until the commit's files arrive.
    m_pane = new ChangesPane(state, this);
    m_layout->addWidget(m_pane, 1);

    // The view lives for one commit: an answer can only be for it, and none comes once the
    // view is gone.
    const QString hash = commit.hash;
    async::onFinished(AsyncGit(state.git()).commitDetail(folder.path, hash), this,
        [this, hash](const GitHistoryResult<GitCommitDetail> &result) {
            if (hash == m_commit.hash)
                showOutcome(result);
        });
}

CommitDetailView::~CommitDetailView() = default;

QString CommitDetailView::body(const GitCommitDetail &detail)
{
    const QString &message = detail.message;
    // The subject is the first line with anything on it (a CR of a CRLF line counts as
    // nothing); the body is everything after the line feed that ends it.
    qsizetype start = 0;
    // Skips blank lines ahead of the subject. For "\nFix\n\nWhy" the first line is empty, the
    // second is "Fix", and what follows its line feed, "\nWhy", is trimmed and returned. A line of
    // spaces counts as a subject. If no line feed ends the subject, there is no body.
    while (start < message.size()) {
        qsizetype end = message.indexOf(u'\n', start);
        if (end < 0)
            return {};
        const QStringView line = QStringView(message).mid(start, end - start);
        if (!line.isEmpty() && line != u"\r")
            return trimmedWithLineBreaks(message.mid(end + 1));
        start = end + 1;
    }
    return {};
}

QString CommitDetailView::mergeNote(const GitCommit &commit)
{
    // Parents are cut to 7 characters and keep their order, giving for example "Merge of 1a2b3c4 +
    // 5d6e7f8".
    if (!commit.isMerge())
        return {};
    QStringList parents;
    for (const QString &parent : commit.parents)
        parents.append(parent.left(7));
    return QStringLiteral("Merge of ") + parents.join(QStringLiteral(" + "));
}

std::optional<QUrl> CommitDetailView::webPage(const ProjectFolder &folder, const GitCommit &commit)
{
    // There is a page only for a folder linked to a repository and a well-formed hash, since the
    // hash becomes part of the address.
    if (!folder.gitHubRepository || !GitCommit::isValidHash(commit.hash))
        return std::nullopt;
    QUrl url = folder.gitHubRepository->webURL();
    QString path = url.path();
    // Ensures exactly one added separator: "/owner/name" and "/owner/name/" both lead to
    // "/owner/name/commit/" and the hash.
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("commit/") + commit.hash);
    return url;
}

QString CommitDetailView::dateText(const QDateTime &date, const QTimeZone &zone, const char *locale)
{
    return formattedDate(date, "yMMMdjmm", zone, locale);
}

void CommitDetailView::setFolder(const ProjectFolder &folder)
{
    // Only the button follows the new folder; the files are not asked for again.
    m_folder = folder;
    showGitHubButton();
}

void CommitDetailView::showGitHubButton()
{
    // The button exists exactly while the commit has a page, and `m_gitHub` is null otherwise.
    // Calling this again without a change does nothing, and a move from one repository to another
    // keeps the same button.
    const bool linked = webPage(m_folder, m_commit).has_value();
    if (linked == (m_gitHub != nullptr))
        return;
    if (!linked) {
        m_caption->removeWidget(m_gitHub);
        delete m_gitHub;
        // The null pointer is what records that there is no button; a stale one would stop the
        // next link from creating it.
        m_gitHub = nullptr;
        return;
    }
    m_gitHub = new QPushButton(QStringLiteral("View on GitHub"), m_hash->parentWidget());
    m_gitHub->setFlat(true);
    m_gitHub->setCursor(Qt::PointingHandCursor);
    applyFont(m_gitHub, FontRole::caption);
    setTextColor(m_gitHub, palette().color(QPalette::Link));
    // The page is worked out at the click, from the folder's link of that moment.
    connect(m_gitHub, &QPushButton::clicked, this, &CommitDetailView::openOnGitHub);
    m_caption->addWidget(m_gitHub);
}

void CommitDetailView::openOnGitHub()
{
    const std::optional<QUrl> page = webPage(m_folder, m_commit);
    if (!page)
        return;
    m_state.openWebPage(*page);
}

void CommitDetailView::showOutcome(const GitHistoryResult<GitCommitDetail> &result)
{
    // A failure replaces the file list with the error. `loaded` is emitted in both cases, and only
    // after the pane has been given its content.
    if (result)
        m_pane->showFiles(result->diffs, QStringList(), result->isTruncated, body(*result));
    else
        m_pane->showFailure(result.error());
    emit loaded();
}

} // namespace quorvel
