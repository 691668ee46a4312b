#pragma once

#include "QuorvelShared/Foundation/FutureContinuation.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// How pages call the blocking core (processes, Git, file scans) without ever waiting on
// the GUI thread: the work runs as a QFuture on a named pool, and its result comes back on
// the page's own thread through onFinished(), bound to a context object, so that a page
// that has closed never receives a result. Loads of one kind go through LoadCoalescer.
//
//   AsyncGit git(appGitInspector);                     // Async/AsyncGit.h
//   async::onFinished(git.inspect(folder), this, [this](const GitInspection &inspection) {
//       showStatus(inspection);                         // on this page's thread, only while it lives
//   });
//
// Use onFinished, or continueOn (Foundation/FutureContinuation.h) for a continued future,
// rather than QFuture::then(context, …): in Qt 6.4 the latter asserts when the context is
// destroyed before the work ends, instead of dropping the call.
namespace quorvel::async {

// The pool on which Git operations run (their git processes are scheduled by
// GitRunScheduler); its threads mostly wait for a child.
QThreadPool &gitPool();
// The pool on which other outside programs run.
QThreadPool &processPool();
// The pool on which picture files are decoded for showing; few threads, since each decode
// may hold a large bitmap.
QThreadPool &picturePool();
// The pool on which diagrams are drawn: CPU-bound, min(cores, 4) threads, so that a page of
// diagrams keeps cores free for the rest of the application.
QThreadPool &diagramPool();
// The pool on which project folders are searched for what a page lists (schema files): one
// thread at low priority, since a search walks a whole project and is never urgent.
QThreadPool &discoveryPool();

// Runs `function` on `pool` and gives its result as a future, like QtConcurrent::run, except
// that waiting on the future never runs the function on the waiting thread: Qt takes a
// QtConcurrent task that has not started off its pool and runs it in waitForFinished(), which
// would put it ahead of work queued before it. Work that must keep its order on a one-thread
// pool (one database connection) runs through this.
template<typename Function> auto runInTurn(QThreadPool &pool, Function function)
{
    using Result = std::invoke_result_t<Function &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, function = std::move(function)]() mutable {
        if constexpr (std::is_void_v<Result>)
            function();
        else
            promise->addResult(function());
        promise->finish();
    });
    return future;
}

// Calls `function` with the future's result (nothing for QFuture<void>) on the thread of
// `context`, once the future has finished, unless `context` has been destroyed by then or
// the future was cancelled: continueOn() without a continued future. Call it on the
// context's own thread.
template<typename T, typename Function> void onFinished(const QFuture<T> &future, QObject *context, Function &&function)
{
    continueOn(context, future, std::forward<Function>(function));
}

} // namespace quorvel::async
