// The PSKC import run: a PSKC document (draft dialect, then RFC 6030) read
// package by package, each finished key package turned into one import
// record. Arguments and answers as import_key_file (import_api.h).
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_IMPORT_H
#define VARNOK_CONTAINER_IMPORT_PSKC_IMPORT_H

#include <cstdint>

#include "container_import/import_records.h"
#include "container_import/kc_model.h"
#include "container_import/pskc_import_context.h"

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
