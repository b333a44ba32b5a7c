// Heap blocks that know their size, so that releasing one wipes all of it:
// for memory that holds document text (secrets among it) but whose releaser
// cannot tell how much was written, such as Expat's buffers, or that grows,
// such as the chunks a container file is read in.
#ifndef VARNOK_CONTAINER_IMPORT_WIPED_MEMORY_H
#define VARNOK_CONTAINER_IMPORT_WIPED_MEMORY_H

#include <cstddef>

// size bytes (not cleared); aborts when memory runs out, as alloc_zeroed
// does. Release with wiped_free.
void *wiped_malloc(std::size_t size);
// A block of size bytes holding the first bytes of block (as many as both
// have); block itself is wiped and released. NULL block: wiped_malloc.
void *wiped_realloc(void *block, std::size_t size);
// Wipes the whole block, then releases it; accepts NULL.
void wiped_free(void *block);

// For tests: called with every block's bytes after they are wiped and
// before they are released (NULL: nothing is called).
typedef void (*wiped_free_observer)(const void *bytes, std::size_t size);
void set_wiped_free_observer(wiped_free_observer observer);

#endif
