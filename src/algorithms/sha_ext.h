// SHA-1 and SHA-256 compression on the x86 SHA extensions, and the run-time
// choice between it and the portable code.
#ifndef VARNOK_ALGORITHMS_SHA_EXT_H
#define VARNOK_ALGORITHMS_SHA_EXT_H

#include <cstddef>
#include <cstdint>

// 1 when the processor has the SHA extensions, SSSE3 and SSE4.1, else 0.
int sha_ext_supported(void);

// 1 when SHA-1 and SHA-256 compress with the SHA extensions. Decided by
// CPUID on first use; later calls read the stored choice.
int sha_ext_active(void);

// For tests and benchmarks: 0 makes SHA-1 and SHA-256 use the portable
// code, any other value the SHA extensions where supported. Answers the
// choice now in force. Not to be called while other threads hash.
int sha_ext_select(int use);

// count consecutive 64-byte blocks into the state words; only to be called
// when sha_ext_supported() answers 1.
void sha1_blocks_shaext(uint32_t state[5], const uint8_t *blocks, size_t count);
void sha256_blocks_shaext(uint32_t state[8], const uint8_t *blocks, size_t count);

// Two independent SHA-1 compressions, one 64-byte block into each state,
// interleaved so that each fills the other's latency; the same as two calls
// of sha1_blocks_shaext. Only when sha_ext_supported() answers 1; where the
// choice is the portable code, callers compress one after the other.
void sha1_block_pair_shaext(uint32_t state0[5], const uint8_t block0[64], uint32_t state1[5],
                            const uint8_t block1[64]);

// The same for SHA-256: two independent compressions of one block each.
void sha256_block_pair_shaext(uint32_t state0[8], const uint8_t block0[64], uint32_t state1[8],
                              const uint8_t block1[64]);

#endif
