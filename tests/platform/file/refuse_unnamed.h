#pragma once

#include <atomic>

// Linked into a test program, makes openat() refuse O_TMPFILE with
// EOPNOTSUPP while this is true, as a file system without unnamed files does
// (vfat, older NFS). Every other call goes to the kernel unchanged.
extern std::atomic<bool> refuseUnnamedFiles;

struct RefusingUnnamedFiles {
    RefusingUnnamedFiles() { refuseUnnamedFiles = true; }
    ~RefusingUnnamedFiles() { refuseUnnamedFiles = false; }
};
