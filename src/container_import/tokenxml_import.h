// From tokenxml tokens to import records: the per-token import that the
// reader calls at the end of every token (range, container key, profile,
// secret, value MAC), and the conversion of the imported tokens into
// pskc_record entries.
#ifndef VARNOK_CONTAINER_IMPORT_TOKENXML_IMPORT_H
#define VARNOK_CONTAINER_IMPORT_TOKENXML_IMPORT_H

#include "container_import/import_records.h"
#include "container_import/key_files.h"
#include "container_import/tokenxml_records.h"

#include <cstdint>

// The state of one import run; zero-filled, then set from the caller's
// arguments. The texts are borrowed.
struct tokenxml_import_context {
    bool key_loaded;
    int32_t key_mode;     // the protection mode the key was loaded for
    int32_t key_length;   // and its cipher's key length (-1 for a private key)
    bool clear_secret;    // a secret that arrived in the clear was imported
    int32_t error;        // code of the first failure, 0 while none
    uint32_t token_index; // token elements ended so far
    uint32_t start;       // index of the first token to import
    uint32_t count;       // tokens to import from start on
    kc_key_source source; // where the container key comes from
    tokenxml_token_list *output_list;
};

// Per-token import, a package_answer. PACKAGE_KEEP: the reader goes on (the
// token was imported, or lies outside the range); PACKAGE_STOP: stop the
// read, the reason in run->error, except for a token without serial number
// (which the reader never passes on), stopped with none. It never answers
// PACKAGE_DROP. The imported copy appended to run->output_list carries the
// resolved profile and the secret as uppercase hexadecimal text.
int import_token(tokenxml_import_context *run, tokenxml_context *context, tokenxml_token *token);

// Loads the container key once per run (modes 1 to 3; nothing for mode 0).
// 0, or -1 (PACKAGE_STOP) with the code in run->error.
int load_container_key(tokenxml_context *context, tokenxml_import_context *run);

// The value-MAC key of modes 1 and 2: the mackey text decrypted with the
// container key, or the container key itself when there is none. 0, or -1
// (PACKAGE_STOP) with run->error KC_NO_MAC_KEY.
int load_mac_key(tokenxml_context *context, tokenxml_import_context *run);

// The algorithm kind of a (tokentype, algid) pair: the format's own type
// numbers; a known type with another algid gives 0, an unknown type 128.
uint32_t tokenxml_algorithm_kind(int32_t tokentype, int32_t algid);
// The other way: the pair that tokenxml_algorithm_kind maps to kind. true,
// or false for a kind that no pair gives.
bool tokenxml_format_pair(uint32_t kind, int32_t *tokentype, int32_t *algid);

// Appends one record per token, in list order. KC_NO_OUTPUT_LIST when
// either list is NULL, else 0.
int tokens_to_pskc_records(const tokenxml_token_list *tokens, pskc_record_list *records);

// Reads a tokenxml container and appends one import record per imported
// token (tokens start .. start + count - 1) to list. 0, or the reader's
// code (see read_tokenxml_file), or the converter's.
int read_tokenxml_records(const char *container_path, const char *key_path, const char *key_secret,
                          pskc_record_list *list, uint32_t start, uint32_t count);

#endif
