// What the display model uses of the event generator.
#pragma once

// The action-trace prefix (the root CRT's window name) on the trace hook.
void KX_print_trace_prefix();
// Generates the ATN event SELECT for an object named by frame and object part.
void Generate_Select(const char* device_lu, const char* object);
