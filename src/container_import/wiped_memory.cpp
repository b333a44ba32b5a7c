#include "container_import/wiped_memory.h"

#include "algorithms/secure_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The size sits in front of the block, in a header that keeps the block
// aligned as malloc's are.
constexpr std::size_t header = alignof(std::max_align_t) > sizeof(std::size_t)
                                   ? alignof(std::max_align_t)
                                   : sizeof(std::size_t);

wiped_free_observer observer_fn = nullptr;

// A page never written reads as zeros and needs no wiping; writing it would
// only make the system back it with memory (Expat's buffers are often far
// larger than what they held).
constexpr std::size_t page = 4096;
const unsigned char zero_page[page] = {};

void wipe_written(unsigned char *bytes, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += page) {
        const std::size_t n = size - at < page ? size - at : page;
        if (std::memcmp(bytes + at, zero_page, n) != 0)
            secure_wipe(bytes + at, n);
    }
}

unsigned char *base_of(void *block)
{
    return static_cast<unsigned char *>(block) - header;
}

std::size_t size_of(void *block)
{
    std::size_t size;
    std::memcpy(&size, base_of(block), sizeof size);
    return size;
}

} // namespace

void *wiped_malloc(std::size_t size)
{
    if (size > SIZE_MAX - header)
        std::abort();
    unsigned char *base = static_cast<unsigned char *>(std::malloc(header + size));
    if (base == nullptr)
        std::abort();
    std::memcpy(base, &size, sizeof size);
    return base + header;
}

void *wiped_realloc(void *block, std::size_t size)
{
    void *grown = wiped_malloc(size);
    if (block != nullptr) {
        const std::size_t old = size_of(block);
        std::memcpy(grown, block, old < size ? old : size);
        wiped_free(block);
    }
    return grown;
}

void wiped_free(void *block)
{
    if (block == nullptr)
        return;
    const std::size_t size = size_of(block);
    wipe_written(static_cast<unsigned char *>(block), size);
    if (observer_fn != nullptr)
        observer_fn(block, size);
    std::free(base_of(block));
}

void set_wiped_free_observer(wiped_free_observer observer)
{
    observer_fn = observer;
}
