/*
 * Copies the input into an anonymous file and sets path only after the last byte is written, so a
 * failed or partial copy leaves path empty.
 */
#include "fuzz/MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile(const uint8_t* data, size_t size) {
    fd = memfd_create("cendrak-input", MFD_CLOEXEC);
    if (fd < 0)
        return;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            return;
        written += size_t(n);
    }
    path = "/proc/self/fd/" + std::to_string(fd);
}

MemoryFile::~MemoryFile() {
    if (fd >= 0)
        close(fd);
}
