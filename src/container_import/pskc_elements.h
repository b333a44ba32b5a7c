// What each PSKC element does to the key-container model while a document
// is read: the start and end handlers of both dialects and the parsing of
// their attributes and texts. Every text is trimmed of " \t\n\r\v\f" before
// use; attribute names and value words compare exactly.
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_ELEMENTS_H
#define VARNOK_CONTAINER_IMPORT_PSKC_ELEMENTS_H

#include <cstdint>

#include "container_import/kc_model.h"
#include "container_import/pskc_documents.h"
#include "container_import/xml_reader.h"

// Handlers for the XML reader; user is the pskc_reader. 0 goes on; -1
// stops the read with the reader's error code set.
int pskc10_start_element(void *user, const xml_element_def *entry, const char **attributes);
int pskc6030_start_element(void *user, const xml_element_def *entry, const char **attributes);
int pskc10_end_element(void *user, const xml_element_def *entry, const char *text);
int pskc6030_end_element(void *user, const xml_element_def *entry, const char *text);

// ChallengeFormat: the encoding attribute encoding_name must name a known
// encoding, Min and Max must be decimal digits; CheckDigits is set only by
// "true". KC_OK or KC_BAD_FORMAT_VALUE.
int read_challenge_format(key_usage *usage, const char *encoding_name, const char **attributes);

enum response_format_which {
    RESPONSE_FORMAT = 0,
    HA_RESPONSE_FORMAT = 1,
};

// ResponseFormat / HARespFormat: a known encoding in encoding_name, Length
// decimal digits; KC_OK or KC_BAD_FORMAT_VALUE.
int read_response_format(key_usage *usage, const char *encoding_name, const char **attributes,
                         int which);

// EncryptionMethod: the container's cipher kind from Algorithm (every one
// of the document sets the same field); KC_OK or KC_BAD_ENC_METHOD.
int read_enc_method(key_container *kc, const char **attributes);

// EncryptedValue: its Id attribute onto the enclosing value element's value.
void read_value_id(pskc_reader *reader, const char **attributes);

// value_encoding of an exact word; ENC_NONE for NULL, empty or unknown.
uint32_t parse_encoding(const char *text);

// Appends the current data item to the data list of the Data element's
// parent (Key or KeyProperties); the reader no longer holds it.
void attach_data_item(pskc_reader *reader);

// The data_value_index slot of a value element (ids PSKC_SECRET to
// PSKC_MAX_COUNTER), -1 for any other element.
int data_value_slot_of(int32_t element_id);
// The value in a value element's slot; NULL for a NULL item or entry, or an
// element that is not a value element.
data_value *data_value_slot(const xml_element_def *entry, data_item *item);
// The value in a slot (data_value_index); NULL for a NULL item or a slot
// out of range.
data_value *data_value_by_index(int slot, data_item *item);

#endif
