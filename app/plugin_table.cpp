// The static plug-in table: every service the run-time uses is linked into
// the program and handed to the service registry before anything else
// starts. Rows in the form the registry's own source writer gives them.
#include "app/generated_app.h"
#include "graphics/freetype/freetype_font.h"
#include "graphics/microtype/microtype_font.h"
#include "plugins/aviplayer/aviplayer.h"
#include "plugins/compressor/compressor.h"
#include "plugins/gif2bmp/gif2bmp.h"
#include "plugins/jpg2bmp/jpg2bmp.h"
#include "plugins/mpgplayer/mpeg_player.h"
#include "plugins/pcx2bmp/pcx2bmp.h"
#include "plugins/tif2bmp/tif2bmp.h"
#include "plugins/uime/uime.h"
#include "plugins/waveplayer/wave_player.h"
#include "plugins/wmf2bmp/wmf2bmp.h"
#include "plugins/xrs2bmp/xrs2bmp.h"
#include "support/mosk/mosk.h"

namespace {

// The font loaders that are not built into this program: their rows stay in
// the table, and their entry gives no loader.
void* absent_service() { return nullptr; }

// Turns any service function, whatever its signature, into the registry's one entry type, so every
// row fits a single column. Whoever fetches an entry must cast it back to the function's real type
// before calling it, as the tests do for the font loaders, the compressor and the players.
template <typename F>
mosk_entry entry(F function) {
  return reinterpret_cast<mosk_entry>(function);
}

// Columns in order: type, entry name, entry, extension, description, major and minor version,
// library, use count, module and spare. Each row starts with a use count of 1 and no module, so
// its entry is usable at once. One function may back several rows: wmf2bmp serves both .emf and
// .wmf. The X and PostScript font rows keep their names and extensions but point at
// absent_service, so their loader gives null. The all-null last row ends the table, leaving 22
// live rows.
Mosk_List my_list[] = {
    {"RASTER", "pcx2bmp", entry(pcx2bmp), ".pcx", "PaintBrush Format", 1, 0, "pcx2bmp", 1, nullptr, 0},
    {"RASTER", "gif2bmp", entry(gif2bmp), ".gif", "Graphic Interchange Format", 1, 0, "gif2bmp", 1, nullptr, 0},
    {"RASTER", "jpg2bmp", entry(jpg2bmp), ".jpg", "Joint Photographic Experts's Group", 1, 0, "jpg2bmp", 1, nullptr,
     0},
    {"RASTER", "tif2bmp", entry(tif2bmp), ".tif", "Tag Image File Format", 1, 0, "tif2bmp", 1, nullptr, 0},
    {"RASTER", "xrs2bmp", entry(xrs2bmp), ".XRS", "X-Window Dump File Format", 1, 0, "xrs2bmp", 1, nullptr, 0},
    {"RASTER", "wmf2bmp", entry(wmf2bmp), ".emf", "Enhanced Windows Meta File Format", 1, 0, "wmf2bmp", 1, nullptr,
     0},
    {"RASTER", "wmf2bmp", entry(wmf2bmp), ".wmf", "Windows Meta File Format", 1, 0, "wmf2bmp", 1, nullptr, 0},
    {"UIME", "UIME_wininit", entry(UIME_wininit), ".xxx", "Simple Unicode Input Method Editor", 1, 0, "uime", 1,
     nullptr, 0},
    {"UIME", "UIME_kxinit", entry(UIME_kxinit), ".xxx", "TQX Standard Input Method Editor", 1, 0, "uime", 1, nullptr,
     0},
    {"UIME", "UIME_asianinit", entry(UIME_asianinit), ".xxx", "TQX Asian Input Method Editor", 1, 0, "uime", 1,
     nullptr, 0},
    {"AUDIO", "AP_init", entry(AP_init), ".wav", "Uncompressed Wave Player", 1, 0, "waveplayer", 1, nullptr, 0},
    {"VIDEO", "KX_init", entry(KX_init), ".avi", "NT Uncompressed AVI Player", 1, 0, "aviplayer", 1, nullptr, 0},
    {"VIDEO", "MVP_init", entry(MVP_init), ".mpg", "MPEG-1 Player", 1, 0, "mpgplayer", 1, nullptr, 0},
    {"FONT", "OGLFreeTypeCreateFontLoader", entry(OGLFreeTypeCreateFontLoader), ".ttf", "FreeType Truetype for OpenGL", 1, 0,
     "freetype", 1, nullptr, 0},
    {"FONT", "DCFreeTypeCreateFontLoader", entry(DCFreeTypeCreateFontLoader), ".ttf", "FreeType Truetype for WinGDI", 1, 0,
     "freetype", 1, nullptr, 0},
    {"FONT", "UXFreeTypeCreateFontLoader", entry(absent_service), ".ttf", "FreeType Truetype for X", 1, 0,
     "freetype", 1, nullptr, 0},
    {"FONT", "PSFreeTypeCreateFontLoader", entry(absent_service), ".ttf", "FreeType Truetype for PostScript", 1, 0,
     "freetype", 1, nullptr, 0},
    {"FONT", "OGLMicroTypeCreateFontLoader", entry(OGLMicroTypeCreateFontLoader), ".fco", "MicroType for OpenGL", 1, 0,
     "microtype", 1, nullptr, 0},
    {"FONT", "DCMicroTypeCreateFontLoader", entry(DCMicroTypeCreateFontLoader), ".fco", "MicroType for WinGDI", 1, 0,
     "microtype", 1, nullptr, 0},
    {"FONT", "UXMicroTypeCreateFontLoader", entry(absent_service), ".fco", "MicroType for X", 1, 0, "microtype", 1,
     nullptr, 0},
    {"FONT", "PSMicroTypeCreateFontLoader", entry(absent_service), ".fco", "MicroType for PostScript", 1, 0,
     "microtype", 1, nullptr, 0},
    {"COMPRESSOR", "Compressor_Zlib", entry(Compressor_Zlib), ".zlib", "Generic Compressor using ZLib", 1, 0,
     "compressor", 1, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0},
};

}  // namespace

// Hands the table to the registry as a static configuration and returns the registry's result. The
// tests expect 22, the row count, on the first call, and MOSK_ERR_INITIALISED on any later call
// until mosk_terminate; a configuration file is then refused as well. The table has static
// storage, so it lasts as long as the program.
int KX_init_mosk() { return mosk_initialize(my_list, MOSK_ENUM_STATIC_CFG); }
