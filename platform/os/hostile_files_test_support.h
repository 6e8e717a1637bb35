// For tests: one of each thing that may stand where the run expects a plain
// file it may read, each with the reason the safe opener gives for it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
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

// What may stand where the run writes a file, each with the reason the safe
// opener gives: a link to a file of the user's, a named pipe that nobody
// reads and a directory. None of them may be written to, through or over.
inline constexpr hostile_file kx_hostile_outputs[] = {
    {"link", "it is a link"},
    {"pipe", "it is a named pipe"},
    {"directory", "it is a directory"},
};

// The text of the file a hostile output's link leads to.
inline constexpr const char* kx_link_target_text = "the user's own file\n";

// Makes h at path; a link leads to path + ".target", which holds
// kx_link_target_text. False when it could not be made.
inline bool make_hostile_output(const std::string& path, const hostile_file& h) {
  const std::string kind = h.name;
  if (kind == "pipe") return mkfifo(path.c_str(), 0600) == 0;
  if (kind == "directory") return mkdir(path.c_str(), 0700) == 0;
  std::ofstream(path + ".target") << kx_link_target_text;
  return symlink((path + ".target").c_str(), path.c_str()) == 0;
}

// Whether h at path is as make_hostile_output left it: the same kind of
// thing, the link's target with its text, the directory empty.
inline bool hostile_output_untouched(const std::string& path, const hostile_file& h) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  const std::string kind = h.name;
  if (kind == "pipe") return S_ISFIFO(st.st_mode);
  if (kind == "directory") return S_ISDIR(st.st_mode) && st.st_nlink == 2;
  std::ifstream target(path + ".target");
  std::stringstream text;
  text << target.rdbuf();
  return S_ISLNK(st.st_mode) && text.str() == kx_link_target_text;
}
