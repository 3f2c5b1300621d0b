/*
 * Reads a process's segment ids from /proc, which works only while it runs, so that the kernel can
 * be asked about the same ids after its end.
 */
#include "shared_segments.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <fstream>
#include <sstream>
#include <string>

// A process already gone gives an empty list, as does one with no segments.
std::vector<int> attachedSegments(int pid) {
    std::vector<int> ids;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string address, perms, offset, device, path;
        long inode = 0;
        // Anonymous mappings have no path, so the last read fails and skips them.
        if (fields >> address >> perms >> offset >> device >> inode >> path &&
            path.rfind("/SYSV", 0) == 0)
            ids.push_back(int(inode));
    }
    return ids;
}

std::vector<int> leftBehind(const std::vector<int> &ids, int creator) {
    std::vector<int> left;
    for (int id : ids) {
        shmid_ds info{};
        // A removed id fails IPC_STAT; the creator check rules out another process's segment.
        if (shmctl(id, IPC_STAT, &info) == 0 && info.shm_cpid == creator &&
            (info.shm_perm.mode & SHM_DEST) == 0)
            left.push_back(id);
    }
    return left;
}
