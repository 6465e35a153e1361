#pragma once

#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space for its shadow memory and touches shadow
// pages of its own: limits on the address space and counts of page faults mean nothing there.
constexpr bool addressSpaceIsOurs()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    return false;
#endif
    return true;
}

// Runs `body` in a child process whose address space is held to 16 MB more than it already
// uses, so that larger mappings fail there, and returns the child's exit status: the body's
// result, 10 when the limit could not be set, -1 when the child did not exit normally.
inline int exitStatusWithLittleAddressSpace (const std::function<int()>& body)
{
    const auto child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        std::ifstream statm ("/proc/self/statm");
        double pages = 0.0;
        statm >> pages;
        const auto limit = (rlim_t) (pages * (double) sysconf (_SC_PAGESIZE)) + (16u << 20);
        const rlimit lowered { limit, limit };
        _exit (setrlimit (RLIMIT_AS, &lowered) != 0 ? 10 : body());
    }

    int status = 0;
    if (waitpid (child, &status, 0) != child || ! WIFEXITED (status))
        return -1;
    return WEXITSTATUS (status);
}
