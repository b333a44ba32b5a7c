// Wiping and constant-time comparison of secret bytes.
#ifndef VARNOK_ALGORITHMS_SECURE_MEMORY_H
#define VARNOK_ALGORITHMS_SECURE_MEMORY_H

#include <cstddef>

// Overwrites n bytes with zeros in a way the compiler may not drop.
void secure_wipe(void *p, std::size_t n);

// 1 when the n bytes at a and b are equal, else 0; the time taken depends
// only on n.
int ct_equal(const void *a, const void *b, std::size_t n);

// 1 when the NUL-terminated texts a and b are equal, else 0; the time taken
// depends only on the longer length, never on where they differ.
int ct_streq(const char *a, const char *b);

#endif
