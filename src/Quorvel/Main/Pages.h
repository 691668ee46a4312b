#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// A page with a symbol, a title and one sentence, for what a selection cannot show, and
// at most one button under them.
class UnavailablePage : public QWidget {
    Q_OBJECT
public:
    UnavailablePage(const QString &symbol, const QString &title, const QString &description,
                    QWidget *parent = nullptr);

    // Adds the page's button, centred under the sentence.
    QPushButton *addButton(const QString &text);

private:
    QVBoxLayout *m_layout;
};

// The projects of Today, ranked: each row names the project, its status and the first
// reason it needs the user; a click opens the project. Loads the Today facts when shown.
class TodayPage : public QWidget {
    Q_OBJECT
public:
    explicit TodayPage(AppState &state, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    AppState &m_state;
    QVBoxLayout *m_rows;
    QLabel *m_empty;
    CoalescedUpdate *m_update;
};

} // namespace quorvel
