// The token record's text form: base64 of a versioned big-endian binary
// record with length-prefixed texts, RC4-enciphered key fields and a CRC-16.
// Texts of an older layout (no version, no CRC, fewer fields) are read too.
#ifndef VARNOK_ENGINE_RECORD_CODEC_H
#define VARNOK_ENGINE_RECORD_CODEC_H

#include "varnok.h"

// Writes the text form of rec and its NUL into text (capacity bytes).
// key_len and k2_len above 64 are set to 64 in rec; nothing else of rec
// changes, its keys stay plain.  A value wider than its stored bytes keeps
// its low bits (encode_pdata refuses the ones that must stay whole, and keys
// that do not match their check values).  Answers 1 for a NULL argument or
// when the text does not fit (then nothing is written), else 0.
int encode_token_record(pdata *rec, char *text, int capacity);

// Whether every field that the text keeps whole (type, otp_len, algid, the
// states, upresp_len, st_new, x) holds a value its stored bytes can carry;
// cut, it would come back as another token.
bool record_fields_fit(const pdata *rec);

// Rebuilds the fixed part of rec from a text form, reading at most the 1025
// bytes of a text area.  Answers 0; 1 for a NULL, empty, over-long,
// malformed or damaged text; 14 when a key's check value does not match the
// record-cipher key, or an older-layout text has no key.  On 1 or 14 the
// fixed part is left cleared (texts that fail before it is touched leave it
// as it was).
int decode_token_record(const char *text, pdata *rec);

#endif
