#pragma once

#include <cstdio>
#include <cstdlib>

// A failed check aborts, so libFuzzer counts it as a crash and keeps the input that caused it.
// Unlike assert() it stays on in every build type.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
