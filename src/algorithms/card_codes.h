// Codes of printed code cards: HOTP codes and alphanumeric HA codes, each
// only for counters inside the card's range.
#ifndef VARNOK_ALGORITHMS_CARD_CODES_H
#define VARNOK_ALGORITHMS_CARD_CODES_H

#include <cstdint>

// Counters c with base <= c < base + count are valid (no wrap past 2^64).
struct otp_range_params {
    uint64_t base;
    uint32_t count;
    uint32_t hash_id;
    uint32_t length; // characters of an HA code
    uint32_t mode;   // HA character set: 1 digits, 2 digits and capitals, else capitals
    uint32_t digits; // digits of a numeric code
};

// length characters read from the HMAC of the counter (8 bytes big-endian),
// starting 4 bytes after the dynamic-truncation offset and wrapping round
// the digest, then a NUL; out needs length + 1 bytes. A refused key gives
// the empty text. Returns out.
char *alnum_code(const uint8_t *key, uint32_t key_len, uint64_t counter, uint32_t hash_id,
                 uint32_t length, uint32_t mode, char *out);

// 0 with the code of counter in out; -1, leaving out untouched, for a counter
// outside the range (or a NULL p); -1 with the empty text for a refused key.
int hotp_generate_in_range(const otp_range_params *p, const uint8_t *key, uint32_t key_len,
                           uint64_t counter, char *out);
int hacode_generate(const otp_range_params *p, const uint8_t *key, uint32_t key_len,
                    uint64_t counter, char *out);

#endif
