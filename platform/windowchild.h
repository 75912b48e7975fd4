// Test support: a window test runs in a child process of its own, so that the
// display libraries' own start-up allocations (which they never free) stay out
// of the test program's leak check; the child's own check lets only those
// through.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace kova {

enum class WINDOWCHILD { child, done, skipped };

// In the test program: run the test named by 'filter' again in a child and
// check its outcome. In the child: the test goes on to do its work.
inline WINDOWCHILD windowchildrun(const char* filter)
{
    if (std::getenv("KOVA_WINDOWCHILD")) {
        // The display libraries SDL loads and unloads with the window stay
        // loaded to the end, so that the leak check can name them (an
        // unloaded library's allocations cannot be told from ours).
        for (const char* lib : {"libGL.so.1", "libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libd3d12.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        return WINDOWCHILD::child;
    }
    std::string log = testing::TempDir() + "kova_window_" + std::to_string(getpid()) + ".log";
    const char* asan = std::getenv("ASAN_OPTIONS");
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    if (n <= 0)
        return WINDOWCHILD::done;
    // Leaks are checked in the child too; only the display libraries' own
    // start-up allocations are let through (scripts/lsan.supp).
    const char* source = std::getenv("KOVA_SOURCE");
    std::string lsan = source ? "LSAN_OPTIONS='suppressions=" + std::string(source) + "/scripts/lsan.supp' " : "";
    std::string cmd = "KOVA_WINDOWCHILD=1 ASAN_OPTIONS='" + std::string(asan ? asan : "") + "' " + lsan + self +
        " --gtest_filter=" + filter + " > " + log + " 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(log.c_str());
    EXPECT_EQ(rc, 0) << text;
    if (rc == 0 && text.find("[  SKIPPED ]") != std::string::npos)
        return WINDOWCHILD::skipped;
    if (rc == 0) {
        EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    }
    return WINDOWCHILD::done;
}

// The first statement of a window test.
#define WINDOWTEST_INCHILD(filter)                                                                                     \
    switch (windowchildrun(filter)) {                                                                                  \
    case WINDOWCHILD::skipped:                                                                                         \
        GTEST_SKIP() << "no window could be opened here";                                                              \
    case WINDOWCHILD::done:                                                                                            \
        return;                                                                                                        \
    case WINDOWCHILD::child:                                                                                           \
        break;                                                                                                         \
    }

} // namespace kova
