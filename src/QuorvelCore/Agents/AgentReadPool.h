#pragma once

class QThreadPool;

namespace quorvel {

// The pool on which the agent history readers read several changed files at once: one
// thread per core at most. Its idle threads end after a few seconds, and with them the
// per-thread JSON parsers. Only the readers start work on it, and they wait for it from
// their callers' threads, never from its own.
QThreadPool &agentReadPool();

} // namespace quorvel
