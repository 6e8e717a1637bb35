// Expansion of environment references ('$' and a name of letters, digits and
// '_') in paths and path lists.
#pragma once

// The expanded text in a static buffer that the next call reuses; null for a
// null or empty text. When a name is not defined the result is null and, when
// undefined_name is given, it receives that name (also in the buffer). A '$'
// that no name follows stays as it is.
char* kx_expand_env_vars(const char* text, char** undefined_name);
