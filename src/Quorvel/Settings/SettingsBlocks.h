#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QFormLayout;
class QLabel;
class QVBoxLayout;

namespace quorvel {

class AppState;

// The small info button of a section header: an "info.circle" symbol that opens a popup
// 300 wide with the text, which can be selected and copied. A second press, or a click
// elsewhere, closes it.
class InfoButton : public QToolButton {
    Q_OBJECT
public:
    explicit InfoButton(const QString &text, QWidget *parent = nullptr);

    bool isShown() const { return m_popup && m_popup->isVisible(); }
    QWidget *popup() const { return m_popup; }

private:
    void toggle();

    QString m_text;
    QPointer<QFrame> m_popup;
};

// A section header: the title, then the info button when there is an info text.
class SettingsHeader : public QWidget {
    Q_OBJECT
public:
    explicit SettingsHeader(const QString &title, const QString &info = {}, QWidget *parent = nullptr);

    InfoButton *infoButton() const { return m_info; }

private:
    InfoButton *m_info = nullptr;
};

// A section footer: the text in the caption size and the secondary colour.
class SettingsFooter : public QLabel {
    Q_OBJECT
public:
    explicit SettingsFooter(const QString &text, QWidget *parent = nullptr);
};

// A section of a settings page: its header, a framed group of rows, and a footer.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(QWidget *header, QWidget *parent = nullptr);

    QFormLayout *rows() const { return m_rows; }
    // Adds a row that holds one widget at its full width.
    void addWide(QWidget *widget);
    void setFooter(const QString &text);

private:
    QFrame *m_group;
    QFormLayout *m_rows;
    QVBoxLayout *m_layout;
};

// Opens the Settings window on its Pages tab (from a page's button or menu).
void openPagesSettings(AppState &state);

// A button that opens Settings on its Pages tab, for pages outside the Settings window.
class CustomizePagesButton : public QPushButton {
    Q_OBJECT
public:
    CustomizePagesButton(const QString &title, AppState &state, QWidget *parent = nullptr);
};

} // namespace quorvel
