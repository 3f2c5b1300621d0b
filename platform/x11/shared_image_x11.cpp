// The screen's shared image on X11. The library keeps the window's picture
// in a System V shared memory segment (MIT-SHM) and removes it only in its
// orderly shut-down; a game ended any other way (the display lost, an X
// error, SIGKILL) left it behind until the next boot, 1.2 to 1.9 MB each
// time. Marked for removal once the game and the server have attached it,
// the segment goes with the last of them, however the game ends; the
// library's own removal at its shut-down then finds it marked already.
#include "x11.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>

namespace {

// How /proc/self/maps names an attached System V segment; its inode field is
// the segment's id.
const char SYSV_PREFIX[] = "/SYSV";
const int MAPS_LINE_SIZE = 512;
const int MAPS_PATH_SIZE = 256;

}  // namespace

void x11::removeSharedImagesOnDetach() {
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps) return;
    char line[MAPS_LINE_SIZE];
    while (fgets(line, sizeof line, maps)) {
        unsigned long inode = 0;
        char path[MAPS_PATH_SIZE] = "";
        // address perms offset dev inode path
        if (sscanf(line, "%*s %*s %*s %*s %lu %255s", &inode, path) != 2) continue;
        if (strncmp(path, SYSV_PREFIX, sizeof SYSV_PREFIX - 1) != 0) continue;
        shmctl(int(inode), IPC_RMID, nullptr);
    }
    fclose(maps);
}
