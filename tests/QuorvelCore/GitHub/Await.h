#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace quorvel::test {

// Runs the event loop until the future is finished (at most `timeoutMs`) and gives its
// result; fails the test when it did not finish or was cancelled without a result.
template<typename T>
std::optional<T> await(QFuture<T> future, int timeoutMs = 20'000)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
    EXPECT_TRUE(finished) << "the future did not finish in time";
    if (!finished || future.isCanceled() || future.resultCount() == 0) {
        ADD_FAILURE() << "the future has no result";
        return std::nullopt;
    }
    return future.result();
}

} // namespace quorvel::test
