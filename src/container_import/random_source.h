// The one random source of the key-container code: keys, passwords, salts,
// MAC keys and initialisation vectors all come from here.
#ifndef VARNOK_CONTAINER_IMPORT_RANDOM_SOURCE_H
#define VARNOK_CONTAINER_IMPORT_RANDOM_SOURCE_H

#include <cstddef>
#include <cstdint>

// len bytes from the cryptographic library's generator (RAND_bytes) into
// out. KC_OK, or KC_RANDOM_FAILED (out wiped) when the generator fails or
// len does not fit its interface. A len of 0 succeeds and writes nothing.
int kc_random_bytes(unsigned char *out, std::size_t len);

// A generator in RAND_bytes's shape: 1 when all len bytes are written.
typedef int (*kc_random_fn)(unsigned char *out, int len);

// Puts fn behind kc_random_bytes for the whole process and answers the one
// it replaces; NULL puts RAND_bytes back. Meant for tests that need a
// failing or repeatable source; not safe to call while another thread
// draws.
kc_random_fn kc_set_random_source(kc_random_fn fn);

// *len random bytes into out (a *len outside 1..64 becomes 64 and is
// written back) and their base64 text in lines of 64 characters in *text
// (heap, release with free). KC_OK; KC_RANDOM_FAILED or KC_BASE64_ENCODE
// with *text NULL; KC_NO_RECORD for a NULL argument.
int random_base64(unsigned char *out, uint32_t *len, char **text);

#endif
