// base64 (RFC 4648 alphabet, "=" padding) with a size protocol for caller
// buffers.  The decoder does not validate: it is meant for texts the library
// wrote itself, whose integrity something else (a CRC) checks.
#ifndef VARNOK_ALGORITHMS_BASE64_H
#define VARNOK_ALGORITHMS_BASE64_H

#include <cstdint>

// Encodes slen bytes.  slen of 0 or below answers 0 and touches nothing (no
// NUL is written).  When *dlen is below the text length plus its NUL, sets
// *dlen to that size and answers -1, writing nothing; otherwise writes the
// text and a NUL, sets *dlen to the text length and answers 0.  An input
// whose text would not fit an int-sized buffer, or a NULL pointer, answers
// -1 and touches nothing.
int base64_encode(char *dst, int *dlen, const uint8_t *src, int slen);

// Decodes slen characters.  slen of 0 or below answers 0 and touches
// nothing.  The capacity needed is (slen * 6 + 7) / 8, counting every
// character ("QQ==" needs 3 although it yields 1 byte); when *dlen is below
// it, sets *dlen to it and answers -1.  Otherwise every character counts:
// "=" is 0 and takes one byte off the groups that follow, any character
// outside the alphabet (line breaks, blanks, bytes 0x80-0xFF) is 63, and a
// last group of 1-3 characters yields nothing.  Sets *dlen to the bytes
// written and answers 0.  A NULL pointer answers -1 and touches nothing.
int base64_decode(uint8_t *dst, int *dlen, const char *src, int slen);

#endif
