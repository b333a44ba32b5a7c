// The tokenxml generator: a list of tokens becomes a tokenxml container
// whose secrets are protected under one of the generator protection types
// (0 none; 1-4 a pre-shared key with tripledes-cbc, aes128-cbc, aes192-cbc,
// aes256-cbc; 5 an RSA certificate; 6-9 a password with PBKDF2 and the same
// four ciphers) and whose parameters are shared through profiles named by
// token kind and OTP length.
//
// An input token carries its algorithm kind (1, 2, 64-76) in spec.algid;
// the container gets the format's own (tokentype, algid) pair of that kind,
// the one the import maps back to it. A token refers to its kind's profile
// only when its parameters equal the profile's; otherwise it carries them
// itself ("nospec"). So every token reads back as it was given.
#ifndef VARNOK_CONTAINER_EXPORT_TOKENXML_GENERATOR_H
#define VARNOK_CONTAINER_EXPORT_TOKENXML_GENERATOR_H

#include "container_export/generator_common.h"
#include "container_import/tokenxml_records.h"

#include <cstdint>
#include <vector>

// Writes tokens start .. start + count - 1 (those that exist) of *tokens to
// out_path. key_path names the key file (types 1-4), password file (6-9) or
// certificate (5); NULL or empty makes a key or password file named by
// key_file_name beside the container. with_mac_key non-zero carries a
// random MAC key in the container; zero makes the container key the MAC key.
//
// A made key or password file replaces only the key of the container at
// out_path, the one that opens it (and the new key does not); when anything
// else stands at its place (the key of another container whose name gives
// the same key-file name, a file with no container at the path, or one the
// container there does not need) the call answers KC_KEY_PLACE_TAKEN and
// writes nothing. Container and key file are both written whole under
// temporary names beside their places, then put in place one right after
// the other, the key file first: a generation cut short leaves the old pair
// or the new one (only between those two renames does the old container
// stand beside the new key). Two generations for one output path, or for
// paths whose key files share a name, must not run at once.
//
// A token without serial number, with an empty or non-hexadecimal secret,
// or of another kind is left out. The secret and value-MAC texts of the
// tokens written are released (wiped, set to NULL) once the container is
// written; an empty spec.specid of a token that made a new profile gets the
// profile's name. Nothing else of the input changes.
//
// 0 (also when start is past the end or count is 0: nothing written);
// KC_NO_RECORDS (no list, or an empty one), KC_NO_PATH (no out_path, checked
// before any file is made), KC_BAD_PROTECTION_TYPE (type 10 or
// above), KC_KEY_FILE_UNNAMED (type 5 without a certificate),
// KC_KEY_PLACE_TAKEN (as above), and the codes
// of the protection set-up, of a secret's protection and of write_tokenxml,
// among them KC_DOCUMENT_TOO_LARGE for a container longer than the import
// reads (XML_MAX_DOCUMENT, 256 MiB: about 700,000 HOTP tokens of one
// profile under AES). On a failure no container is written,
// a key or password file the call made is removed and the input is
// unchanged.
int generate_tokenxml(const char *out_path, unsigned protection_type, const char *key_path,
                      std::vector<tokenxml_token *> *tokens, int with_mac_key, unsigned start,
                      unsigned count);

// The output token of one input under the context's protection, or NULL.
// A rejected input (see generate_tokenxml) gives NULL with *error 0; a
// secret that cannot be protected gives NULL with its code in *error (when
// error is not NULL). May add a profile to context->specs; changes nothing
// of the input but an empty spec.specid.
tokenxml_token *prepare_export_token(tokenxml_context *context, tokenxml_token *input,
                                     int *error = nullptr);

// The value-MAC key of a context under protection modes 1 and 2: with
// with_mac_key non-zero a random 20-byte key whose encryption under the
// container key becomes context->mackey (codes of kc_generate_mac_key);
// with zero a copy of the container key and no mackey. KC_NO_RECORD for no
// context, KC_NO_MAC_KEY for any other mode.
int setup_mac_key(tokenxml_context *context, int with_mac_key);

// The profile name of a kind and OTP length (0 counts as 6), NULL for a
// kind that has none.
const char *tokenxml_profile_name(uint32_t kind, int32_t otp_len);

#endif
