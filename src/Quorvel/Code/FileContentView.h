#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QShortcut;
class QSplitter;
class QStackedWidget;
class QUrl;

namespace quorvel {

class AppState;
class CodeTextView;
class CoalescedUpdate;
class DebounceTimer;
class FileContentController;
class FindBar;
class FilePaneChangedBar;
class FilePaneElidedLabel;
class ImagePreview;
class MarkdownPreview;
class QuickLookPreview;
class SVGPreview;
class SegmentedPicker;
class Spinner;
class UnavailablePage;
class WrapLinesToggle;

// The Code tab's file pane: the chosen file as editable text, a preview or a notice,
// with its header and the bar that appears when the file changes on disk under a draft.
// What it shows follows its FileContentController; GUI thread.
class FileContentView : public QWidget {
    Q_OBJECT
public:
    using OpenFile = std::function<void(const QString &path)>;

    // `root` is the folder the tree shows; `openFile` selects another file in the tree
    // (links in a Markdown preview).
    FileContentView(AppState &state, const QString &root, OpenFile openFile, QWidget *parent = nullptr);
    // The same with the timer of the file's version check (tests run it out by hand).
    FileContentView(AppState &state, const QString &root, OpenFile openFile, std::unique_ptr<DebounceTimer> checkTimer,
        QWidget *parent = nullptr);
    ~FileContentView() override;

    // Shows another file (or none): the old file's state is dropped and a load begins.
    void setFile(const std::optional<QString> &path);
    const std::optional<QString> &file() const;

    // Where Save (Ctrl+S) works: the pane itself unless the Code tab names itself, so the
    // key also works while its tree has the focus.
    void setSaveScope(QWidget *scope);

    FileContentController &controller() const { return *m_controller; }

    // Parts, for tests.
    QWidget *header() const { return m_header; }
    QWidget *changedOnDiskBar() const;
    QStackedWidget *contentArea() const { return m_pages; }
    CodeTextView *editor() const { return m_editor; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *revertButton() const { return m_revert; }
    FindBar *findBar() const { return m_find; }

    // At least the Code tab's narrowest pane, and wide enough for the header's buttons
    // beside a few letters of the path.
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyIcons();
    // The width of the header's buttons side by side, with no room for the language and
    // line count.
    int headerButtonsWidth() const;
    // The path gives way first, then the buttons move to a row of their own, where the
    // language and line count give way; the buttons never do.
    void fitHeader();
    // The header, the bar and which content shows, once per event-loop turn.
    void refresh();
    void showContent();
    void showTextPage(bool previewable);
    void showUnavailable(const QString &symbol, const QString &title, const QString &description);
    // The editor takes the controller's text (after a load or a dropped draft).
    void showText();
    void showPauseState();
    void showLineLabel();
    void showPreviewText();
    bool isPreviewable() const;
    void openWebLink(const QUrl &url);
    void askToOverwrite();
    void showSaveProblem();
    void saveFromKey();

    AppState &m_state;
    QString m_root;
    OpenFile m_openFile;
    FileContentController *m_controller;
    CoalescedUpdate *m_update;

    QWidget *m_header;
    QWidget *m_headerDivider;
    QHBoxLayout *m_headerTop = nullptr;
    QHBoxLayout *m_headerBottom = nullptr;
    FilePaneElidedLabel *m_path;
    QWidget *m_headerControls;
    QLabel *m_edited;
    FilePaneElidedLabel *m_lines;
    SegmentedPicker *m_modePicker;
    WrapLinesToggle *m_wrap;
    QPushButton *m_revert;
    QPushButton *m_save;
    QLabel *m_readOnly;
    QAbstractButton *m_open;
    QAbstractButton *m_reveal;
    FilePaneChangedBar *m_bar;
    QWidget *m_barDivider;
    QPointer<QShortcut> m_saveKey;

    QStackedWidget *m_pages;
    UnavailablePage *m_chooseFile;
    Spinner *m_spinner;
    QWidget *m_textPage;
    QSplitter *m_split;
    CodeTextView *m_editor;
    FindBar *m_find;
    MarkdownPreview *m_markdown = nullptr;
    SVGPreview *m_svg = nullptr;
    // The preview last shown beside the editor: the first time each one is, the two share
    // the width evenly; after that the user's split stays.
    QWidget *m_splitEvenedFor = nullptr;
    // The find bar searches the Markdown preview, not the editor.
    bool m_findsPreview = false;
    UnavailablePage *m_unavailable = nullptr;
    QString m_unavailableKey;
    ImagePreview *m_image = nullptr;
    QuickLookPreview *m_quickLook = nullptr;

    QPointer<QMessageBox> m_overwriteBox;
    QPointer<QMessageBox> m_problemBox;
};

} // namespace quorvel
