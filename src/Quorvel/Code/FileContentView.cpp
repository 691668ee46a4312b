/*
 * Draws the pane for one file: a header with path and buttons, a bar for drafts whose file changed
 * on disk, and a stack of pages with the editor, previews and notices. FileContentController holds
 * the state and this view only reflects it: user actions call the controller or set a mode in
 * AppState, and their signals lead back here. refresh() sets what is visible and picks the page,
 * while the editor's text moves separately through showText(), so a refresh while the user types
 * leaves the editor's content alone. The previews get their text from showPreviewText(), after a
 * load or at a pause in typing.
 */
#include "Quorvel/Code/FileContentView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Code/FileContentController.h"
#include "Quorvel/Code/WrapLinesToggle.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/FindBar.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Previews/ImagePreview.h"
#include "Quorvel/Previews/MarkdownPreview.h"
#include "Quorvel/Previews/QuickLookPreview.h"
#include "Quorvel/Previews/SVGPreview.h"
#include "Quorvel/Shell/FileManager.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Launcher/LaunchError.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Code/CodeLanguage.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// The least width of the editor and of each preview in the splitter. As the splitter's children
// can't collapse, dragging the handle stops here too.
constexpr int filePaneMinimumSide = 200;
// The narrowest the pane gets beside the tree, buttons permitting.
constexpr int filePaneMinimumWidth = 300;

// Same margins and spacing as the header's rows, so the bar's content lines up with the path above
// it.
QHBoxLayout *filePaneRowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);
    return layout;
}

// A plain HLine frame is drawn in the palette's WindowText colour, so the separator colour goes
// into that role.
QFrame *filePaneDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, separatorColor(palette));
    line->setPalette(palette);
    return line;
}

QLabel *filePaneCaption(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    applyFont(label, FontRole::caption);
    makeSecondary(label);
    return label;
}

// The text isn't drawn, as the style is icon only; it names the button for screen readers. The
// icon isn't set here either: the symbol's name waits in a property, from which applyIcons() draws
// it, and draws it again when the palette changes.
QToolButton *filePaneIconButton(const QString &text, const QString &symbol, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolTip(toolTip);
    button->setProperty("symbol", symbol);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    return button;
}

QPushButton *filePaneButton(const QString &text, const QString &toolTip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setToolTip(toolTip);
    applyFont(button, FontRole::callout);
    return button;
}

// The fixed-width font at the size of a text role. The roles are sized in pixels, so the
// size is taken over as pixels: their point size reads as -1.
QFont filePaneFixedFont(FontRole role)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont sized = roleFont(role);
    // Exactly one of the two sizes is normally positive in a QFont. Should neither be, the fixed
    // font keeps the system's size.
    if (sized.pixelSize() > 0)
        font.setPixelSize(sized.pixelSize());
    else if (sized.pointSizeF() > 0)
        font.setPointSizeF(sized.pointSizeF());
    return font;
}

// `kind` is passed only for its type, so callers hand in an empty value such as ReadOnlyText {}.
// False while nothing is loaded.
bool isFilePaneContent(const std::optional<ProjectFileContent> &content, auto kind)
{
    return content && std::holds_alternative<decltype(kind)>(content->value);
}

} // namespace

// A text of the header on one line in the fixed font, shortened to fit (the path in the
// middle, the line count at its end); the whole text in its tooltip. It asks for its whole
// width and gives way to the buttons beside it, down to `minimumWidth`.
class FilePaneElidedLabel : public QLabel {
public:
    FilePaneElidedLabel(Qt::TextElideMode mode, int minimumWidth, QWidget *parent)
        : QLabel(parent), m_mode(mode), m_minimumWidth(minimumWidth)
    {
        // File names may hold characters that look like markup; as plain text they are shown as
        // they are.
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    // Returns early on the same text, since refresh() sets the path again each time. A new text
    // needs updateGeometry() because the size hint follows the full text, not the shortened one
    // that elide() hands to QLabel.
    void setFullText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        setToolTip(plainToolTip(text));
        setAccessibleName(text);
        elide();
        updateGeometry();
    }
    const QString &fullText() const { return m_text; }
    // Measures the full text with 2 pixels to spare: a text 100 pixels wide asks for 102. The
    // result is at least 2 even for an empty text, which fitHeader() relies on for the upper bound
    // of its clamp.
    int fullWidth() const { return fontMetrics().horizontalAdvance(m_text) + 2; }

    // Built on m_text rather than on what QLabel holds. If the hint followed the shortened text, a
    // label once squeezed would ask for less and not grow back when room returns.
    QSize sizeHint() const override { return {fullWidth(), QLabel::sizeHint().height()}; }
    // Lets the layout squeeze the label below its text: down to 40 pixels for the path, and to
    // nothing for the line count unless fitHeader() sets a minimum.
    QSize minimumSizeHint() const override { return {m_minimumWidth, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Shortens again for the new width. This sets the label's text inside a resize, which
        // settles because both width hints ignore the shown text.
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // Another font changes the measured widths, so the cut has to be made anew even at the
        // same width.
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_text, m_mode, width())); }

    Qt::TextElideMode m_mode;
    int m_minimumWidth;
    QString m_text;
};

// The strip under the header while a draft's file changed on disk or went away, tinted
// orange.
class FilePaneChangedBar : public QWidget {
public:
    explicit FilePaneChangedBar(QWidget *parent)
        : QWidget(parent)
        , m_symbol(new QLabel(this))
        , m_text(filePaneCaption(QString(), this))
        , m_discard(filePaneButton(QStringLiteral("Discard Changes"), QString(), this))
        , m_useDisk(filePaneButton(QStringLiteral("Use Disk Version"),
              QStringLiteral("Throw away your changes and show the new version"), this))
        , m_keepMine(filePaneButton(
              QStringLiteral("Keep Mine"), QStringLiteral("Keep editing; Save will replace the version on disk"), this))
    {
        setObjectName(QStringLiteral("changedOnDiskBar"));
        QHBoxLayout *layout = filePaneRowLayout(this);
        layout->addWidget(m_symbol);
        layout->addWidget(m_text);
        layout->addStretch();
        layout->addWidget(m_discard);
        layout->addWidget(m_useDisk);
        layout->addWidget(m_keepMine);
        applyTint();
    }

    // Chooses between the bar's two forms. With the file gone there is no disk version to use or
    // to build on, so only Discard Changes is offered; otherwise Use Disk Version and Keep Mine
    // are.
    void setGone(bool gone)
    {
        m_text->setText(gone
                ? QStringLiteral("This file was deleted or moved. Your changes aren’t saved.")
                : QStringLiteral("This file changed on disk, maybe by Claude. Your changes aren’t saved."));
        m_discard->setVisible(gone);
        m_useDisk->setVisible(!gone);
        m_keepMine->setVisible(!gone);
    }

    QLabel *text() const { return m_text; }
    QPushButton *discard() const { return m_discard; }
    QPushButton *useDisk() const { return m_useDisk; }
    QPushButton *keepMine() const { return m_keepMine; }

protected:
    // The symbol is a pixmap with its colour drawn in, so a palette change has to make a new one.
    // The background needs no such step, as paintEvent() asks for the orange each time.
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            applyTint();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor fill = namedColor(NamedColor::orange, palette());
        // A faint tint, 8 percent opaque, keeps the caption and the buttons readable on it.
        fill.setAlphaF(0.08f);
        painter.fillRect(rect(), fill);
    }

private:
    void applyTint()
    {
        m_symbol->setPixmap(
            symbolIcon(QStringLiteral("exclamationmark.triangle"), namedColor(NamedColor::orange, palette()))
                .pixmap(14, 14));
    }

    QLabel *m_symbol;
    QLabel *m_text;
    QPushButton *m_discard;
    QPushButton *m_useDisk;
    QPushButton *m_keepMine;
};

// Passes no timer, for which the controller makes a real one.
FileContentView::FileContentView(AppState &state, const QString &root, OpenFile openFile, QWidget *parent)
    : FileContentView(state, root, std::move(openFile), nullptr, parent)
{
}

// Several members serve as parents of others in this list (m_header, m_headerControls, m_pages,
// m_textPage, m_split). C++ initialises members in the order of their declaration, so each parent
// has to be declared ahead of its children in the class. The buttons start out as children of
// m_header and move to m_headerControls when its layout takes them in below.
FileContentView::FileContentView(
    AppState &state, const QString &root, OpenFile openFile, std::unique_ptr<DebounceTimer> checkTimer, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_root(root)
    , m_openFile(std::move(openFile))
    , m_controller(new FileContentController(state, root, std::move(checkTimer), this))
    , m_update(new CoalescedUpdate(this, [this] { refresh(); }))
    , m_header(new QWidget(this))
    , m_headerDivider(filePaneDivider(this))
    , m_path(new FilePaneElidedLabel(Qt::ElideMiddle, 40, m_header))
    , m_headerControls(new QWidget(m_header))
    , m_edited(filePaneCaption(QStringLiteral("Edited"), m_header))
    , m_lines(new FilePaneElidedLabel(Qt::ElideRight, 0, m_headerControls))
    , m_modePicker(new SegmentedPicker(QList<SegmentedPicker::Segment> {{title(PreviewMode::preview)},
                                           {title(PreviewMode::source)}, {title(PreviewMode::split)}},
          m_header))
    , m_wrap(new WrapLinesToggle(state, m_header))
    , m_revert(filePaneButton(
          QStringLiteral("Revert"), QStringLiteral("Throw away your changes and show the file as saved"), m_header))
    , m_save(filePaneButton(QStringLiteral("Save"),
          QStringLiteral("Save your changes (%1)").arg(KeyTable::text(KeyTable::Command::save)), m_header))
    , m_readOnly(filePaneCaption(QStringLiteral("Read-only: not UTF-8 text"), m_header))
    , m_open(filePaneIconButton(QStringLiteral("Open in Default App"), QStringLiteral("arrow.up.forward.app"),
          QStringLiteral("Open in the app this computer uses for this kind of file"), m_header))
    , m_reveal(filePaneIconButton(QStringLiteral("Show in File Manager"), QStringLiteral("folder"),
          QStringLiteral("Show in the file manager. This file isn’t opened from here, as opening it could run it."),
          m_header))
    , m_bar(new FilePaneChangedBar(this))
    , m_barDivider(filePaneDivider(this))
    , m_pages(new QStackedWidget(this))
    , m_chooseFile(new UnavailablePage(QStringLiteral("doc.text"), QStringLiteral("Choose a file"),
          QStringLiteral("Edit a file and press %1 to save. Press %2 to search in it. Pictures, Markdown, and PDFs "
                         "are previewed.")
              .arg(KeyTable::text(KeyTable::Command::save), KeyTable::text(KeyTable::Command::find)),
          m_pages))
    , m_spinner(new Spinner(m_pages))
    , m_textPage(new QWidget(m_pages))
    , m_split(new QSplitter(Qt::Horizontal, m_textPage))
    , m_editor(new CodeTextView(m_split))
    , m_find(new FindBar(m_textPage))
{
    setObjectName(QStringLiteral("fileContent"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header, on the window's colour like a bar.
    m_header->setObjectName(QStringLiteral("fileHeader"));
    m_header->setAutoFillBackground(true);
    m_header->setBackgroundRole(QPalette::Window);
    // Two rows: the path with "Edited", then the controls, which stand at the end of the
    // first row while they fit beside a few letters of the path.
    auto *rows = new QVBoxLayout(m_header);
    rows->setContentsMargins(10, 6, 10, 6);
    rows->setSpacing(6);
    // The two rows are kept as members because fitHeader() moves m_headerControls between them. It
    // starts in the top row; the bottom one then holds just a stretch, which later pushes the
    // controls to the right.
    m_headerTop = new QHBoxLayout;
    m_headerTop->setSpacing(8);
    m_headerBottom = new QHBoxLayout;
    m_headerBottom->setSpacing(8);
    rows->addLayout(m_headerTop);
    rows->addLayout(m_headerBottom);
    m_headerControls->setObjectName(QStringLiteral("fileHeaderControls"));
    auto *header = new QHBoxLayout(m_headerControls);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_path->setFont(filePaneFixedFont(FontRole::callout));
    m_headerTop->addWidget(m_path);
    m_headerTop->addWidget(m_edited);
    m_headerTop->addStretch(1);
    m_headerTop->addWidget(m_headerControls);
    m_headerBottom->addStretch(1);
    m_lines->setFont(filePaneFixedFont(FontRole::caption));
    makeSecondary(m_lines);
    header->addWidget(m_lines);
    m_modePicker->setAccessibleName(QStringLiteral("Show"));
    m_modePicker->setToolTip(QStringLiteral("Preview draws the file, Source shows its text to edit, Split shows both"));
    header->addWidget(m_modePicker);
    header->addWidget(m_wrap);
    header->addWidget(m_revert);
    header->addWidget(m_save);
    m_readOnly->setToolTip(QStringLiteral("Saving would change characters in this file, so it can’t be edited here."));
    header->addWidget(m_readOnly);
    header->addWidget(m_open);
    header->addWidget(m_reveal);
    // With a fixed width these keep their full size, so the path and the line count are what gives
    // way when the header gets narrow.
    for (QWidget *control : std::initializer_list<QWidget *> {
             m_edited, m_modePicker, m_wrap, m_revert, m_save, m_readOnly, m_open, m_reveal})
        control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
    // Watches the header's own resizes to choose between one row and two. Installed once both rows
    // exist, since fitHeader() uses them.
    m_header->installEventFilter(this);
    layout->addWidget(m_header);
    layout->addWidget(m_headerDivider);
    layout->addWidget(m_bar);
    layout->addWidget(m_barDivider);
    layout->addWidget(m_pages, 1);

    // The text page: the editor, a preview beside it for Markdown and SVG, the find bar below.
    auto *textLayout = new QVBoxLayout(m_textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    m_split->setChildrenCollapsible(false);
    m_editor->setMinimumWidth(filePaneMinimumSide);
    textLayout->addWidget(m_split, 1);
    textLayout->addWidget(m_find);
    // Find starts on the editor; showTextPage() moves it to the drawn Markdown and back.
    m_find->attach(m_editor->textEdit());
    m_find->installShortcuts(this);

    auto *spinnerPage = new QWidget(m_pages);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    // Adding the spinner to this layout makes spinnerPage its parent, and showContent() finds the
    // page again through that parent.
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_chooseFile);
    m_pages->addWidget(spinnerPage);
    m_pages->addWidget(m_textPage);

    setSaveScope(this);
    applyIcons();

    connect(m_revert, &QPushButton::clicked, m_controller, &FileContentController::revert);
    // The lambda fixes `overwrite` to false. Connected directly, the button's clicked(bool) would
    // pass its checked flag as that argument.
    connect(m_save, &QPushButton::clicked, this, [this] { m_controller->save(false); });
    connect(m_bar->useDisk(), &QPushButton::clicked, m_controller, &FileContentController::revert);
    connect(m_bar->keepMine(), &QPushButton::clicked, m_controller, &FileContentController::keepMine);
    connect(m_bar->discard(), &QPushButton::clicked, m_controller, &FileContentController::discardChanges);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (!file())
            return;
        // What the load saw may be stale: only a file that is still safe to open now opens;
        // otherwise it is shown in the file manager, as the header then offers.
        if (m_controller->checkOpensSafely())
            QDesktopServices::openUrl(QUrl::fromLocalFile(*file()));
        else
            showInFileManager(*file());
    });
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (file())
            showInFileManager(*file());
    });
    connect(m_modePicker, &SegmentedPicker::currentIndexChanged, this, [this](int index) {
        // Segments stand in the order preview, source, split, and any other index counts as
        // preview. Only the state is set here; its codePreviewModeChanged then brings the refresh
        // that shows the mode.
        m_state.setCodePreviewMode(index == 1 ? PreviewMode::source
                : index == 2                  ? PreviewMode::split
                                              : PreviewMode::preview);
    });

    // Changes of what is visible ask m_update for a refresh(). New text, pauses and questions go
    // straight to their own methods, because refresh() doesn't handle them.
    connect(m_controller, &FileContentController::changed, m_update, &CoalescedUpdate::request);
    connect(m_controller, &FileContentController::textReplaced, this, &FileContentView::showText);
    connect(m_controller, &FileContentController::pauseStateChanged, this, &FileContentView::showPauseState);
    connect(m_controller, &FileContentController::asksToOverwriteChanged, this, &FileContentView::askToOverwrite);
    connect(m_controller, &FileContentController::saveProblemChanged, this, &FileContentView::showSaveProblem);
    connect(&m_state, &AppState::codePreviewModeChanged, m_update, &CoalescedUpdate::request);
    connect(&m_state, &AppState::imagePreviewFitsChanged, m_update, &CoalescedUpdate::request);
    // Wrapping is part of the content given to the editor, so the whole content is set again
    // instead of refreshing the pane.
    connect(&m_state, &AppState::wrapsLongLinesChanged, this, &FileContentView::showText);

    refresh();
}

FileContentView::~FileContentView() = default;

void FileContentView::changeEvent(QEvent *event)
{
    // The icons are drawn in the palette's button text colour and have to be drawn again when it
    // changes.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
}

// Only listens: the header still gets the event, as the base class decides the result.
bool FileContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Resize)
        fitHeader();
    return QWidget::eventFilter(watched, event);
}

// Wide enough for the visible buttons plus the header's side margins, but at least 300. With
// buttons of 204 and margins of 10 each that is 224, so 300 holds; buttons of 330 give 350. The
// path and the line count aren't counted in, as they can shrink.
QSize FileContentView::minimumSizeHint() const
{
    const QMargins margins = m_header->layout()->contentsMargins();
    const int buttons = m_header->isHidden() ? 0 : margins.left() + headerButtonsWidth() + margins.right();
    return {std::max(filePaneMinimumWidth, buttons), QWidget::minimumSizeHint().height()};
}

// Adds up the widths of the shown controls and the gaps between them, leaving out the line count's
// own width. Three buttons of 60 with the line count shown make four items, so 180 + 3 × 8 = 204.
// isHidden() is asked rather than isVisible(), because it follows refresh()'s setVisible() calls
// even while the pane itself isn't on screen.
int FileContentView::headerButtonsWidth() const
{
    const QLayout *row = m_headerControls->layout();
    int width = 0;
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        const QWidget *item = row->itemAt(i)->widget();
        if (!item || item->isHidden() || item == m_lines)
            continue;
        width += item->sizeHint().width();
        ++shown;
    }
    // The line count keeps its gap even when it has no room left.
    if (!m_lines->isHidden())
        ++shown;
    return width + std::max(0, shown - 1) * row->spacing();
}

// Puts the controls in the top row if they fit there with the line count in full and the path at
// its 40 pixel minimum, else in the bottom row. Without "Edited", buttons of 204 and a line count
// of 90 need 40 + 8 + 204 + 90 = 342 pixels. It has to run after the visibility of the controls is
// set, since every width here depends on it.
void FileContentView::fitHeader()
{
    if (m_header->isHidden())
        return;
    const QMargins margins = m_header->layout()->contentsMargins();
    const int inner = m_header->width() - margins.left() - margins.right();
    const int spacing = m_headerTop->spacing();
    const int buttons = headerButtonsWidth();
    const int lines = m_lines->isHidden() ? 0 : m_lines->fullWidth();
    int head = m_path->minimumSizeHint().width();
    if (!m_edited->isHidden())
        head += spacing + m_edited->sizeHint().width();
    const bool oneRow = inner >= head + spacing + buttons + lines;
    QHBoxLayout *row = oneRow ? m_headerTop : m_headerBottom;
    // Moved only when they stand in the other row, as this runs on each resize of the header and
    // would otherwise take the controls out and put them back every time.
    if (m_headerControls->parentWidget() && row->indexOf(m_headerControls) < 0) {
        (oneRow ? m_headerBottom : m_headerTop)->removeWidget(m_headerControls);
        row->addWidget(m_headerControls);
    }
    if (m_lines->isHidden())
        return;
    // On one row the path has given way as far as it goes before the line count does; on
    // the row of their own the buttons leave the count what room there is.
    const int linesWidth = oneRow ? m_lines->fullWidth() : std::clamp(inner - buttons, 0, m_lines->fullWidth());
    // The minimum stops the layout from squeezing the count beyond what was worked out above. On
    // two rows with buttons of 204 and a count of 90, an inner width of 250 leaves 46 and one of
    // 300 leaves the full 90.
    if (m_lines->minimumWidth() != linesWidth)
        m_lines->setMinimumWidth(linesWidth);
}

void FileContentView::applyIcons()
{
    const QColor ink = palette().color(QPalette::ButtonText);
    for (QAbstractButton *button : {m_open, m_reveal})
        button->setIcon(symbolIcon(button->property("symbol").toString(), ink));
}

const std::optional<QString> &FileContentView::file() const
{
    return m_controller->file();
}

QWidget *FileContentView::changedOnDiskBar() const
{
    return m_bar;
}

// Refreshes at once, so the header and the page belong to the new file as soon as this returns,
// without waiting for m_update.
void FileContentView::setFile(const std::optional<QString> &path)
{
    m_controller->setFile(path);
    refresh();
}

// Sets the widget within which the save key works: it fires while that widget or something inside
// it has the focus. May be called again with another scope.
void FileContentView::setSaveScope(QWidget *scope)
{
    // The old key goes first. Two live shortcuts with the same keys in overlapping scopes would be
    // ambiguous, and Qt then doesn't emit activated() for either.
    delete m_saveKey;
    m_saveKey = new QShortcut(scope);
    m_saveKey->setKeys(KeyTable::shortcuts(KeyTable::Command::save, false));
    m_saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_saveKey, &QShortcut::activated, this, &FileContentView::saveFromKey);
    // The key goes with the pane: a scope that outlives it keeps no dead shortcut.
    connect(this, &QObject::destroyed, m_saveKey, &QObject::deleteLater);
}

void FileContentView::saveFromKey()
{
    // The scope may be wider than the pane, so the key can arrive while the pane is hidden, shows
    // no editable text or has no draft. The button's state covers all three cases.
    if (m_save->isVisible() && m_save->isEnabled())
        m_controller->save(false);
}

// Needs editable text as well as the right kind of name, so a Markdown file that is read-only
// shows its source without a picker.
bool FileContentView::isPreviewable() const
{
    if (!file() || !m_controller->isEditableText())
        return false;
    const ProjectFileKind kind = projectFileKind(QFileInfo(*file()).fileName());
    return kind == ProjectFileKind::markdown || kind == ProjectFileKind::svg;
}

// Brings the whole pane in line with the controller and the state, and can be called at any time.
// The order matters: visibility and texts come first, then fitHeader(), which measures what is
// shown, then updateGeometry(), as minimumSizeHint() depends on the visible buttons.
void FileContentView::refresh()
{
    const FileContentController &c = *m_controller;
    const bool hasFile = c.file().has_value();
    m_header->setVisible(hasFile);
    m_headerDivider->setVisible(hasFile);
    const bool bar = hasFile && c.showsChangedOnDiskBar();
    m_bar->setVisible(bar);
    m_barDivider->setVisible(bar);
    // Everything below reads the file's path, so with no file the method ends here, on the page
    // that asks to choose one.
    if (!hasFile) {
        m_pages->setCurrentWidget(m_chooseFile);
        return;
    }
    if (bar)
        m_bar->setGone(c.isGone());

    const bool hasDraft = c.draft().has_value();
    const bool editable = c.isEditableText();
    const bool readOnly = isFilePaneContent(c.content(), ProjectFileContent::ReadOnlyText {});
    m_path->setFullText(FileContentController::relativePath(m_root, *c.file()));
    m_edited->setVisible(hasDraft);
    m_lines->setVisible(editable);
    m_modePicker->setVisible(isPreviewable());
    // Takes the mode's number as the segment's index, so PreviewMode has to count preview, source,
    // split from 0, matching the picker's segments and the handler of its clicks.
    m_modePicker->setCurrentIndex(int(m_state.codePreviewMode()));
    m_wrap->setVisible(editable || readOnly);
    m_revert->setVisible(editable);
    m_save->setVisible(editable);
    m_revert->setEnabled(hasDraft);
    m_save->setEnabled(hasDraft);
    m_readOnly->setVisible(readOnly);
    // Exactly one of the two buttons shows: a file that isn't opened from here can still be found
    // in the file manager.
    m_open->setVisible(c.opensSafely());
    m_reveal->setVisible(!c.opensSafely());
    showLineLabel();
    fitHeader();
    updateGeometry();
    showContent();
}

void FileContentView::showContent()
{
    const FileContentController &c = *m_controller;
    const QString path = *c.file();
    // No content means that the load is still running.
    if (!c.content()) {
        m_pages->setCurrentWidget(m_spinner->parentWidget());
        return;
    }
    std::visit(
        [&](const auto &content) {
            using T = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<T, ProjectFileContent::Text>) {
                showTextPage(isPreviewable());
            } else if constexpr (std::is_same_v<T, ProjectFileContent::ReadOnlyText>) {
                showTextPage(false);
            } else if constexpr (std::is_same_v<T, ProjectFileContent::TooLarge>) {
                showUnavailable(QStringLiteral("doc.badge.ellipsis"), QStringLiteral("File too large"),
                    QStringLiteral("This file is %1. Files over 2 MB aren’t shown.")
                        .arg(formattedByteCount(content.bytes)));
            } else if constexpr (std::is_same_v<T, ProjectFileContent::SymbolicLink>) {
                showUnavailable(QStringLiteral("arrow.turn.up.right"), QStringLiteral("Link"),
                    QStringLiteral("Points to ") + content.destination);
            } else if constexpr (std::is_same_v<T, ProjectFileContent::Unreadable>) {
                showUnavailable(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Can’t read this file"),
                    content.message);
            } else if (projectFileKind(QFileInfo(path).fileName()) == ProjectFileKind::image) {
                if (!m_image) {
                    m_image = new ImagePreview(m_state, m_pages);
                    m_pages->addWidget(m_image);
                }
                // This runs on each refresh, so the preview is also told of a new version on disk
                // when the path stays the same.
                m_image->setFile(path, c.currentVersion());
                m_pages->setCurrentWidget(m_image);
            } else {
                if (!m_quickLook) {
                    m_quickLook = new QuickLookPreview(m_pages);
                    m_pages->addWidget(m_quickLook);
                }
                m_quickLook->setFile(path, c.currentVersion());
                m_pages->setCurrentWidget(m_quickLook);
            }
        },
        c.content()->value);
}

// Arranges editor and preview for the current mode. Without a preview the editor shows whatever
// the mode is, so a source file stays visible while the state says Preview.
void FileContentView::showTextPage(bool previewable)
{
    const bool svg = previewable && projectFileKind(QFileInfo(*file()).fileName()) == ProjectFileKind::svg;
    if (previewable && svg && !m_svg) {
        m_svg = new SVGPreview(m_state, m_split);
        m_svg->setMinimumWidth(filePaneMinimumSide);
        // The previews are made on first need, and showPreviewText() passes over one that doesn't
        // exist yet. Text announced before this point was therefore missed and is given now.
        showPreviewText();
    } else if (previewable && !svg && !m_markdown) {
        m_markdown = new MarkdownPreview(m_root, m_openFile, m_split);
        m_markdown->setOpenWeb([this](const QUrl &url) { openWebLink(url); });
        connect(m_markdown, &MarkdownPreview::findMatchesChanged, m_find, &FindBar::refresh);
        m_markdown->setMinimumWidth(filePaneMinimumSide);
        showPreviewText();
    }
    const PreviewMode mode = m_state.codePreviewMode();
    m_editor->setVisible(!previewable || mode != PreviewMode::preview);
    if (m_svg)
        m_svg->setVisible(previewable && svg && mode != PreviewMode::source);
    if (m_markdown)
        m_markdown->setVisible(previewable && !svg && mode != PreviewMode::source);
    // Find searches what shows: the drawn Markdown while it shows alone, else the text.
    const bool findsPreview = previewable && !svg && mode == PreviewMode::preview;
    // Attached again only when the target changes, not on every refresh. When it becomes the
    // preview, m_markdown exists, because a previewable file other than SVG made it above.
    if (findsPreview != m_findsPreview) {
        m_findsPreview = findsPreview;
        if (findsPreview) {
            m_find->attach(m_markdown->findTarget());
        } else {
            // A null Target goes in before the editor is attached; the cast says which overload of
            // attach() is meant.
            m_find->attach(static_cast<FindBar::Target *>(nullptr));
            m_find->attach(m_editor->textEdit());
        }
    }
    QWidget *preview = svg ? static_cast<QWidget *>(m_svg) : m_markdown;
    // Done once for each preview that comes up, so a width the user dragged survives later
    // refreshes. Going from Markdown to SVG evens the split again.
    if (previewable && mode == PreviewMode::split && preview != m_splitEvenedFor) {
        // Each widget's own size hint would decide the split otherwise, leaving a wide
        // editor beside a narrow preview.
        QList<int> sizes;
        // QSplitter shares out its real width in proportion to these numbers, so two equal large
        // ones give halves: 800 pixels become about 400 each. The other preview gets 0.
        for (int i = 0; i < m_split->count(); ++i)
            sizes.append(m_split->widget(i) == m_editor || m_split->widget(i) == preview ? 100'000 : 0);
        m_split->setSizes(sizes);
        m_splitEvenedFor = preview;
    }
    m_pages->setCurrentWidget(m_textPage);
}

// Keeps the page while its texts stay the same, so the repeated refreshes don't build it anew.
void FileContentView::showUnavailable(const QString &symbol, const QString &title, const QString &description)
{
    // The null character marks where the title ends, so two different pairs can't run together
    // into one key. The symbol isn't part of it: each title used here comes with one symbol, and a
    // caller that varies the symbol alone would have to add it.
    const QString key = title + QChar(0) + description;
    if (!m_unavailable || key != m_unavailableKey) {
        // Deleting the page also takes it out of the stack, so there is at most one such page at a
        // time.
        delete m_unavailable;
        m_unavailable = new UnavailablePage(symbol, title, description, m_pages);
        m_pages->addWidget(m_unavailable);
        m_unavailableKey = key;
    }
    m_pages->setCurrentWidget(m_unavailable);
}

// Gives the editor the controller's current text. Does nothing while a load runs or for content
// that isn't text; the load's end announces its text through textReplaced.
void FileContentView::showText()
{
    const FileContentController &c = *m_controller;
    if (!c.file() || !c.content())
        return;
    const bool editable = c.isEditableText();
    if (!editable && !isFilePaneContent(c.content(), ProjectFileContent::ReadOnlyText {}))
        return;
    const QString path = *c.file();
    CodeTextView::Content content;
    content.text = c.shownText();
    content.style = CodeTextView::Style::code(CodeLanguage::fromFileName(QFileInfo(path).fileName()));
    content.documentID = path;
    // Read-only text gets no callbacks, so nothing from it reaches the controller as a draft. The
    // path is captured by value: a pause reported after another file was chosen still names the
    // file the text belongs to.
    if (editable) {
        content.onEdit = [this, path](const QString &text) { m_controller->edited(text, path); };
        content.onPause = [this, path](const QString &text) { m_controller->paused(text, path); };
    }
    content.wrapsLines = m_state.wrapsLongLines();
    m_editor->setContent(content);
}

void FileContentView::showPauseState()
{
    showLineLabel();
    showPreviewText();
}

// Writes the language and the count, as in a language name followed by " · 12 lines". The header
// is fitted again because a longer label, say from 99 to 100 lines, may no longer fit on one row.
void FileContentView::showLineLabel()
{
    const FileContentController &c = *m_controller;
    if (c.file() && c.isEditableText()) {
        m_lines->setFullText(FileContentController::languageName(QFileInfo(*c.file()).fileName())
            + QStringLiteral(" · ") + FileContentController::lineCountText(c.lineCount()));
        fitHeader();
    }
}

// Passes on the text of the last pause rather than each keystroke, so the drawing follows when
// typing rests. A preview not made yet is skipped and gets its text in showTextPage().
void FileContentView::showPreviewText()
{
    if (!isPreviewable())
        return;
    const QString path = *file();
    if (projectFileKind(QFileInfo(path).fileName()) == ProjectFileKind::svg) {
        if (m_svg)
            m_svg->setText(m_controller->previewText());
    } else if (m_markdown) {
        m_markdown->setText(m_controller->previewText(), path);
    }
}

void FileContentView::openWebLink(const QUrl &url)
{
    // The launcher takes secure pages and says when no browser opened them; a plain http
    // page goes to the desktop directly, with the same sentence when that fails.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        m_state.openWebPage(url);
    else if (!QDesktopServices::openUrl(url))
        m_state.setAlert(AlertContent::from(LaunchError::browserFailed(url.toString(QUrl::FullyEncoded))));
}

// The signal only tells that the flag changed, so the flag itself is read here. The second test
// keeps a box that is already up from being doubled.
void FileContentView::askToOverwrite()
{
    if (!m_controller->asksToOverwrite() || m_overwriteBox)
        return;
    m_overwriteBox = plainMessageBox(this, QMessageBox::Warning, QStringLiteral("This file changed on disk"),
        QStringLiteral("Someone else, maybe Claude, changed it after you opened it. Save Anyway replaces their "
                       "changes with yours."));
    QPushButton *saveAnyway = m_overwriteBox->addButton(QStringLiteral("Save Anyway"), QMessageBox::DestructiveRole);
    QPushButton *cancel = m_overwriteBox->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Both Return and Escape choose Cancel, so replacing the other version takes a deliberate
    // click.
    m_overwriteBox->setDefaultButton(cancel);
    m_overwriteBox->setEscapeButton(cancel);
    QMessageBox *box = m_overwriteBox;
    // Every way of closing the box other than Save Anyway counts as Cancel and leaves the draft
    // unsaved. The question is cleared before save(true), so the save starts with none pending.
    connect(box, &QMessageBox::finished, this, [this, box, saveAnyway] {
        const bool confirmed = box->clickedButton() == saveAnyway;
        m_controller->dismissOverwrite();
        if (confirmed)
            m_controller->save(true);
    });
    // open() returns at once and the answer arrives through finished(), so the version checks and
    // other events go on while the box is up.
    box->open();
}

// Shows the message once: with no problem set, or with a box already up, nothing happens. Closing
// the box clears the problem in the controller.
void FileContentView::showSaveProblem()
{
    const auto &problem = m_controller->saveProblem();
    if (!problem || m_problemBox)
        return;
    m_problemBox = plainMessageBox(
        this, QMessageBox::Warning, QStringLiteral("Couldn’t save this file"), *problem, QMessageBox::Ok);
    connect(m_problemBox, &QMessageBox::finished, m_controller, &FileContentController::dismissSaveProblem);
    m_problemBox->open();
}

} // namespace quorvel
