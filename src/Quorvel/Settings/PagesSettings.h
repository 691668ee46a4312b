#pragma once

#include "QuorvelCore/Pages/PageLayout.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace quorvel {

class AppState;
class CoalescedUpdate;

// The Pages page: which workspace tabs a project offers (the Dashboard always), which
// statuses and lines Today shows, the recap and Smart Schedule switches, which Dashboard
// cards show, and "Show Everything". Each switch writes one change of AppState's
// `tabLayout` or `pageLayout`, which saves it; the switches follow those values.
class PagesSettings : public QWidget {
    Q_OBJECT
public:
    explicit PagesSettings(AppState &state, QWidget *parent = nullptr);

    // The switches by a name of their own: "tab.<raw>", "status.<raw>", "detail.<raw>",
    // "card.<raw>", "onlyNeedingAttention", "recap", "smartSchedule".
    QCheckBox *toggle(const QString &name) const { return m_toggles.value(name); }
    const QHash<QString, QCheckBox *> &toggles() const { return m_toggles; }
    QPushButton *showEverything() const { return m_showEverything; }

private:
    QCheckBox *addToggle(QWidget *section, const QString &name, const QString &title, const QString &detail,
                         std::function<bool()> isOn, std::function<void(bool)> set);
    void refresh();

    AppState &m_state;
    QHash<QString, QCheckBox *> m_toggles;
    QHash<QString, std::function<bool()>> m_readers;
    QPushButton *m_showEverything;
    CoalescedUpdate *m_refresh;
};

} // namespace quorvel
