#pragma once

#include <QWidget>

namespace quorvel {

// A page that shows its title over nothing: the place of a page whose content this
// version of the application does not have yet. GUI thread.
class EmptyPage : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPage(const QString &title, QWidget *parent = nullptr);
};

} // namespace quorvel
