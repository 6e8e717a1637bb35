/*
 * Creates Reference objects and closes them once the frame they embed is built. Creation starts
 * the object with the Reference class record and keeps its description. Finishing works on the
 * current node: it rebuilds the name table from the first child and, when that child is a frame,
 * adds the frame's collectors before the node is ended.
 */
#include "display/classes/reference.h"

#include "display/model/class_record.h"
#include "display/plugs/collectors.h"
#include "display/model/frame_instance.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"

void KX_reference_create(reference_object* reference, const reference_desc* desc) {
  KX_start_object(reference, &KX_reference_class, desc);
  reference->class_descriptor = desc;
}

void KX_finish_reference() {
  gnode* current = KX_get_current_gnode();
  // Any other current node is left open, since nothing is ended on this path.
  if (KX_class_code(current) != KX_CLASS_REFERENCE) return;
  auto* reference = static_cast<reference_object*>(current);
  reference->names = name_hash{};
  // A first child that is no object adds nothing, but the node is still ended.
  if (gobject* frame = KX_as_object(reference->first_child)) {
    KX_add_to_table(&reference->names, frame);
    if (frame->cls->class_code == KX_CLASS_FRAME) KX_add_frame_collectors(static_cast<frame_instance*>(frame));
  }
  KX_end_object_gnode();
}

const class_record KX_reference_class = {
    .class_code = KX_CLASS_REFERENCE,
    .class_name = "Reference",
    .own_viewport = 0,
    .plug_count = 0,
    .flags = KX_CLASS_HOLDS_NAMES | KX_CLASS_EMBEDS_FRAME,
    .input_code = 22,  // P_REF
    .message_name = "Reference",
};
