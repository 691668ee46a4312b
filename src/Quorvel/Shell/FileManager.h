#pragma once

#include <QString>

namespace quorvel {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1's
// ShowItems over the session bus); when no file manager answers, opens the folder that
// holds it instead. Returns at once; GUI thread.
void showInFileManager(const QString &path);

} // namespace quorvel
