#pragma once

#include "QuorvelShared/Projects/Project.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class AppState;
class CoalescedUpdate;
class StatusBadge;

// A page with a symbol, a title and one sentence, for what a selection cannot show.
class UnavailablePage : public QWidget {
    Q_OBJECT
public:
    UnavailablePage(const QString &symbol, const QString &title, const QString &description,
                    QWidget *parent = nullptr);
};

// The first page while the library is empty: the mark, a welcome and the button that
// adds the first project folder.
class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(AppState &state, QWidget *parent = nullptr);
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

// A project's page: its name and status, where its folder is, and a note when the folder
// cannot be used.
class ProjectPage : public QWidget {
    Q_OBJECT
public:
    ProjectPage(AppState &state, const Project &project, QWidget *parent = nullptr);

private:
    void refresh();

    AppState &m_state;
    QUuid m_projectID;
    QLabel *m_name;
    StatusBadge *m_badge;
    QLabel *m_path;
    QLabel *m_problem;
    QLabel *m_next;
};

} // namespace quorvel
