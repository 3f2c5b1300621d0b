/*
 * Scans for the first line that starts with "Name=" and returns the rest.
 */
#include "desktop_entry.h"

#include <fstream>

std::string entryName(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Name=", 0) == 0) return line.substr(5);
    return "";
}
