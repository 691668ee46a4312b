#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace quorvel {

// A page with a symbol, a title and one sentence, for what a selection cannot show, and
// at most one button under them.
class UnavailablePage : public QWidget {
    Q_OBJECT
public:
    UnavailablePage(const QString &symbol, const QString &title, const QString &description,
                    QWidget *parent = nullptr);

    // Adds the page's button, centred under the sentence: a new one with that title, or
    // the one given (the page takes it over).
    QPushButton *addButton(const QString &text);
    QPushButton *addButton(QPushButton *button);

private:
    QVBoxLayout *m_layout;
};

} // namespace quorvel
