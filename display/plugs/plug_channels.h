// What the display asks of the channel layer above it: the plug layer reads
// and writes channel members and binds plug entries to channels through
// these slots, and the frames, the help mode and the prototype reach the
// channel table, the action-routine forwarding and the Stimulation clock.
// The display never looks inside a channel record: it only hands the
// records back.
#pragma once

#include <cstdint>

struct Chan_Record;
struct Plug_Entry;
struct frame_instance;
struct gnode;
struct gobject;

struct kx_plug_channel_service {
  // The read behind every typed plug read, from the entry's bound element:
  // when always is 0 only a channel changed since that iteration is read
  // (-1 reads always). n elements of type, as they reach past the member but
  // never past the channel's data. Returns a KX_PLUG_* status; got: the
  // elements read. The entry has a channel.
  int (*read)(Plug_Entry* entry, int32_t since, void* destination, int32_t type, int32_t n,
              int32_t always, int32_t* got);
  // The entry's element count, cut to what the channel's data holds from
  // the bound element.
  int32_t (*whole_count)(const Plug_Entry* entry);
  // Writes count elements of source_type into the bound member; nothing
  // while the channel is held.
  void (*send)(Plug_Entry* entry, int32_t source_type, const void* source, int32_t count);
  // Where the entry's bound element lies in the channel's data, for those
  // that read and write it in place (GDI drivers); null when the element
  // lies outside the data. The entry has a channel.
  void* (*data_address)(const Plug_Entry* entry);

  // The channel a plug of an object in frame binds to: the frame's copy of
  // a LOCAL channel (null when it has none), else the channel itself.
  Chan_Record* (*frame_channel)(Chan_Record* channel, gnode* frame);
  // The channel's side of a binding made in the entry: the entry follows
  // the mappings of the References around frame out to the outermost
  // channel, and the channel counts its new reader (receive) or writer and
  // starts exchanging it with peers. The entry loses its channel when the
  // channel refuses it.
  void (*bind)(Plug_Entry* entry, gnode* frame, gobject* object, int32_t receive);
  // Takes the entry's channel away, the channel counting one reader or
  // writer less.
  void (*unbind)(Plug_Entry* entry, int32_t receive);
  int (*is_local)(const Chan_Record* channel);
  int (*is_queued)(const Chan_Record* channel);
  // Every plug read of the channel reports a change (value 1) or not.
  void (*set_always_new)(Chan_Record* channel, int32_t value);
  // Whether the receive pass has anything to read: a channel written since
  // the last pass or one that is always new. Starts a new pass's count.
  int (*receive_due)();

  // Takes the frame's LOCAL channel copies (and its nested frames') out of
  // the channel list when the frame is removed.
  void (*release_frame_chans)(frame_instance* frame);
  // The prototype's generated channels (null-terminated) become the table.
  void (*init_table)(Chan_Record* const* records);
  // Pauses (1) or resumes (0) the Stimulation clock.
  void (*pause_stimulation)(int flag);
};

// Null until the channel layer is installed; without it no plug is bound to
// a channel, frames have no channels and every call runs here.
extern const kx_plug_channel_service* kx_plug_channels;
