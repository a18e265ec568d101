// Xvfb's search for a free display (-displayfd) is not safe against another Xvfb starting or
// stopping at the same moment: now and then the new server reports a display whose clients then
// cannot connect. Tests that run their own servers hold this lock from the spawn until the display
// number is known, and while stopping one, so that starts and stops across test processes happen
// one at a time.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class XServerStartLock {
public:
    // Close-on-exec, so that the server started under the lock does not keep holding it.
    XServerStartLock() : fd(open("/tmp/cendrak-xvfb-start.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)) {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~XServerStartLock() {
        if (fd >= 0)
            close(fd);
    }
    XServerStartLock(const XServerStartLock&) = delete;
    XServerStartLock& operator=(const XServerStartLock&) = delete;

private:
    int fd;
};
