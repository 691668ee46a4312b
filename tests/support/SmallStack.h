#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <pthread.h>

// Runs a job on a thread of its own with a small stack and waits for it, so that a test shows
// that a walk over deep input keeps its own stack instead of the thread's. Header-only and
// without Qt, for every test program.
namespace quorvel::test {

// An exception the job throws is thrown again here. Returns false when no such thread could be
// started.
inline bool runOnSmallStack(std::size_t stackBytes, const std::function<void()> &job)
{
    struct Work {
        const std::function<void()> *job;
        std::exception_ptr failure;
    } work{&job, nullptr};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    auto run = [](void *argument) -> void * {
        auto *work = static_cast<Work *>(argument);
        try {
            (*work->job)();
        } catch (...) {
            work->failure = std::current_exception();
        }
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, run, &work) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    pthread_join(thread, nullptr);
    if (work.failure)
        std::rethrow_exception(work.failure);
    return true;
}

} // namespace quorvel::test
