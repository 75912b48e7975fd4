// Test support: library aborts become exceptions a test can expect, and a
// fresh memory manager for each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "lib/sys/init.h"
#include "lib/sys/memman.h"
#include "platform/cpu.h"
#include "platform/linmem.h"

namespace kova {

struct LIBABORT {
    std::string text;
    std::string file;
    int line;
};

inline void throwingexit()
{
    if (!interruptsenabled())
        _enable(); // an abort inside a masked section must not leave the flag held
    LIBABORT a{abortlasttext(), abortfile ? abortfile : "", abortline};
    abortreset();
    abortfile = nullptr;
    throw a;
}

// Aborts throw from now on.
inline void libtestinit()
{
    abortreset();
    abortfile = nullptr;
    qzkexit = throwingexit;
}

// A fresh machine (extended heap and free conventional memory of the given
// sizes) and memory manager started as the library's default start-up does,
// with throwing aborts.
inline void memtestinit(size_t extended = 32u << 20, size_t dosfree = 600u << 10)
{
    libtestinit();
    memmanreset();
    platform_setmemory(extended, dosfree);
    initmemman(200);
}

// Run a statement that must abort; the abort text must contain 'part'.
#define EXPECT_LIBABORT(stmt, part)                                                                                    \
    do {                                                                                                               \
        bool aborted_ = false;                                                                                         \
        try {                                                                                                          \
            stmt;                                                                                                      \
        } catch (const LIBABORT& a_) {                                                                                 \
            aborted_ = true;                                                                                           \
            EXPECT_NE(a_.text.find(part), std::string::npos) << "abort text: " << a_.text;                             \
        }                                                                                                              \
        EXPECT_TRUE(aborted_) << "expected an abort containing: " << (part);                                           \
    } while (0)

} // namespace kova
