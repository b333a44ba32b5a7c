// Hexadecimal text to bytes and bytes to lowercase or uppercase hexadecimal
// text, bounded by the caller's capacity and without validation.
#ifndef VARNOK_ALGORITHMS_HEX_H
#define VARNOK_ALGORITHMS_HEX_H

#include <cstdint>

// Reads pairs of characters of str (str_len characters) into out while
// fewer than *out_len bytes are written; a character that is not a hex digit
// counts as 0 and a last odd character is dropped.  Sets *out_len to the
// bytes written and answers out.
uint8_t *hex_to_bin(const char *str, uint32_t str_len, uint8_t *out, uint32_t *out_len);

// Writes as many whole bytes of in as the capacity *out_len (NUL included)
// allows, as lowercase text, and a NUL.  When the text fills the capacity
// exactly, its last character gives way to the NUL.  Sets *out_len to the
// text length and answers out.  A capacity of 0 writes nothing.
char *bin_to_hex(const uint8_t *in, uint32_t in_len, char *out, uint32_t *out_len);

// bin_to_hex with uppercase letters.
char *bin_to_hex_upper(const uint8_t *in, uint32_t in_len, char *out, uint32_t *out_len);

#endif
