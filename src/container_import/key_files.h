// Where key and password files are, which names from a document may choose
// one, and reading them without leaving copies of their bytes behind.
#ifndef VARNOK_CONTAINER_IMPORT_KEY_FILES_H
#define VARNOK_CONTAINER_IMPORT_KEY_FILES_H

#include <cstddef>
#include <string>
#include <vector>

// Where an import finds the container key: the key, password or
// private-key file the caller names (NULL or empty: modes 1 and 2 take the
// file the document names beside the container) and the pass phrase of a
// private key (may be NULL). The texts are borrowed.
struct kc_key_source {
    const char *container_path;
    const char *key_path;
    const char *key_secret;
};

// The place of a key or password file that lives beside a container: the
// container path up to and including its last separator (the last '/', or
// the last '\' when it has no '/'), then name. A container path without a
// separator is in the working directory, so the result is name itself.
std::string kc_key_file_place(const char *container_path, const char *name);

// For a key name read from a document (KeyName, MasterKeyName, keyname):
// KC_OK when it is a plain file name (not empty, no '/' or '\', not "." or
// "..") and its place beside the container is a regular file; *path then
// holds that place. Anything else answers KC_KEY_FILE_UNNAMED. A key path
// the caller gives is trusted as it is and never passes here.
int kc_document_key_file(const char *container_path, const char *key_name, std::string *path);

// Reads up to cap bytes from the start of the file into buf; *got receives
// the count. KC_OK, or KC_KEY_FILE_OPEN when the file cannot be opened or
// read (buf wiped). No copy of the bytes is left in any other buffer.
int kc_read_file_head(const char *path, unsigned char *buf, std::size_t cap, std::size_t *got);

// Reads the whole file into out, at most max bytes: KC_OK; KC_KEY_FILE_OPEN
// when it cannot be opened or read; KC_KEY_FILE_UNUSABLE when it is empty
// or longer than max. The caller wipes out after use (kc_wipe_bytes).
int kc_read_whole_file(const char *path, std::size_t max, std::vector<unsigned char> &out);

// Wipes and empties a byte vector.
void kc_wipe_bytes(std::vector<unsigned char> &bytes);

// 1 when each of the len bytes is between ' ' and '~' or is a carriage
// return, line feed or tab (so a PEM text, not DER or PKCS#12); else 0.
int is_printable_text(const char *bytes, int len);

#endif
