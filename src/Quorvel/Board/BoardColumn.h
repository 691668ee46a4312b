#pragma once

#include "Quorvel/Board/BoardCard.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quorvel {

class AppState;
class BoardCardView;
class CoalescedUpdate;

// One section of the Board's Tasks page: a header with the section's title and the number of
// all its cards, and a scrolling stack of cards, which is also a drop target that moves a
// dragged task into this section of its own project.
//
// A column may hold thousands of cards, so it lays them all out by their heights (cached per
// card and width) and holds card widgets only for the cards within about one screen of the
// visible part, keyed by card id. Cards far from the viewport are placed by an estimate of
// their height, measured once they come near. A change keeps the widget of every id that remains (giving
// it the new face when that changed), makes widgets only for new ids near the viewport and
// deletes those of gone ids; scrolling and resizing make and delete them at the edges. The
// Done column shows its first 12 cards until the user asks for all. GUI thread.
class BoardColumn : public QWidget {
    Q_OBJECT
public:
    BoardColumn(AppState &state, QuorvelFile::Section section, QWidget *parent = nullptr);
    ~BoardColumn() override;

    QuorvelFile::Section section() const { return m_section; }
    const QList<BoardCard> &cards() const { return m_cards; }
    // The section's cards in Board order, all of them (the Done column holds some back).
    void setCards(QList<BoardCard> cards);

    // A drop of texts on the column (`before` none) or before a task of the column: true when
    // a move was handed to AppState::moveTask, false when the drop was refused.
    bool drop(const QStringList &droppedTexts, const std::optional<QString> &before);

    bool isTargeted() const { return m_targeted; }
    bool showsAll() const { return m_showsAll; }
    // How many of the cards show (the first ones).
    qsizetype shownCount() const { return shownCount(m_section, m_cards.size(), m_showsAll); }
    // The card widgets that exist now, keyed by card id.
    const QHash<QString, BoardCardView *> &cardViews() const { return m_views; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *countLabel() const { return m_count; }
    // "Show n more"; hidden while every card shows.
    QPushButton *showMoreButton() const { return m_showMore; }
    // "No tasks"; hidden while the column holds a card.
    QLabel *emptyLabel() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Lays the cards out and makes the widgets the viewport needs now (tests, first paint).
    void flush();

    // How many cards of a section show: every card, except in a Done column of more than
    // `doneShownAtFirst` that was not asked to show all. Pure.
    static constexpr int doneShownAtFirst = 12;
    static qsizetype shownCount(QuorvelFile::Section section, qsizetype cardCount, bool showsAll);
    // The section's colour, for its title capsule and its drop border.
    static NamedColor sectionColor(QuorvelFile::Section section);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct CachedHeight {
        int width = -1;
        int height = 0;
        // Measured, not estimated.
        bool exact = false;
    };

    void setTargeted(bool targeted);
    QColor fillColor() const;
    // Gives the cards' ground the column's colour.
    void fillContent();
    void showCount();
    void styleHeader();
    // Positions every shown card, the button and the empty note, and sizes the content.
    void layOut();
    // Makes the widgets of the cards near the viewport and deletes the others.
    void fillViewport();
    // A card's height at a width: measured when `exact`, else the measured one when known and
    // an estimate otherwise.
    int cardHeight(const QString &id, const BoardCard &card, int width, bool exact);

    AppState &m_state;
    QuorvelFile::Section m_section;
    QLabel *m_title;
    QLabel *m_count;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QPushButton *m_showMore;
    QLabel *m_empty;
    CoalescedUpdate *m_fill;

    QList<BoardCard> m_cards;
    // The cards' ids, and each id's place among the cards.
    QStringList m_ids;
    QHash<QString, qsizetype> m_index;
    // The top of each shown card in the content, and the content's height under them.
    std::vector<int> m_tops;
    int m_laidOutWidth = -1;
    QHash<QString, CachedHeight> m_heights;
    QHash<QString, BoardCardView *> m_views;
    bool m_targeted = false;
    bool m_showsAll = false;
    bool m_filling = false;
};

} // namespace quorvel
