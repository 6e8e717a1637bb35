// References: objects through which one frame embeds another.
#pragma once

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;

// names: the frame it embeds.
struct reference_object : gcontainer {};

extern const class_record KX_reference_class;

void KX_reference_create(reference_object* reference, const reference_desc* desc);
// Ends the Reference being built once the frame it embeds is complete.
void KX_finish_reference();
