#pragma once

#include <QtGlobal>

class QJsonObject;

namespace quorvel {

class JsonReader;

// How many tasks of a project file are done, out of how many.
struct TaskProgress {
    qint64 completed = 0;
    qint64 total = 0;

    // completed / total, and 0 when there are no tasks.
    double fraction() const { return total == 0 ? 0.0 : double(completed) / double(total); }

    // {"completed": n, "total": n}, both required integers.
    QJsonObject toJson() const;
    static TaskProgress fromJson(JsonReader &reader);

    friend bool operator==(const TaskProgress &, const TaskProgress &) = default;
};

} // namespace quorvel
