// The strict base64 of the key-container code: RFC 4648 alphabet with "="
// padding; decoding refuses any other character, written texts are cut into
// lines of 64 characters. Results are heap buffers released with free.
#ifndef VARNOK_CONTAINER_IMPORT_KC_BASE64_H
#define VARNOK_CONTAINER_IMPORT_KC_BASE64_H

#include <cstdint>

// 4 * ceil(len / 3) characters and a NUL; NULL for NULL data, len 0, or a
// text too long for an int.
char *base64_encode_alloc(const unsigned char *data, unsigned len);

// Decodes the first len characters of text, which must all be in the
// alphabet (len a multiple of 4, not beyond the text's end) but for one or
// two "=" of padding at the very end. NULL on any fault, an "=" elsewhere
// too; otherwise 3 * len / 4 bytes less the padding, their count in
// *out_len when out_len is not NULL.
unsigned char *base64_decode_alloc(const char *text, unsigned len, uint32_t *out_len);

// Decodes a text as read from a document: every line (split at "\n") is
// trimmed of " \t\n\r\v\f" and the lines are joined before the strict
// decode. NULL for a NULL or empty text, len 0 or below, nothing left after
// trimming, or a decoding fault.
unsigned char *base64_decode_text(const char *text, int len, uint32_t *out_len);

// The base64 text in lines of 64 characters, each complete line followed by
// "\n" and a shorter rest without one. NULL for NULL data, len 0 or below,
// or an encoding failure.
char *base64_encode_lines(const unsigned char *data, int len);

#endif
