// The tokenxml reader: element handlers on the table-driven XML reader that
// fill a tokenxml_context, and the file driver that hands every finished
// token to the per-token import.
#ifndef VARNOK_CONTAINER_IMPORT_TOKENXML_READER_H
#define VARNOK_CONTAINER_IMPORT_TOKENXML_READER_H

#include "container_import/result_codes.h"
#include "container_import/tokenxml_records.h"
#include "container_import/xml_reader.h"

#include <cstddef>
#include <cstdint>

namespace tokenxml {

// Called at the end of every token element; it answers a package_answer:
// PACKAGE_STOP stops the read (reader error KC_CALLBACK_STOPPED),
// PACKAGE_DROP drops the token, any other answer keeps it in the context.
typedef int (*package_callback)(void *user, tokenxml_context *context, tokenxml_token *token);

struct callback_pair {
    package_callback function;
    void *user;
};

} // namespace tokenxml

// The state of one read. It owns the XML reader, the callback pair and the
// block and token under construction; the context is borrowed.
struct tokenxml_reader {
    xml_reader *xml;
    tokenxml_context *context;
    tokenxml::callback_pair *callback;
    key_spec *spec;
    tokenxml_token *token;
    int32_t seed_cipher; // cipher kind named by the seed element last started
    int32_t seed_mode;   // the container's protection mode when it started
    int32_t error;       // kc_result of the read, 0 while none
};

// Reads the container file and appends the imported tokens to output_list
// (which keeps them whatever the answer). 0, or a kc_result: 86 without a
// list, 2 / 3 for a missing or unreadable file, 33 for a document that is
// not tokenxml, 36 when a token in range failed to import (its code in
// *import_error when that is not NULL), or the reader's own codes.
int read_tokenxml_file(const char *container_path, const char *key_path, const char *key_secret,
                       tokenxml_token_list *output_list, uint32_t start, uint32_t count,
                       int32_t *import_error = nullptr);

// Reader state, in the order the file driver uses it.
int new_kc_reader(tokenxml_reader **out, xml_validator_fn validator, xml_start_fn start,
                  xml_end_fn end, const xml_element_def *table);
int kc_reader_set_container(tokenxml_reader *reader, tokenxml_context *context);
int kc_reader_set_callback(tokenxml_reader *reader, tokenxml::package_callback function,
                           void *user);
void kc_reader_feed(tokenxml_reader *reader, const char *bytes, std::size_t len);
int kc_reader_ok(const tokenxml_reader *reader);
const char *kc_reader_error_text(const tokenxml_reader *reader);
void free_tokenxml_reader(tokenxml_reader **p);

// Handlers given to the XML reader; user is the tokenxml_reader.
int tokenxml_validator(void *user, int32_t parent_id, int32_t child_id);
int tokenxml_start_element(void *user, const xml_element_def *entry, const char **attributes);
int tokenxml_end_element(void *user, const xml_element_def *entry, const char *text);

#endif
