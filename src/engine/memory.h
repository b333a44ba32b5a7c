// Allocation helpers shared by the token engine and the container code.
#ifndef VARNOK_ENGINE_MEMORY_H
#define VARNOK_ENGINE_MEMORY_H

#include <cstddef>

// size bytes of zeros from malloc; NULL for size 0; aborts when memory runs
// out. Release with free.
void *alloc_zeroed(std::size_t size);

// Copy of text in alloc_zeroed memory; NULL for a NULL or empty text.
char *dup_string(const char *text);

// Wipes and releases a heap text that may hold a secret; *text becomes NULL.
// Accepts *text NULL.
void free_wiped_text(char **text);

#endif
