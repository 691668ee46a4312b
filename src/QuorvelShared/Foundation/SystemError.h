#pragma once

#include <QString>

namespace quorvel {

// The system's description of an errno value ("Permission denied"), the same on every
// thread and in every locale; "Error N" for a value the system does not know.
QString systemErrorText(int error);

} // namespace quorvel
