#pragma once

#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace quorvel {

class CommitListModel;
struct GitGraphRow;

// Paints the rows of a CommitListModel, all of one height: the graph cell at the full row
// height (so the lines of neighbouring rows meet), as wide as the lanes the row itself uses
// at the list's lane width, then for a commit its ref badges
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
    // words (none or empty: the user's).
    std::function<QDateTime()> clock;
    std::optional<QTimeZone> zone;
    QByteArray locale;

    // The height of every row for the list's font.
    static int rowHeight(const QFont &font);
    // The graph cell of a row: the whole row height, `lanes` × `laneWidth` wide.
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
        int baseHeight = 0;
        int monoHeight = 0;
        int height = 0;
    };
    const Fonts &fonts(const QFont &base) const;
    // Draws a row's graph cell from a picture kept per row: a cell strokes every lane that
    // crosses it, dozens in a busy history, and scrolling shows the same rows again.
    void paintGraph(QPainter &painter, const QRectF &cell, const CommitListModel &model, int row,
        const GitGraphRow &graph, int dot, const QPalette &palette) const;

    struct GraphKey {
        quint64 serial = 0;
        int row = 0;
        int width = 0;
        int height = 0;
        qreal pixelRatio = 1;
        bool dark = false;
        friend bool operator==(const GraphKey &, const GraphKey &) = default;
        friend size_t qHash(const GraphKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.serial, key.row, key.width, key.height, key.pixelRatio, key.dark);
        }
    };
    mutable QCache<GraphKey, QImage> m_graphs {8 * 1024 * 1024};

    // A commit row's texts, cut to their room and laid out: painting them again is cheap.
    struct TextKey {
        quint64 serial = 0;
        int row = 0;
        int width = 0;
        int subjectLeft = 0;
        friend bool operator==(const TextKey &, const TextKey &) = default;
        friend size_t qHash(const TextKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.serial, key.row, key.width, key.subjectLeft);
        }
    };
    struct RowTexts {
        QString age;
        QStaticText subject;
        QStaticText hash;
        QStaticText author;
        QStaticText ageText;
        qreal authorLeft = 0;
        qreal ageLeft = 0;
    };
    mutable QCache<TextKey, RowTexts> m_texts {400};

    // The moment and zone ages are worked out in, looked up again when a paint comes more
    // than a moment after the last look (a screenful of rows shares one).
    void refreshClock() const;
    mutable QDateTime m_now;
    mutable QTimeZone m_zone;
    mutable QElapsedTimer m_clockAge;

    mutable Fonts m_fonts;
    mutable bool m_hasFonts = false;
};

} // namespace quorvel
