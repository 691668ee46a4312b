#pragma once

#include "AppStateFixture.h"

#include "Quorvel/App/AppState.h"

#include "support/EnvironmentGuard.h"
#include "support/TimeZoneGuard.h"

#include <QDateTime>
#include <QUuid>

namespace quorvel::test {

// A project "app" whose QUORVEL.md holds the given reminder lines, scanned once, in the
// UTC zone, with the state's clock reading `now`. Whatever the state must find in the
// environment is set between the constructor and open().
struct ReminderProjectFixture {
    TimeZoneGuard zone {"UTC"};
    AppStateFixture app;
    EnvironmentGuard environment;
    QUuid id;
    QDateTime now;

    explicit ReminderProjectFixture(const QDateTime &start) : now(start)
    {
        environment.set("QUORVEL_DATA_DIR", app.data.mkdir("quorvel"));
    }

    void open(const QStringList &lines)
    {
        AppState &state = app.make();
        state.setClock([this] { return now; });
        writeLines(lines);
        id = app.library->addProject(app.data.filePath("app")).projectID;
        EXPECT_TRUE(finish(state.scanInsights(project(), true)));
    }

    void writeLines(const QStringList &lines)
    {
        QString text = QStringLiteral("## Now\n- [ ] x\n\n## Reminders\n");
        for (const QString &line : lines)
            text += QStringLiteral("- ") + line + QLatin1Char('\n');
        app.data.write(QStringLiteral("app/QUORVEL.md"), text.toUtf8());
    }

    AppState &state() { return *app.state; }
    Project project() const { return *app.library->project(id); }
    QString file() const { return QString::fromUtf8(app.data.read(QStringLiteral("app/QUORVEL.md"))); }
};

} // namespace quorvel::test
