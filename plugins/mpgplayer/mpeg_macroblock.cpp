// The macroblock layer: address increment, type, quantiser, motion codes and
// pattern, then each block through parsing and reconstruction.
#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_stream.h"

namespace {

inline bool luminance_only(int output_type) {
  switch (output_type) {
    case 6:
    case 10:
    case 11:
    case 14:
    case 17:
    case 18:
      return true;
    default:
      return false;
  }
}

inline int motion_code(MpegStream* s) {
  const mpeg_vlc& e = motion_code_table[mpeg_show(s, 11)];
  mpeg_flush(s, e.length);
  return e.value;
}

inline void read_motion(MpegStream* s, uint32_t f, uint32_t r_size, int32_t& h_code,
                        int32_t& h_r, int32_t& v_code, int32_t& v_r) {
  h_code = motion_code(s);
  h_r = (f != 1 && h_code != 0) ? static_cast<int32_t>(mpeg_get(s, static_cast<int>(r_size))) : 0;
  v_code = motion_code(s);
  v_r = (f != 1 && v_code != 0) ? static_cast<int32_t>(mpeg_get(s, static_cast<int>(r_size))) : 0;
}

}  // namespace

int ParseMacroblock(MpegStream* s) {
  const int total = s->mb_width * s->mb_height;
  for (;;) {
    const mpeg_vlc& e = mb_addr_inc_table[mpeg_show(s, 11)];
    mpeg_flush(s, e.length);
    if (e.length == 0) {
      s->mb_address += 1;
      break;
    }
    if (e.value == 35) {
      s->mb_address += 33;
      // A run of escapes beyond the picture cannot come back into it.
      if (s->mb_address >= total) return -1;
      continue;
    }
    if (e.value == 34) continue;
    s->mb_address += e.value;
    break;
  }
  if (s->mb_address > total - 1 || s->mb_address < 0) return -1;

  if (s->mb_address - s->prev_mb_address > 1) {
    if (s->picture_type == 2) {
      SkipPMacroblocks(s);
    } else if (s->picture_type == 3) {
      SkipBMacroblocks(s);
    }
  }
  s->prev_mb_address = s->mb_address;

  int quant = 0, forward = 0, backward = 0, pattern = 0;
  if (s->picture_type == 1) {
    uint32_t two = mpeg_show(s, 2);
    if (two & 2) {
      mpeg_flush(s, 1);
    } else if (two == 1) {
      quant = 1;
      mpeg_flush(s, 2);
    }
    s->mb_intra = 1;
  } else {
    const mpeg_mb_type& t =
        (s->picture_type == 2 ? mb_type_p_table : mb_type_b_table)[mpeg_show(s, 6)];
    // The invalid code: no flags to decode the macroblock with.
    if (t.length == 0) return -1;
    mpeg_flush(s, t.length);
    quant = t.quant;
    forward = t.forward;
    backward = t.backward;
    pattern = t.pattern;
    s->mb_intra = t.intra;
  }
  if (quant == 1) s->quant_scale = static_cast<int32_t>(mpeg_get(s, 5));
  if (forward) {
    read_motion(s, s->forw_f, s->forw_r_size, s->h_forw_code, s->h_forw_r, s->v_forw_code,
                s->v_forw_r);
  }
  if (backward) {
    read_motion(s, s->back_f, s->back_r_size, s->h_back_code, s->h_back_r, s->v_back_code,
                s->v_back_r);
  }
  if (pattern) {
    const mpeg_vlc& c = cbp_table[mpeg_show(s, 9)];
    mpeg_flush(s, c.length);
    s->cbp = c.value < 0 ? 0 : c.value;
  } else {
    s->cbp = 0;
  }

  int fr = 0, fd = 0, br = 0, bd = 0;
  if (s->picture_type == 2) {
    if (forward) {
      ReconstructForwardVector(&fr, &fd, s);
    } else {
      s->prev_right_forw = s->prev_down_forw = 0;
    }
  } else if (s->picture_type == 3) {
    if (!s->mb_intra) {
      if (forward) {
        ReconstructForwardVector(&fr, &fd, s);
      } else {
        fr = s->prev_right_forw;
        fd = s->prev_down_forw;
      }
      if (backward) {
        ReconstructBackwardVector(&br, &bd, s);
      } else {
        br = s->prev_right_back;
        bd = s->prev_down_back;
      }
      s->prev_forw = forward;
      s->prev_back = backward;
    } else {
      s->prev_right_forw = s->prev_down_forw = s->prev_right_back = s->prev_down_back = 0;
    }
  }

  // The per-macroblock ordered dither: a B macroblock without residual that
  // predicts from one side takes its output from that reference's as it
  // stands, and needs no samples, since no picture predicts from a B
  // picture.
  const bool marking = s->output_type == 13 && s->mb_flags;
  if (marking && s->picture_type == 3 && s->cbp == 0 && !s->mb_intra && !(forward && backward) &&
      MpegCopyMacroblockOutput(s, s->mb_address, forward, fr, fd, backward, br, bd)) {
    return 1;
  }

  s->block_error = 0;
  const int blocks = luminance_only(s->output_type) ? 4 : 6;
  for (int i = 0; i < blocks; i++) {
    bool coded = (s->cbp & (0x20 >> i)) != 0;
    int zero = (!s->mb_intra && !coded) ? 1 : 0;
    if (!zero) ParseBlock(i, s);
    if (s->mb_intra) {
      ReconIntraBlock(s, i);
      // The block has moved the reader on to the next start code.
      if (s->block_error) return 1;
    } else if (forward && backward) {
      ReconBidirBlock(s, i, fr, fd, br, bd, zero);
    } else if (forward || s->picture_type == 2) {
      ReconForwardBlock(s, i, fr, fd, zero);
    } else if (backward) {
      ReconBackwardBlock(s, i, br, bd, zero);
    }
  }
  if (blocks == 4) {
    for (int i = 4; i < 6; i++) {
      if (s->mb_intra || (s->cbp & (0x20 >> i))) SkipBlock(i, s);
    }
  }
  // A P macroblock without residual is its reference moved by its vector:
  // its samples were rebuilt above for the pictures that predict from it,
  // its output is the reference's output moved the same way. Every other
  // macroblock keeps the mark of conversion its picture began with.
  if (marking && s->picture_type == 2 && s->cbp == 0 && !s->mb_intra) {
    MpegCopyMacroblockOutput(s, s->mb_address, 1, fr, fd, 0, 0, 0);
  }
  if (s->mb_intra) s->last_intra_address = s->mb_address;
  return 1;
}
