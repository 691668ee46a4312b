// The status writer of QUORVEL.md: whenever it gives a text, the reader sees the new status
// in it and nothing else changed.
#include "support/FuzzTarget.h"

#include "QuorvelShared/ProjectFile/ProjectFileEdits.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const ProjectStatus statuses[] = {ProjectStatus::idea,    ProjectStatus::planning, ProjectStatus::active,
                                      ProjectStatus::paused,  ProjectStatus::shipped,  ProjectStatus::archived};
    const ProjectStatus status = statuses[input.number(6)];
    const QString text = input.textRest();
    if (const std::optional<QString> changed = projectfile::settingStatus(status, text))
        FUZZ_CHECK(projectfile::statusReadsBack(text, *changed, status));
    return 0;
}
