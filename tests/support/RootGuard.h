#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

// Skips the current test when it runs as root, where permissions cannot make a file
// unreadable (tests that need an unreadable file or folder use it).
#define QUORVEL_SKIP_IF_ROOT()                                                                   \
    do {                                                                                         \
        if (::geteuid() == 0)                                                                    \
            GTEST_SKIP() << "runs as root: permissions do not apply";                            \
    } while (false)
