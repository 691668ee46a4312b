/*
 * Turns changes in AppState and its library into what the window shows. Selection and project
 * changes meet in one coalesced update that runs showPage, which builds a new page only when its
 * key differs from the shown page's. Banner and dialog changes go straight to their own methods,
 * which read the state again rather than take arguments from the signal. The message boxes and
 * file dialogs write the user's answer back to the state when they finish, so the state decides
 * what is open and the dialogs hold no lasting data.
 */
#include "Quorvel/Main/ContentView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/BoardView.h"
#include "Quorvel/Chats/ClaudeProjectsPicker.h"
#include "Quorvel/Dashboard/MoveInSheet.h"
#include "Quorvel/Ideas/IdeasView.h"
#include "Quorvel/Main/Banner.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Sidebar.h"
#include "Quorvel/Main/SidebarRows.h"
#include "Quorvel/Main/WelcomeView.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "Quorvel/Today/TodayView.h"
#include "Quorvel/Workspace/ProjectWorkspaceView.h"
#include "Quorvel/Workspace/WorkspaceToolbar.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace quorvel {

ContentView::ContentView(AppState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_sidebar(new Sidebar(state, this)),
      m_storageBanner(new Banner(QStringLiteral("exclamationmark.triangle.fill"), NamedColor::orange,
                                 [&state] { state.library().setStorageProblem(std::nullopt); }, this)),
      m_noticeBanner(new Banner(QStringLiteral("info.circle.fill"), NamedColor::blue,
                                [&state] { state.library().setNotice(std::nullopt); }, this)),
      m_pages(new QStackedWidget(this)),
      m_pageUpdate(new CoalescedUpdate(this, [this] { showPage(); }))
{
    auto *split = new QSplitter(this);
    auto *detail = new QWidget(split);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // A workspace page's toolbar stands above the banners.
    m_toolbarSlot = new QVBoxLayout;
    m_toolbarSlot->setContentsMargins(0, 0, 0, 0);
    detailLayout->addLayout(m_toolbarSlot);
    detailLayout->addWidget(m_storageBanner);
    detailLayout->addWidget(m_noticeBanner);
    detailLayout->addWidget(m_pages, 1);
    m_sidebar->setMinimumWidth(220);
    split->addWidget(m_sidebar);
    split->addWidget(detail);
    // Only the detail column has a stretch factor, so width gained by resizing the window goes to
    // it and the sidebar keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({260, 1000});
    // Without this, dragging the handle past the sidebar's minimum of 220 would collapse it to
    // nothing.
    split->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    ProjectLibrary &library = state.library();
    connect(&library, &ProjectLibrary::storageProblemChanged, this, &ContentView::showBanners);
    connect(&library, &ProjectLibrary::noticeChanged, this, &ContentView::showBanners);
    // Both signals ask for the same update, so adding a project and selecting it within one turn
    // of the event loop leads to one call of showPage, made when both changes are in place.
    connect(&library, &ProjectLibrary::projectsChanged, m_pageUpdate, &CoalescedUpdate::request);
    connect(&state, &AppState::selectionChanged, m_pageUpdate, &CoalescedUpdate::request);
    connect(&state, &AppState::alertChanged, this, &ContentView::presentAlert);
    connect(&state, &AppState::pendingRemovalChanged, this, &ContentView::presentRemoval);
    connect(&state, &AppState::exportingChanged, this, &ContentView::presentExporter);
    connect(&state, &AppState::importingBackupChanged, this, &ContentView::presentImporter);
    connect(&state, &AppState::pendingRestoreChanged, this, &ContentView::presentRestore);
    connect(&state, &AppState::pendingMoveInChanged, this, &ContentView::presentMoveIn);
    connect(&state, &AppState::showsClaudeProjectsChanged, this, &ContentView::presentClaudeProjects);
    // Each return to the application checks the folders again and reloads the pages.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState != Qt::ApplicationActive)
            return;
        m_state.library().refreshFolderAvailability();
        m_state.raiseRefreshGeneration();
    });
    // Focus given to the whole content goes to the sidebar.
    setFocusProxy(m_sidebar);
    // The signals tell only of later changes, so the first banners and page are set up by hand.
    // showPage needs m_toolbarSlot and m_pages to exist, as it fills both.
    showBanners();
    showPage();
}

ContentView::~ContentView() = default;

QWidget *ContentView::currentPage() const
{
    return m_pages->currentWidget();
}

// A banner shows whenever its optional holds a value, even an empty text. Dismiss sets that value
// to nullopt in the library and leaves the banner alone, so hiding it is this method's work.
void ContentView::showBanners()
{
    const ProjectLibrary &library = m_state.library();
    m_storageBanner->setText(library.storageProblem().value_or(QString()));
    m_storageBanner->setVisible(library.storageProblem().has_value());
    m_noticeBanner->setText(library.notice().value_or(QString()));
    m_noticeBanner->setVisible(library.notice().has_value());
}

// Gives a page without a parent; showPage hands it to the stack, which takes ownership. A project
// selection whose ID the library does not know leaves the switch and ends at the same placeholders
// as no selection: the request to select a project while there are projects, the welcome page when
// there are none.
QWidget *ContentView::makePage()
{
    const std::optional<SidebarItem> &selection = m_state.selection();
    if (selection) {
        switch (selection->kind) {
        case SidebarItem::Kind::today: return new TodayView(m_state);
        case SidebarItem::Kind::board: return new BoardView(m_state);
        case SidebarItem::Kind::ideas: return new IdeasView(m_state);
        case SidebarItem::Kind::project:
            if (const std::optional<Project> project = m_state.library().project(selection->projectID))
                return new ProjectWorkspaceView(m_state, *project);
            break;
        }
    }
    if (!m_state.library().projects().isEmpty())
        return new UnavailablePage(QStringLiteral("folder"), QStringLiteral("Select a project"),
                                   QStringLiteral("Choose a project in the sidebar to see where it stands."));
    return new WelcomeView(m_state);
}

// The key joins the kind, the project's ID, whether the library has that project and whether it is
// empty. No selection in an empty library gives "-1//0/1". Removing the shown project turns the
// third part from 1 to 0, so a placeholder replaces the workspace, while renaming it leaves the
// key and therefore the page as they are. Anything new that makePage bases its choice on has to go
// into the key too, or the old page stays.
void ContentView::showPage()
{
    // A page keyed by what it shows: another selection makes a fresh page.
    const std::optional<SidebarItem> selection = m_state.selection();
    // The placeholder depends on whether the library is empty, for any selection.
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(selection ? int(selection->kind) : -1)
                            .arg(selection ? selection->projectID.toString() : QString())
                            .arg(selection && m_state.library().project(selection->projectID).has_value())
                            .arg(m_state.library().projects().isEmpty());
    if (QWidget *current = m_pages->currentWidget(); current && current->property("pageKey") == key)
        return;
    QWidget *page = makePage();
    page->setProperty("pageKey", key);
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // The new page was added last, so index 0 is an old page until only the new one is left.
    // Removing a page from the stack does not delete it, hence the deleteLater, which also lets
    // code of the page that is still running return first.
    while (m_pages->count() > 1) {
        QWidget *old = m_pages->widget(0);
        m_pages->removeWidget(old);
        // The toolbar stands in m_toolbarSlot, outside its page, so removing the page does not
        // hide it. Hidden here, it does not show beside the new page's toolbar until the old page
        // is deleted.
        if (auto *workspace = qobject_cast<ProjectWorkspaceView *>(old); workspace && workspace->toolbar())
            workspace->toolbar()->hide();
        old->deleteLater();
    }
    if (auto *workspace = qobject_cast<ProjectWorkspaceView *>(page); workspace && workspace->toolbar())
        m_toolbarSlot->addWidget(workspace->toolbar());
    // The window is named after the page's project, if it has one.
    const auto showTitle = [this, page] {
        window()->setWindowTitle(page->windowTitle().isEmpty() ? QStringLiteral("Quorvel")
                                                               : isolatedText(page->windowTitle()));
    };
    // The connection ends with the page, so the captured pointer cannot outlive it there.
    connect(page, &QWidget::windowTitleChanged, this, showTitle);
    showTitle();
}

void ContentView::presentAlert()
{
    if (m_alert) {
        // Disconnecting has to come before closing: close() emits finished, and the handler below
        // would then set the alert to nullopt and wipe out the new alert that is about to be
        // shown.
        m_alert->disconnect(this);
        m_alert->close();
    }
    if (!m_state.alert())
        return;
    QMessageBox *box =
        plainMessageBox(window(), QMessageBox::Warning, m_state.alert()->title, m_state.alert()->message, QMessageBox::Ok);
    connect(box, &QMessageBox::finished, this, [this] { m_state.setAlert(std::nullopt); });
    m_alert = box;
    box->open();
}

void ContentView::presentRemoval()
{
    if (!m_state.pendingRemoval())
        return;
    const Project project = *m_state.pendingRemoval();
    QMessageBox *box = plainMessageBox(window(), QMessageBox::Question,
                                  QStringLiteral("Remove “%1” from Quorvel?").arg(isolatedText(project.name)),
                                  QStringLiteral("Its description and GitHub link will be deleted from Quorvel. The "
                                                 "project folder and its files are not touched."),
                                  QMessageBox::Cancel);
    QPushButton *remove = box->addButton(QStringLiteral("Remove Project"), QMessageBox::DestructiveRole);
    // finished comes for each way of closing the box, so Cancel and Escape clear the pending
    // removal too. confirmRemoval takes no argument and therefore runs first, while the pending
    // removal is still set.
    connect(box, &QMessageBox::finished, this, [this, box, remove] {
        if (box->clickedButton() == remove)
            m_state.confirmRemoval();
        m_state.setPendingRemoval(std::nullopt);
    });
    box->open();
}

void ContentView::presentExporter()
{
    if (!m_state.isExporting() || !m_state.exportDocument())
        return;
    // The handler keeps its own copy, so the file gets the backup as it stood when the dialog
    // opened, whatever happens to the state in the meantime.
    const LibraryBackup document = *m_state.exportDocument();
    auto *dialog = new QFileDialog(window(), QStringLiteral("Export Backup"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    // A name typed without a suffix, such as "copy", is saved as "copy.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(LibraryBackup::defaultFilename(m_state.now()) + QStringLiteral(".json"));
    dialog->setWindowModality(Qt::WindowModal);
    // Tells a chosen path from a cancel. It is shared because both handlers outlive this method
    // and must see the same flag, and it relies on fileSelected arriving before finished. A failed
    // write also counts as chosen, so its error is not followed by the empty result that stands
    // for a cancel.
    auto saved = std::make_shared<bool>(false);
    connect(dialog, &QFileDialog::fileSelected, this, [this, document, saved](const QString &path) {
        *saved = true;
        const auto written = document.write(path);
        if (written)
            m_state.exportFinished(path);
        else
            m_state.exportFinished(std::nullopt, written.error());
    });
    connect(dialog, &QFileDialog::finished, this, [this, saved] {
        if (!*saved)
            m_state.exportFinished(std::nullopt);
        m_state.setExporting(false);
    });
    dialog->open();
}

void ContentView::presentImporter()
{
    if (!m_state.isImportingBackup())
        return;
    auto *dialog = new QFileDialog(window(), QStringLiteral("Import Backup"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog->setWindowModality(Qt::WindowModal);
    // A cancelled dialog emits finished without fileSelected, so the importing flag is cleared in
    // either case but backupPicked is called only with a path.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) { m_state.backupPicked(path); });
    connect(dialog, &QFileDialog::finished, this, [this] { m_state.setImportingBackup(false); });
    dialog->open();
}

void ContentView::presentRestore()
{
    if (!m_state.pendingRestore())
        return;
    const PendingRestore pending = *m_state.pendingRestore();
    const ProjectLibrary &library = m_state.library();
    // One arg call with all five strings fills the places in a single pass. Chained calls would
    // search the text again after each value, so a file named "50%2.json" would have the project
    // count put into its name.
    QMessageBox *box = plainMessageBox(
        window(), QMessageBox::Question, QStringLiteral("Replace your library with this backup?"),
        QStringLiteral("“%1” has %2 projects and %3 inbox ideas. They will replace your current %4 projects and %5 "
                       "ideas. A copy of your current library is kept first, and no project folders are changed.")
            .arg(QFileInfo(pending.file).fileName(), QString::number(pending.backup.projects.size()),
                 QString::number(pending.backup.inbox.size()), QString::number(library.projects().size()),
                 QString::number(library.inbox().size())),
        QMessageBox::Cancel);
    QPushButton *replace = box->addButton(QStringLiteral("Replace Library"), QMessageBox::DestructiveRole);
    connect(box, &QMessageBox::finished, this, [this, box, replace] {
        // The same order as for a removal: the restore is confirmed while the pending one is still
        // set, and cleared afterwards whatever the answer was.
        if (box->clickedButton() == replace)
            m_state.confirmRestore();
        m_state.setPendingRestore(std::nullopt);
    });
    box->open();
}

void ContentView::presentMoveIn()
{
    const std::optional<PendingMoveIn> &pending = m_state.pendingMoveIn();
    if (!pending) {
        // Settled elsewhere: the sheet has nothing left to ask.
        if (m_moveIn)
            m_moveIn->dismiss();
        return;
    }
    // One sheet at a time; a new offer takes the open sheet's place.
    if (m_moveIn && m_moveIn->isVisible()) {
        m_moveIn->setPending(*pending);
        return;
    }
    // Also reached when a sheet has been closed but not yet deleted. WA_DeleteOnClose deletes it
    // later from the event loop, and until then m_moveIn still points to the hidden sheet, which
    // is why the test above asks for visibility as well; otherwise the new offer would go to a
    // sheet nobody sees.
    auto *sheet = new MoveInSheet(m_state, *pending, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_moveIn = sheet;
    sheet->open();
}

void ContentView::presentClaudeProjects()
{
    // The second test keeps a repeated signal from opening another sheet over the first. The
    // QPointer becomes null once the sheet is deleted, which lets the next request through.
    if (!m_state.showsClaudeProjects() || m_claudeProjects)
        return;
    auto *sheet = new ClaudeProjectsSheet(m_state, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_claudeProjects = sheet;
    sheet->open();
}

} // namespace quorvel
