// The import behind init_pskc: a key-container file read as PSKC (the run
// of pskc_import.h) or else as tokenxml (tokenxml_import.h), each finished
// key package turned into one import record.
#ifndef VARNOK_CONTAINER_IMPORT_IMPORT_API_H
#define VARNOK_CONTAINER_IMPORT_IMPORT_API_H

#include <cstdint>

#include "container_import/import_records.h"
#include "container_import/pskc_import.h"

// Every import function answers a kc_result. key_path names the caller's
// key, password or private-key file (NULL or empty: the file the container
// names, beside it); key_secret is a private key's pass phrase (may be
// NULL). Records of the packages start .. start + count - 1 (unsigned, the
// sum wraps) are appended to list; a failure leaves what was appended so
// far for the caller to release. A secret in the clear, in either format,
// fails with KC_CLEAR_SECRET_REFUSED when key_path or key_secret is given
// or the container names a key (kc_check_clear_secret).

// PSKC first; a document that is not PSKC (KC_NOT_OF_KIND) empties the list
// and is read as tokenxml (read_tokenxml_records).
int import_key_file(const char *path, const char *key_path, const char *key_secret,
                    pskc_record_list *list, uint32_t start, uint32_t count);

#endif
