#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTimeZone>

#include <functional>

namespace quorvel {

// Paints the rows of a CommitListModel, all of one height: the graph column at the full
// row height (so the lines of neighbouring rows meet), then for a commit its ref badges
// (at most three and "+k"), the subject, and under them the short hash, the author and
// the age; for the working copy "Uncommitted changes" and the count of its changes; the
// more row as a centred link. Ages are worked out when a row is painted. Everything from
// the repository is drawn as plain text on one line.
class CommitRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CommitRowDelegate(QObject *parent = nullptr);

    static constexpr int leftInset = 6;
    static constexpr int rightInset = 8;
    static constexpr int itemSpacing = 6;
    static constexpr int verticalPadding = 4;
    static constexpr int lineSpacing = 3;
    static constexpr int badgeSpacing = 4;
    static constexpr int maxBadges = 3;

    // Stand-ins for tests: the time ages count to (none: now), the zone and locale of the
    // words (empty: the application's).
    std::function<QDateTime()> clock;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QByteArray locale;

    // The height of every row for the list's font.
    static int rowHeight(const QFont &font);
    // The graph column of a row: the whole row height, `lanes` × `laneWidth` wide.
    static QRectF graphRect(const QRect &row, int lanes, qreal laneWidth);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    struct Fonts {
        QFont base;
        QFont italic;
        QFont caption;
        QFont mono;
        int line1 = 0;
        int captionHeight = 0;
        int height = 0;
    };
    const Fonts &fonts(const QFont &base) const;

    mutable Fonts m_fonts;
    mutable bool m_hasFonts = false;
};

} // namespace quorvel
