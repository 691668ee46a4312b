#pragma once

#include "Quorvel/Tasks/TaskRunner.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel::test {

// A terminal layer for the task runner that starts nothing: each tab is a record whose
// state (open, shell ended, agent activity, a program in the foreground) the test sets,
// and whose typed lines it keeps. An agent whose tab has an activity counts as running, as
// do the ones started by hand in `handStarted`. `onClose` runs between ending a tab's shell
// and removing the tab, where the terminal sessions report the agent's end.
class RecordingTaskTerminals : public TaskTerminals {
public:
    // Puts a new recording layer under the runner and gives it to the test.
    static RecordingTaskTerminals &installIn(TaskRunner &runner)
    {
        auto layer = std::make_unique<RecordingTaskTerminals>();
        RecordingTaskTerminals &installed = *layer;
        runner.setTerminals(std::move(layer));
        return installed;
    }

    struct Tab {
        QUuid id;
        QUuid projectID;
        QString task;
        QStringList typed;
        bool open = true;
        bool ended = false;
        std::optional<ClaudeActivity> activity;
        bool program = false;
    };

    QList<Tab> tabs;
    QList<RunningClaude> handStarted;
    ShellFamily family = ShellFamily::posix;
    std::optional<QUuid> selected;
    std::function<void(const QUuid &tabID)> onClose;

    Tab *find(const QUuid &tabID)
    {
        const qsizetype at = m_index.value(tabID, -1);
        return at < 0 ? nullptr : &tabs[at];
    }
    const Tab *find(const QUuid &tabID) const { return const_cast<RecordingTaskTerminals *>(this)->find(tabID); }
    // Changes the tab's record and reports it.
    void change(const QUuid &tabID, const std::function<void(Tab &)> &edit)
    {
        if (Tab *tab = find(tabID))
            edit(*tab);
        emit changed();
    }
    qsizetype openTabs(const QUuid &projectID) const
    {
        return std::count_if(
            tabs.cbegin(), tabs.cend(), [&](const Tab &tab) { return tab.projectID == projectID && tab.open; });
    }

    bool isOpen(const QUuid &tabID, const QUuid &projectID) const override
    {
        const Tab *tab = find(tabID);
        return tab && tab->open && tab->projectID == projectID;
    }
    bool hasEnded(const QUuid &tabID) const override
    {
        const Tab *tab = find(tabID);
        return tab && tab->ended;
    }
    std::optional<ClaudeActivity> claudeActivity(const QUuid &tabID) const override
    {
        const Tab *tab = find(tabID);
        return tab ? tab->activity : std::nullopt;
    }
    bool isRunningProgram(const QUuid &tabID) const override
    {
        const Tab *tab = find(tabID);
        return tab && tab->program;
    }
    QList<RunningClaude> runningClaudes() const override
    {
        QList<RunningClaude> running = handStarted;
        for (const Tab &tab : tabs) {
            if (tab.open && tab.activity)
                running.append({tab.id, tab.projectID, QStringLiteral("session"), *tab.activity, CodingAgent::claude});
        }
        return running;
    }
    ShellFamily shellFamily() const override { return family; }

    QUuid addTaskTab(const QString &task, const Project &project) override
    {
        tabs.append(Tab {QUuid::createUuid(), project.id, task, {}});
        m_index.insert(tabs.last().id, tabs.size() - 1);
        emit changed();
        return tabs.last().id;
    }
    void type(const QString &line, const QUuid &tabID, const Project &) override
    {
        // A started shell runs the agent, which holds the tab's foreground.
        change(tabID, [&](Tab &tab) {
            tab.typed.append(line);
            tab.program = true;
        });
    }
    void select(const QUuid &tabID, const QUuid &) override { selected = tabID; }
    void close(const QUuid &tabID, const QUuid &) override
    {
        change(tabID, [](Tab &tab) {
            tab.program = false;
            tab.activity.reset();
        });
        if (onClose)
            onClose(tabID);
        change(tabID, [](Tab &tab) { tab.open = false; });
    }

private:
    // Tabs are only ever appended: each one's place in `tabs`.
    QHash<QUuid, qsizetype> m_index;
};

} // namespace quorvel::test
