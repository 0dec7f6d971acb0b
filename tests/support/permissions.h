// Tests of what a program does when file permissions refuse it (RunOptions::dropPrivileges).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

// Skips the test, with the reason, where no arrangement makes file permissions apply to the
// program: root on a system without an unprivileged user to run it as.
#define SKIP_UNLESS_PERMISSIONS_APPLY()                                          \
    do {                                                                         \
        const std::string whyNot = ::lido::testing::whyPermissionsCannotApply(); \
        if (!whyNot.empty()) {                                                   \
            GTEST_SKIP() << whyNot;                                              \
        }                                                                        \
    } while (false)
