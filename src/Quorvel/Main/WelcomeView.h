#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace quorvel {

class AppState;

// How the count of folders offered from Claude Code's history shapes the welcome page
// (none yet while the list loads): its section shows unless the count is 0, and exactly
// one add action looks prominent, the page's own while nothing is offered.
struct WelcomeState {
    bool showsClaudeSection = true;
    QString addLabel;
    bool addIsProminent = true;

    static WelcomeState make(const std::optional<int> &claudeFolders);
    friend bool operator==(const WelcomeState &, const WelcomeState &) = default;
};

// One numbered step of the welcome page.
struct WelcomeStep {
    int number = 0;
    QString systemImage;
    QString title;
    QString detail;
};
const QList<WelcomeStep> &welcomeSteps();

// The page of an empty library: the mark and a welcome, the folders found in Claude Code's
// history to add at once, three steps, the button that adds a project folder and a link
// to Ideas. Adding a project selects it, which replaces this page. GUI thread.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(AppState &state, QWidget *parent = nullptr);

    const std::optional<int> &claudeFolders() const { return m_claudeFolders; }
    // The picker's count once it has loaded.
    void setClaudeFolders(int count);

    QWidget *claudeSection() const { return m_claudeSection; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *ideasLink() const { return m_ideas; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void showState();

    AppState &m_state;
    std::optional<int> m_claudeFolders;
    QWidget *m_claudeSection;
    QPushButton *m_add;
    QPushButton *m_ideas;
};

} // namespace quorvel
