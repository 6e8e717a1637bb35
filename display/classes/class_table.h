// The object classes of the display: the one list of them, for the core to
// find a class by its code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/main/class_code.h"

struct class_record;

// One record per class code, in code order.
extern const class_record* const KX_class_table[];
extern const size_t KX_class_count;

// The class of a code; null when no class has it.
const class_record* KX_find_class(class_code code);

// Points the kernel's device input and its exit handler's GDI hook at the
// classes.
void display_classes_install();
