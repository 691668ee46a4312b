#pragma once

#include "Quorvel/Today/TodayPulse.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

class AdaptiveGrid;
class AppState;
class ClaudeUsageCard;
class CoalescedUpdate;
class SmartScheduleCard;
class TodayCard;
class UnavailablePage;
class WeekRecapCard;

// The Today page: one scrolling column with the date and what the order means, the Claude
// plan's limits, the Smart Schedule (when the library holds a project), the week recap
// (when the layout shows it), a link to the inbox's new ideas, and a card per ranked Today
// project in an adaptive grid, or an empty state in its place.
//
// It keeps nothing of its own: every pass ranks Today again from cached facts, once per
// event-loop turn after any change of what it reads. Cards are kept by project identifier
// and updated in place, and made only as the grid comes near the viewport (up to one
// screen below it), so a long Today builds a screenful of cards; the rows not yet made are
// held by a space of about their height. While shown the page keeps the plan limits fresh
// and loads the Today pulses again whenever the Today folders or the refresh generation
// change; the date is taken again at each pass and once a minute. GUI thread.
class TodayView : public QWidget {
    Q_OBJECT
public:
    // Starts one load of the Today pulses (`AppState::loadToday` in the product).
    using Loader = std::function<QFuture<void>()>;

    explicit TodayView(AppState &state, QWidget *parent = nullptr);
    ~TodayView() override;

    void setLoader(Loader loader);

    // The header's two lines: the date, and the sentence about the order (hidden without
    // cards).
    QLabel *dateLabel() const { return m_date; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    ClaudeUsageCard *usageCard() const { return m_usage; }
    // Present only while the page shows them.
    SmartScheduleCard *scheduleCard() const { return m_schedule; }
    WeekRecapCard *recapCard() const { return m_recap; }
    // "n new project ideas waiting in Ideas"; hidden while the inbox is empty.
    QPushButton *ideasLink() const { return m_ideasLink; }
    // What stands in place of the cards while the ranked list is empty; null otherwise.
    UnavailablePage *emptyState() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The ranked entries the last pass found, and the cards made for the first of them, in
    // grid order.
    const QList<TodayEntry> &ranked() const { return m_ranked; }
    QList<TodayCard *> cards() const;

    // Brings the page up to date now, the cards it would make included (tests, benchmarks).
    void flush();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct LoadIdentity {
        QStringList folders;
        qint64 refreshGeneration = 0;
        friend bool operator==(const LoadIdentity &, const LoadIdentity &) = default;
    };

    void rebuild();
    void styleIdeasLink();
    void showHeader();
    void showCardsAbove();
    void showEmptyState();
    // Gives the first `m_made` ranked entries their cards in ranked order; the rest go.
    void placeCards();
    // Makes more cards while the made ones end above one screen below the viewport, and
    // sizes the space held for the rest.
    void fillViewport();
    int gridContentWidth() const;
    // The height of a grid row with its spacing, as the made cards show it.
    double rowPitch() const;
    void loadIfChanged();

    AppState &m_state;
    Loader m_loader;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QLabel *m_date;
    QLabel *m_subtitle;
    ClaudeUsageCard *m_usage;
    SmartScheduleCard *m_schedule = nullptr;
    WeekRecapCard *m_recap = nullptr;
    QPushButton *m_ideasLink;
    QWidget *m_gridHost;
    AdaptiveGrid *m_grid;
    QWidget *m_unmade;
    UnavailablePage *m_empty = nullptr;
    QString m_emptyKey;

    QList<TodayEntry> m_ranked;
    QHash<QUuid, TodayCard *> m_cards;
    // How many of the ranked entries have cards (the first ones).
    qsizetype m_made = 0;

    CoalescedUpdate *m_update;
    CoalescedUpdate *m_fill;
    QTimer m_minute;
    bool m_onScreen = false;
    std::unique_ptr<QObject> m_usageLoop;
    std::optional<LoadIdentity> m_loadedIdentity;
};

} // namespace quorvel
