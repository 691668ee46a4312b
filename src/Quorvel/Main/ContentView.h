#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel {

class AppState;
class Banner;
class CoalescedUpdate;
class MoveInSheet;
class Sidebar;

// The main window's content: the sidebar beside a detail column that shows the library's
// storage problem and notice above the page the selection names, and the presentations
// that belong to the whole window: the alert, the removal confirmation, the backup
// exporter and importer, the restore confirmation and the move-in question. Every
// presentation follows a member of AppState and clears it when it closes. GUI thread.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(AppState &state, QWidget *parent = nullptr);
    ~ContentView() override;

    Sidebar &sidebar() const { return *m_sidebar; }
    // The page shown now (for tests).
    QWidget *currentPage() const;

private:
    void showPage();
    void showBanners();
    void presentAlert();
    void presentRemoval();
    void presentExporter();
    void presentImporter();
    void presentRestore();
    void presentMoveIn();
    void presentClaudeProjects();
    QWidget *makePage();

    AppState &m_state;
    Sidebar *m_sidebar;
    Banner *m_storageBanner;
    Banner *m_noticeBanner;
    QStackedWidget *m_pages;
    CoalescedUpdate *m_pageUpdate;
    QPointer<QMessageBox> m_alert;
    QPointer<QDialog> m_claudeProjects;
    QPointer<MoveInSheet> m_moveIn;
    QVBoxLayout *m_toolbarSlot;
};

} // namespace quorvel
