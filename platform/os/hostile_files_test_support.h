// For tests: one of each thing that may stand where the run expects a plain
// file it may read, each with the reason the safe opener gives for it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

struct hostile_file {
  const char* name;
  const char* why;
};

inline constexpr hostile_file kx_hostile_files[] = {
    {"pipe", "it is a named pipe"},
    {"directory", "it is a directory"},
    {"zero", "it is a device"},
    {"dangling", "it is a link to a file that does not exist"},
    {"loop", "it is a link that leads back to itself"},
    {"huge", "it is larger than the run reads"},
};

// Makes them in the folder dir ending in '/'; "dangling" points at
// "nowhere", "huge" is sparse. False when one could not be made.
inline bool make_hostile_files(const std::string& dir) {
  const std::string huge = dir + "huge";
  return mkfifo((dir + "pipe").c_str(), 0600) == 0 && mkdir((dir + "directory").c_str(), 0700) == 0 &&
         symlink("/dev/zero", (dir + "zero").c_str()) == 0 &&
         symlink((dir + "nowhere").c_str(), (dir + "dangling").c_str()) == 0 &&
         symlink((dir + "loop").c_str(), (dir + "loop").c_str()) == 0 && close(creat(huge.c_str(), 0600)) == 0 &&
         truncate(huge.c_str(), off_t{300} << 20) == 0;
}
