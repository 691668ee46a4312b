/*
 * Plans a send in two passes: the first hashes each current payload and compares it with the sent
 * map, the second finds sent names that are no longer current.
 */
#include "QuorvelCore/Sync/SyncPlan.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace quorvel {

QString SyncPlan::hash(const QByteArray &payload)
{
    return QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());
}

SyncPlan SyncPlan::make(const QList<SyncRecord> &records, const QMap<QString, QString> &sent)
{
    SyncPlan plan;
    QSet<QString> current;
    current.reserve(records.size());
    for (const SyncRecord &record : records) {
        current.insert(record.name);
        const auto entry = sent.constFind(record.name);
        // A name never sent stops at the first test, so the end iterator isn't dereferenced.
        if (entry == sent.cend() || *entry != hash(record.payload))
            plan.save.append(record);
    }
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        // The overview is exempt because its absence from `records` doesn't mean it is gone.
        if (!current.contains(it.key()) && it.key() != SyncRecord::overviewName())
            plan.deleteNames.append(it.key());
    }
    std::sort(plan.deleteNames.begin(), plan.deleteNames.end(), codePointLess);
    return plan;
}

} // namespace quorvel
