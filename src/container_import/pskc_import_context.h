// The state of one PSKC import run. The import fills it and hands it to the
// per-package callback; value decoding reads its decryptor and the key
// loading writes its error.
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_IMPORT_CONTEXT_H
#define VARNOK_CONTAINER_IMPORT_PSKC_IMPORT_CONTEXT_H

#include <cstdint>

#include "container_import/import_records.h"
#include "container_import/key_files.h"

// Called for every finished record before it is appended; it answers a
// filter_answer: FILTER_STOP stops the run (the record is released, error
// KC_FILTER_STOPPED), FILTER_DROP drops the record, any other answer keeps
// it.
typedef int (*record_filter_fn)(void *user, pskc_record_list *list, pskc_record *record);

enum filter_answer {
    FILTER_KEEP = 0,
    FILTER_STOP = 1,
    FILTER_DROP = 2,
};

// Replaces the container's own key protection for every encrypted value: it
// gets the base64-decoded cipher bytes and answers 0 with the plain bytes in
// a malloc'd buffer (the caller wipes and frees it), or -1 for a failure
// (KC_DECRYPTOR_FAILED). With a decryptor no container key is loaded and no
// value MAC is checked.
typedef int (*value_decryptor_fn)(void *user, const unsigned char *cipher, uint32_t cipher_len,
                                  unsigned char **out, uint32_t *out_len);

struct kc_cipher_cache;

struct pskc_import_context {
    uint32_t package_index; // Device / KeyPackage elements seen, skipped ones too
    int key_loaded;         // 1 once the container key (and MAC key) are loaded
    int32_t error;          // kc_result of the first failure, KC_OK while none
    uint32_t start;         // index of the first package to import
    uint32_t count;         // packages to import; 0xFFFFFFFF means all
    kc_key_source source;   // where the container key comes from
    pskc_record_list *output;
    record_filter_fn record_filter; // may be NULL
    void *filter_user;
    value_decryptor_fn value_decryptor; // may be NULL
    void *decryptor_user;
    kc_cipher_cache *ciphers; // the run's fetched ciphers; NULL: the built-in ones
};

#endif
