#include "Quorvel/Chats/ClaudeProjectsPicker.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

ClaudeProjectsPicker::ClaudeProjectsPicker(AppState &, std::function<void(int)> onAdded,
                                           std::function<void(int)> onLoaded, bool hidesWhenEmpty, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(onAdded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *empty = plainLabel(QStringLiteral("No other folders found in your Claude Code history."), this);
    makeSecondary(empty);
    empty->setVisible(false);
    layout->addWidget(empty);
    // Loading ends after the page is shown, as a real load would.
    QTimer::singleShot(0, this, [empty, hidesWhenEmpty, onLoaded = std::move(onLoaded)] {
        empty->setVisible(!hidesWhenEmpty);
        if (onLoaded)
            onLoaded(0);
    });
}

ClaudeProjectsSheet::ClaudeProjectsSheet(AppState &state, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Projects from Claude Code"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    QLabel *heading = plainLabel(QStringLiteral("Found in your Claude Code history"), this);
    applyFont(heading, FontRole::headline);
    layout->addWidget(heading);
    layout->addWidget(new ClaudeProjectsPicker(state, {}, {}, false, this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(this, &QDialog::finished, &state, [&state] { state.setShowsClaudeProjects(false); });
}

} // namespace quorvel
