// The compressor service: raster data compiled into the application is kept
// compressed and unpacked through a "COMPRESSOR" row of the service registry,
// whose entry function gives this descriptor. The registry's users and the
// plug-ins that provide it share the descriptor through here.
#pragma once

#include <cstdint>

struct Compressor_Desc;

// Both take the destination's capacity in *destination_length and leave the
// bytes written there; 1 on success, else 0.
using compressor_pack_fn = int32_t (*)(Compressor_Desc* compressor, uint8_t* destination,
                                       uint32_t* destination_length, const uint8_t* source, uint32_t source_length);

struct Compressor_Desc {
  void* private_data;
  uint32_t overhead;  // a destination for n bytes holds n * size_factor + overhead
  float size_factor;
  compressor_pack_fn compress;
  void (*release)(Compressor_Desc* compressor);
  compressor_pack_fn uncompress;
};

// A row's entry function (service registry field 3).
using compressor_entry_fn = Compressor_Desc* (*)();
