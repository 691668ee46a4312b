#pragma once

#include <QString>

namespace quorvel::test {

// Test processes run in parallel on one private bus (scripts/private-session), so a test that
// owns a well-known bus name, or needs nobody answering there, holds this lock for as long:
// a file named after the name in the session's runtime folder. Blocks until it is free.
class BusNameLock {
public:
    explicit BusNameLock(const QString &name);
    ~BusNameLock();
    BusNameLock(const BusNameLock &) = delete;
    BusNameLock &operator=(const BusNameLock &) = delete;

private:
    int m_descriptor = -1;
};

} // namespace quorvel::test
