#pragma once

#include "Quorvel/App/AppStateTypes.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;

// The sheet that offers to move a project (the source) into another (the target) as a
// folder, saying in a few sentences what the move does. It shows the offer as it was made
// and keeps no state of its own. "Move Into This Project" (Return) calls
// AppState::confirmMoveIn() and then closes; "Cancel" (Escape, or closing the window)
// clears AppState::pendingMoveIn and then closes. Whichever way it closes, an offer it
// showed no longer stays pending. Window-modal, opened with open(); GUI thread.
class MoveInSheet final : public QDialog {
    Q_OBJECT
public:
    MoveInSheet(AppState &state, const PendingMoveIn &pending, QWidget *parent = nullptr);

    const PendingMoveIn &pending() const { return m_pending; }
    // Shows another offer in place of this one.
    void setPending(const PendingMoveIn &pending);
    // Closes the sheet without acting: the offer was settled elsewhere.
    void dismiss();

    // The name a project goes by: its name, else the last component of its folder.
    static QString name(const Project &project);
    static QString title(const PendingMoveIn &pending);
    static QString explanation(const PendingMoveIn &pending);
    // What becomes of the source's open tasks; nothing when it has none.
    static std::optional<QString> tasksSentence(const PendingMoveIn &pending);
    // The sentences of the bullet list, in order.
    static QStringList bulletSentences(const PendingMoveIn &pending);
    // A row of a bullet marker and the sentence, which wraps onto as many lines as it needs.
    static QWidget *bullet(const QString &sentence, QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *moveButton() const { return m_move; }

    void accept() override;
    void reject() override;

private:
    void showPending();
    // Closes; an offer of this sheet's source still pending is cleared.
    void finish(int result);

    AppState &m_state;
    PendingMoveIn m_pending;
    QLabel *m_title;
    QLabel *m_explanation;
    QWidget *m_bullets;
    QPushButton *m_cancel;
    QPushButton *m_move;
    bool m_closing = false;
};

} // namespace quorvel
