// The object classes of the display: the one list of them, for the core to
// find a class by its code (declared with the class record).
#pragma once

#include "display/model/class_record.h"

// Points the kernel's device input and its exit handler's GDI hook at the
// classes.
void display_classes_install();
