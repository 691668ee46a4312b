#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

class QFontMetrics;

namespace quorvel {

class ChatTurn;
class ChatTurnModel;
class CoalescedUpdate;

// The turns of a chat, one under another, in a scroll area that holds widgets only for the
// turns in and near the visible part (about a screen above it and two below), however long
// the chat. The other turns take the room their text is estimated to need; a turn's widget,
// once built, is measured at the list's width and replaces the estimate, and the scroll
// position moves with what changed above it so that what shows stays in place. Widgets of
// turns that leave the neighbourhood are deleted.
//
// The list follows its model: rows the model keeps keep their widgets (so a reload that only
// adds turns at the end leaves the open work lists and the scroll position as they were);
// changed, removed and inserted rows are built again when they come near. The page makes
// the widget of a row through `Factory`, and gives it its state. GUI thread.
class ChatTurnList : public QScrollArea {
    Q_OBJECT
public:
    // Makes the widget of a row as a child of `parent`.
    using Factory = std::function<QWidget *(int row, QWidget *parent)>;

    ChatTurnList(ChatTurnModel *model, Factory factory, QWidget *parent = nullptr);
    ~ChatTurnList() override;

    static constexpr int sideMargin = 16;
    static constexpr int endMargin = 14;
    static constexpr int spacing = 20;

    // The widget of a row while it is built; null otherwise.
    QWidget *rowWidget(int row) const;
    // The rows whose widgets exist now, in order.
    QList<int> builtRows() const;
    // Where the row starts in the content, and how tall it is now (measured or estimated).
    int rowTop(int row) const;
    int rowHeight(int row) const;

    // The row's widget changed its size (a work list opened): it is measured again on the
    // next pass. Changes inside a row's own layout are noticed without this.
    void remeasureRow(int row);
    // Builds and measures the row, then scrolls so that its middle sits at the middle of the
    // visible part (as near as the ends of the content allow).
    void centreRow(int row);
    // How far from the visible part rows are built: about a screen above and two below,
    // or only what shows (a first screen, a jump), whose neighbourhood follows a turn later.
    enum class Reach { near, visible };
    // Lays the rows out and builds those within reach now (tests, first paint).
    void flush(Reach reach = Reach::near);

    // The height a turn is expected to take at a width, from its text, before it is built.
    static int estimatedHeight(const ChatTurn &turn, const QFontMetrics &metrics, int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Slot {
        QWidget *widget = nullptr;
        // The width `height` holds for; -1 when there is none.
        int width = -1;
        int height = 0;
        bool measured = false;
    };

    int rowWidth() const;
    // The height of the row at the width: its widget's when built, else the estimate.
    int slotHeight(int row, int width);
    void layOut();
    void fill(Reach reach = Reach::near);
    QWidget *build(int row);
    void placeRow(int row);
    void retire(Slot &slot);
    void rowsRemoved(int first, int last);
    void rowsInserted(int first, int last);
    void rowsChanged(int first, int last);
    void reset();

    ChatTurnModel *m_model;
    Factory m_factory;
    QWidget *m_content;
    CoalescedUpdate *m_fill;
    std::vector<Slot> m_slots;
    // The top of each row in the content, and the end of the last one.
    std::vector<int> m_tops;
    int m_laidOutWidth = -1;
    bool m_filling = false;
};

} // namespace quorvel
