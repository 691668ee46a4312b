#include "Quorvel/Board/BoardCard.h"

#include "QuorvelShared/Foundation/UuidText.h"

namespace quorvel {

QString BoardCard::id() const
{
    return id(uuidText(project.id));
}

QString BoardCard::id(const QString &projectIDText) const
{
    return projectIDText + u'|' + QuorvelFile::rawValue(section) + u'|' + QString::number(item.line);
}

QString BoardCard::sectionTitle(QuorvelFile::Section section)
{
    QString title = QuorvelFile::rawValue(section);
    // The raw values are lower-case ASCII words, so the first letter's upper case is plain.
    title[0] = title[0].toUpper();
    return title;
}

} // namespace quorvel
