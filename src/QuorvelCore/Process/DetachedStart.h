#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QString>
#include <QStringList>

namespace quorvel {

// Starts an outside program that outlives its start (an editor, a terminal application):
// an argument vector, never a shell; default signal dispositions, an empty signal mask,
// no descriptor above 2, a process group of its own, standard input from /dev/null, and
// the working folder it is given. The application's environment is passed on. The child is
// reaped when it ends, so no zombie stays. Any thread.
Expected<void, QString> startDetached(const QString &executable, const QStringList &arguments,
                                      const QString &workingFolder);

} // namespace quorvel
