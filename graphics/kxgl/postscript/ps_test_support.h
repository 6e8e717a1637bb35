// What the tests of printed pages share: the file's text and lines, and
// Ghostscript's reading of it (its picture at 72 dots an inch, cropped to the
// declared box, and the box of every mark it finds).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"

namespace ps_test {

inline std::string read_file(const std::string& path) { return os_test::file_bytes<std::string>(path); }

// The lines of a text whose lines end with CR LF, without their ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Every LF comes after a CR and every CR before an LF.
inline bool only_crlf(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
  }
  return true;
}

inline bool have_ghostscript() { return system("gs --version >/dev/null 2>&1") == 0; }

// Runs a command; its standard output and error as one text, and whether
// it ended well.
inline bool run(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return false;
  char buffer[4096];
  size_t got;
  output->clear();
  while ((got = fread(buffer, 1, sizeof buffer, p)) > 0) output->append(buffer, got);
  const int status = pclose(p);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows from the top
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline Picture read_ppm(const std::string& path) {
  Picture p;
  std::ifstream f(path, std::ios::binary);
  // The header's numbers, with comment lines between them.
  auto number = [&f] {
    int value = 0;
    while (f >> std::ws && f.peek() == '#') f.ignore(1 << 20, '\n');
    f >> value;
    return value;
  };
  std::string magic;
  f >> magic;
  p.width = number();
  p.height = number();
  const int max = number();
  f.get();
  if (magic != "P6" || p.width <= 0 || p.height <= 0 || max != 255) return {};
  p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
  f.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  return f ? p : Picture{};
}

// Ghostscript's picture of an EPS file at 72 (or `dpi`) dots an inch,
// cropped to its bounding box; empty when it fails (its messages in *log).
inline Picture render(const std::string& eps, std::string* log, int dpi = 72) {
  const std::string ppm = eps + ".ppm";
  if (!run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r" + std::to_string(dpi) +
               " -sDEVICE=ppmraw -sOutputFile='" + ppm + "' '" + eps + "'",
           log))
    return {};
  Picture p = read_ppm(ppm);
  remove(ppm.c_str());
  return p;
}

struct Box {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};

// The box the file declares in its header; false without one.
inline bool declared_box(const std::string& text, Box* box) {
  const size_t at = text.find("%%BoundingBox:");
  return at != std::string::npos &&
         sscanf(text.c_str() + at, "%%%%BoundingBox: %lf %lf %lf %lf", &box->llx, &box->lly, &box->urx, &box->ury) == 4;
}

// The box of every mark Ghostscript's bbox device finds, to its hundredth of
// a point; false when the page holds none or Ghostscript fails.
inline bool marks_box(const std::string& eps, Box* box, std::string* log) {
  if (!run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + eps + "'", log)) return false;
  const size_t at = log->find("%%HiResBoundingBox:");
  if (at == std::string::npos ||
      sscanf(log->c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box->llx, &box->lly, &box->urx, &box->ury) != 4)
    return false;
  // The device's arithmetic leaves a millionth here and there.
  box->llx += 0.01;
  box->lly += 0.01;
  box->urx -= 0.01;
  box->ury -= 0.01;
  return true;
}

}  // namespace ps_test
