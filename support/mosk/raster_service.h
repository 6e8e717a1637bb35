// The raster converter service: a "RASTER" row of the service registry whose
// entry turns one picture file into an uncompressed BMP file beside it. The
// raster cache and the converter plug-ins share the entry's form through here.
#pragma once

// Converts the named file; gives the name of the BMP written, allocated with
// malloc and owned by the caller (release it with free), or null when
// nothing usable was written.
using raster_converter_fn = char* (*)(const char* name);
