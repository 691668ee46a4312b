#pragma once

#include "QuorvelShared/GitHub/GitHubActivity.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace quorvel {

// The three lines the GitHub card shows for one linked repository: how its latest Actions
// run ended, and how many pull requests and issues are open (GitHub hands over one page
// of 30, so 30 reads "30+"). The lines are worked out by the pure functions below; the
// widget only draws them and follows the palette. GUI thread.
class GitHubSummary : public QWidget {
    Q_OBJECT
public:
    // How a line is coloured; the shade comes from the palette when it is drawn.
    enum class Tone { plain, secondary, green, red };
    // One line: its text and the symbol before it, both in the tone.
    struct Line {
        QString text;
        QString symbol;
        Tone tone = Tone::plain;
        friend bool operator==(const Line &, const Line &) = default;
    };

    explicit GitHubSummary(const GitHubActivity &activity, QWidget *parent = nullptr);

    const GitHubActivity &activity() const { return m_activity; }
    void setActivity(const GitHubActivity &activity);

    // The latest run's line: "CI: " and the outcome's word, "No CI runs", or
    // "CI: needs permission".
    static Line runLine(const GitHubActivity::Part<std::optional<GitHubActivity::WorkflowRun>> &latestRun);
    // A count line: "<n> <label>" ("30+ <label>" from 30 on; one item still reads "1 open
    // issues"), or "<Label In Capitals>: needs permission".
    static Line count(const GitHubActivity::Part<QList<GitHubActivity::Item>> &part, const QString &label,
        const QString &systemImage);
    // The run, the pull requests and the issues, in that order.
    static QList<Line> lines(const GitHubActivity &activity);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QLabel *symbol;
        QLabel *text;
        Line line;
    };
    void rebuild();
    void restyle();

    GitHubActivity m_activity;
    QList<Row> m_rows;
};

} // namespace quorvel
