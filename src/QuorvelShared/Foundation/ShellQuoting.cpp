/*
 * Copies the text character by character between single quotes, escaping only what the shell
 * family needs: `it's` becomes `'it'\''s'` for posix and `'it\'s'` for fish.
 */
#include "QuorvelShared/Foundation/ShellQuoting.h"

namespace quorvel {

QString shellQuoted(const QString &text, ShellFamily family)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(u'\'');
    for (const QChar c : text) {
        if (c == u'\'')
            quoted.append(family == ShellFamily::posix ? QStringView(u"'\\''") : QStringView(u"\\'"));
        else if (c == u'\\' && family == ShellFamily::fish)
            quoted.append(QStringView(u"\\\\"));
        else
            quoted.append(c);
    }
    quoted.append(u'\'');
    return quoted;
}

} // namespace quorvel
