// WAVE files for the wave player's tests: put together byte by byte, or made
// by the ffmpeg program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/waveplayer/wave_file.h"

wave_format wave_pcm(uint16_t channels, uint32_t rate, uint16_t bits);

// A RIFF WAVE file's bytes: the format's 16 bytes in a "fmt " chunk of
// fmt_size (16 when 0; the rest zeros), extra chunks before it, then the
// data chunk whose size field says data_size (the data's own size when
// ~0u).
struct wave_bytes_options {
  uint32_t fmt_size = 16;
  std::vector<uint8_t> before_fmt;  // whole chunks, as bytes
  uint32_t data_size = ~0u;
  bool no_data_chunk = false;
};
std::vector<uint8_t> wave_bytes(const wave_format& f, const std::vector<uint8_t>& data,
                                const wave_bytes_options& o = {});

// A file in the test's temporary folder, unique to this process.
std::string wave_temp_path(const std::string& name);
std::string wave_write_temp(const std::string& name, const std::vector<uint8_t>& bytes);

// Runs ffmpeg to make a 16-bit PCM WAVE file of seconds of the aevalsrc
// expression (channels separated by '|'); false when ffmpeg is missing or
// fails.
bool wave_ffmpeg(const std::string& path, const std::string& expression, uint32_t rate, double seconds);

// The samples of a 16-bit WAVE file, read through the file routines.
std::vector<int16_t> wave_samples16(const std::string& path);

// Interleaved stereo samples of a raw 16-bit output file.
std::vector<int16_t> wave_read_raw16(const std::string& path);
