#pragma once

#include "../App/AppStateFixture.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "support/EnvironmentGuard.h"
#include "support/RecordingWorkspace.h"

#include <memory>

namespace quorvel::test {

// A real state over one project whose main folder is "home/Projects/atlas" in the
// temporary data, with a launcher that records what it asks of the desktop
// and HOME inside the temporary folder.
struct PlanDashboardFixture {
    AppStateFixture app;
    EnvironmentGuard environment;
    std::shared_ptr<RecordingWorkspace> desktop = std::make_shared<RecordingWorkspace>();
    ProjectLauncher launcher {desktop};
    QUuid id;

    PlanDashboardFixture()
    {
        environment.set("HOME", app.data.mkdir("home"));
        app.launcher = &launcher;
        app.make();
        id = app.library->addProject(app.data.mkdir("home/Projects/atlas")).projectID;
    }

    AppState &state() { return *app.state; }
    Project project() const { return *app.library->project(id); }
    QString folder() const { return project().folderPath; }
    void writeProjectFile(const QByteArray &text) const { app.data.write("home/Projects/atlas/QUORVEL.md", text); }
    QByteArray projectFile() const { return app.data.read("home/Projects/atlas/QUORVEL.md"); }
    // A forced scan of the project, run to its end.
    std::optional<ProjectInsights> scan()
    {
        EXPECT_TRUE(finish(app.state->scanInsights(project(), true)));
        return app.state->insights().insights(project());
    }
};

} // namespace quorvel::test
