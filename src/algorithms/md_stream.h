// Streaming shared by the digests with 64-byte blocks (MD4, MD5, SHA-1,
// SHA-256, SM3): byte count, pending block and final padding are the same
// in all of them; only the compression function and the byte order of the
// length differ.
#ifndef VARNOK_ALGORITHMS_MD_STREAM_H
#define VARNOK_ALGORITHMS_MD_STREAM_H

#include <cstddef>
#include <cstdint>

// Compresses count consecutive 64-byte blocks into state.
typedef void (*md_blocks_fn)(uint64_t *state, const uint8_t *blocks, size_t count);

// Absorbs len bytes; nothing when len <= 0. total[0] counts bytes modulo
// 2^32, its wrap carries into total[1]; buffer holds the unfinished block.
void md_stream_update(uint64_t total[2], uint64_t *state, uint8_t buffer[64], const uint8_t *data,
                      int len, md_blocks_fn blocks);

// Appends 0x80, zeros and the 64-bit message length in bits (big-endian
// when big_endian is non-zero, else little-endian) and compresses the rest.
void md_stream_finish(const uint64_t total[2], uint64_t *state, uint8_t buffer[64],
                      md_blocks_fn blocks, int big_endian);

#endif
