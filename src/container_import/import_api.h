// The import run behind init_pskc: a key-container file read as PSKC (draft
// dialect, then RFC 6030) or else as tokenxml, each finished key package
// turned into one import record.
#ifndef VARNOK_CONTAINER_IMPORT_IMPORT_API_H
#define VARNOK_CONTAINER_IMPORT_IMPORT_API_H

#include <cstdint>

#include "container_import/import_records.h"
#include "container_import/kc_model.h"
#include "container_import/pskc_import_context.h"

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

// The PSKC run with its optional hooks (record_filter, value_decryptor and
// their user data may be NULL). KC_NO_OUTPUT_LIST for a NULL list; otherwise
// the first failure of a package, else the reader's answer.
int read_pskc_records(const char *path, const char *key_path, const char *key_secret,
                      pskc_record_list *list, uint32_t start, uint32_t count,
                      record_filter_fn record_filter, void *filter_user,
                      value_decryptor_fn value_decryptor, void *decryptor_user);

// The per-package callback of the PSKC readers: PACKAGE_KEEP to keep the
// device and go on, PACKAGE_STOP to stop the read with the reason in
// ctx->error.
int import_key_package(pskc_import_context *ctx, key_container *kc, pskc_device *device);

#endif
