/*
 * Buffers message bytes into 64-byte blocks and applies the closing padding for a compression
 * function passed in by the caller. The fill level of the buffer is not stored but derived from
 * the byte count, so both must start from the same reset context.
 */
#include "algorithms/md_stream.h"

#include "algorithms/byte_order.h"

#include <cstring>

void md_stream_update(uint64_t total[2], uint64_t *state, uint8_t buffer[64], const uint8_t *data,
                      int len, md_blocks_fn blocks)
{
    if (len <= 0)
        return;
    size_t n = (size_t)len;
    size_t used = (size_t)(total[0] & 63);
    total[0] = (total[0] + n) & 0xffffffffu;
    // A sum smaller than n means the 32-bit count wrapped: 0xffffffff + 2 leaves 1 and carries.
    if (total[0] < n)
        total[1]++;

    if (used != 0) {
        size_t fill = 64 - used;
        if (n < fill) {
            std::memcpy(buffer + used, data, n);
            return;
        }
        std::memcpy(buffer + used, data, fill);
        blocks(state, buffer, 1);
        data += fill;
        n -= fill;
    }
    // Full blocks are compressed straight from the input without copying.
    if (n >= 64) {
        blocks(state, data, n / 64);
        data += n & ~(size_t)63;
        n &= 63;
    }
    if (n != 0)
        std::memcpy(buffer, data, n);
}

void md_stream_finish(const uint64_t total[2], uint64_t *state, uint8_t buffer[64],
                      md_blocks_fn blocks, int big_endian)
{
    // Bytes times 8 across two words: 0x20000000 bytes give high 1, low 0.
    uint32_t high = (uint32_t)((total[1] << 3) | (total[0] >> 29));
    uint32_t low = (uint32_t)(total[0] << 3);
    size_t used = (size_t)(total[0] & 63);

    buffer[used++] = 0x80;
    // A tail of 55 bytes still leaves room for the length; 56 needs another block.
    if (used > 56) {
        std::memset(buffer + used, 0, 64 - used);
        blocks(state, buffer, 1);
        used = 0;
    }
    std::memset(buffer + used, 0, 56 - used);
    if (big_endian) {
        store_be32(buffer + 56, high);
        store_be32(buffer + 60, low);
    } else {
        store_le32(buffer + 56, low);
        store_le32(buffer + 60, high);
    }
    blocks(state, buffer, 1);
}
