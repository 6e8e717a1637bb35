// What the channel table keeps per frame instance: the list of the frame's
// LOCAL channel copies (chained through their next-LOCAL field), and the
// frame's chain of nested frames.
#pragma once

struct Chan_Record;
struct gnode;

Chan_Record* KX_frame_local_chans(gnode* frame);
void KX_set_frame_local_chans(gnode* frame, Chan_Record* first);
// Called when the frame's copies leave the channel list.
void KX_forget_frame_local_chans(gnode* frame);
void KX_forget_all_frame_local_chans();
// The next frame embedded through a Reference, or null.
gnode* KX_nested_frame(gnode* frame);
