// Rules that the container generators and writers share: which container
// versions can be written, the name of a key or password file a generator
// makes itself, the UTC time text of written containers, and the value-MAC
// key of a protected container.
#ifndef VARNOK_CONTAINER_EXPORT_GENERATOR_COMMON_H
#define VARNOK_CONTAINER_EXPORT_GENERATOR_COMMON_H

#include "container_import/kc_model.h"
#include "container_import/result_codes.h"

#include <cstdint>
#include <ctime>
#include <string>

// The answer of every writer for a text that XML cannot carry (a control
// character other than tab, line feed and carriage return): the document
// is refused before any file is touched.
inline constexpr int KC_TEXT_UNWRITABLE = KC_BAD_KEY;

// 0 when text (NULL counts as empty) is a version that can be written: 3 to
// 6 characters, split at '.' with empty pieces dropped into exactly two
// pieces of 1-2 and 1-3 decimal digits ("1.0", "10.125", "1..0"); else -1.
int check_pskc_version(const char *text);

// The file name of a generated key or password file, from the file-name
// part of the container path: up to its last '.' and "_KEY.bin"
// (tokens.xml: tokens_KEY.bin; tokens: tokens_KEY.bin), or
// "VELTRAX_OTP_KC_KEY.bin" when that '.' is the name's first character.
// The file lives beside the container (kc_key_file_place).
std::string key_file_name(const char *container_path);

// Room for a time text: 20 characters and the NUL.
enum { ISO8601_UTC_SIZE = 21 };

// Writes the UTC time of seconds as "YYYY-MM-DDThh:mm:ssZ" into buf (at
// least ISO8601_UTC_SIZE bytes) and returns buf; an empty text when the
// time has no calendar date of four-digit year.
char *format_iso8601_utc(std::time_t seconds, char *buf);

// The value-MAC key of a container under protection modes 1 and 2 (any
// other mode answers KC_MAC_MISMATCH). For RFC 6030 output (rfc6030
// non-zero) a random 20-byte MAC key whose encryption under the container
// key becomes the container's MAC-key cipher text (codes of
// kc_generate_mac_key); for draft output a copy of the container key.
int setup_mac_key(key_container *kc, int rfc6030);

#endif
