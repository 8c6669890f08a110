#pragma once
// A file system that takes no more than a few bytes, with no root and no mount: while a FileSizeLimit
// lives, this process cannot make a file larger than its limit. A write past it fails with EFBIG
// ("File too large"), as one on a full disk fails with ENOSPC; SIGXFSZ is ignored, which would
// otherwise end the process at that write.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &m_signal), 0);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_limit), 0);
        struct rlimit lowered = m_limit;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        // The soft limit goes back up to where it was, which the hard limit, left alone, allows.
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        ::sigaction(SIGXFSZ, &m_signal, nullptr);
    }

private:
    struct rlimit m_limit {};
    struct sigaction m_signal {};
};
