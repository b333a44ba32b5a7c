// The PSKC generator: a key container built from import records, its
// secrets protected as the caller asks, written in the draft dialect or in
// the RFC 6030 form. Tokens whose parameters equal their kind's standard
// set refer to a shared key profile instead of carrying them.
// No export reaches generation and nothing in the library calls it: only
// the tests do, through the build's static library.
#ifndef VARNOK_CONTAINER_EXPORT_PSKC_GENERATOR_H
#define VARNOK_CONTAINER_EXPORT_PSKC_GENERATOR_H

#include "container_import/import_records.h"
#include "container_import/kc_model.h"

// Writes the records start .. start + count - 1 (as far as the list
// reaches) to container_path. protection_type: 0 none; 1-4 a pre-shared key
// (tripledes-cbc, aes128-cbc, aes192-cbc, aes256-cbc); 5 the RSA key of the
// certificate file at key_path; 6-9 a password with PBKDF2 and the same four
// ciphers, RFC 6030 form only. key_path names the key or password file to
// use; NULL or empty makes one named by key_file_name beside the container
// (in the working directory for a path without separator). rfc6030 non-zero
// writes the RFC 6030 form, else the draft dialect.
//
// A made key or password file replaces only the key of the container at
// container_path, the one that opens it (and the new key does not); when
// anything else stands at its place (the key of another container whose
// name gives the same key-file name, a file with no container at the path,
// or one the container there does not need) the call answers
// KC_KEY_PLACE_TAKEN and writes nothing. Container and key file are both
// written whole under temporary names beside their places, then put in
// place one right after the other, the key file first: a generation cut
// short leaves the old pair or the new one (only between those two renames
// does the old container stand beside the new key). Two generations for
// one container path, or for paths whose key files share a name, must not
// run at once.
//
// KC_OK, also with nothing written when start is beyond the list or count
// is 0. KC_NO_RECORDS for no or an empty list; KC_NO_PATH;
// KC_BAD_PROTECTION_TYPE for a protection type of 10 or more; KC_MODE_UNSUPPORTED for a password
// in the draft dialect; KC_KEY_FILE_UNNAMED for type 5 without key_path;
// KC_TEXT_UNWRITABLE for a key name, serial or suite XML cannot carry;
// KC_NO_ALGORITHM_ID for the RFC 6030 form when a token of the window is of
// a kind other than hotp (1) and totp (2), which that form cannot carry (the
// draft dialect carries all of them); KC_NO_DEVICE for the RFC 6030 form
// when no record of the window can be a token (that form needs one
// KeyPackage at least; the draft dialect is written without devices);
// these are checked before any file is made. Then KC_KEY_PLACE_TAKEN as
// above, the codes of the key set-up, of a secret's protection and of the
// writer, among them KC_DOCUMENT_TOO_LARGE
// for a container longer than the import reads (XML_MAX_DOCUMENT, 256 MiB:
// about 260,000 HOTP tokens under AES in the RFC 6030 form, 350,000 in the
// draft dialect).
// A record that cannot be a token (no serial, no or a non-hex secret, a
// kind other than 1, 2 and 64 to 76) is left out. On any failure no
// container is written and a key or password file made by the call is
// removed again.
int generate_pskc(const char *container_path, unsigned protection_type, const char *key_path,
                  const pskc_record_list *records, int rfc6030, unsigned start, unsigned count);

// A new device with the record's one key, or NULL: for a record that cannot
// be a token (*failure KC_OK), or when protecting its secret failed
// (*failure that code; failure may be NULL). May add the kind's profile to
// the container; sets the container's MAC algorithm once a secret is
// encrypted under protection modes 1 and 2.
pskc_device *build_key_package(key_container *kc, const pskc_record *r, int *failure = nullptr);

#endif
