// The tokenxml writer: a tokenxml_context rendered through the template
// engine into a container file for the owner alone. Profiles become rows of
// the table key_spec_list, tokens rows of key_pack_list; a token whose
// block names no profile (or "nospec") carries its own parameters.
//
// Every text and attribute value goes in cut to its field's length (never
// inside a UTF-8 sequence) and XML-escaped; a text that is not UTF-8 or
// holds a character XML cannot carry is refused with KC_TEXT_UNWRITABLE
// before any file is touched.
#ifndef VARNOK_CONTAINER_EXPORT_TOKENXML_WRITER_H
#define VARNOK_CONTAINER_EXPORT_TOKENXML_WRITER_H

#include "container_export/generator_common.h"
#include "container_import/tokenxml_records.h"
#include "container_import/xml_reader.h"
#include "utlib/vedov.h"

#include <array>
#include <cstddef>
#include <string_view>

// The template text (99 lines, each ending in a line feed).
extern const char tokenxml_template[];
extern const std::size_t tokenxml_template_size;

// Fields of the two tables, in the template's order: key_spec_list has the
// columns of tokenxml_parameters; key_pack_list nine of a token's own, then
// those columns but specid.
inline constexpr std::size_t KEY_SPEC_FIELD_COUNT = tokenxml_parameter_count;
inline constexpr std::size_t KEY_PACK_FIELD_COUNT = 9 + tokenxml_parameter_count - 1;
extern const std::array<const char *, KEY_SPEC_FIELD_COUNT> key_spec_fields;
extern const std::array<const char *, KEY_PACK_FIELD_COUNT> key_pack_fields;

// The text of a fixed field of size bytes (its NUL may be missing), cut to
// size - 1 bytes; a UTF-8 sequence that the cut would split goes whole.
std::string_view tokenxml_field_text(const char *field, std::size_t size);

// The cipher word of a cipher kind: "plain" for 0 and for any kind without
// a word of its own.
const char *tokenxml_cipher_name(int cipher_kind);

// Defines (or empties) the tables key_spec_list and key_pack_list.
void define_tokenxml_tables(utlib::Vedov &engine);

// Append one row to key_spec_list from a profile (a NULL block gives "0"
// for every number and empty texts), or to key_pack_list from a token with
// the container's cipher word. KC_OK, or KC_TEXT_UNWRITABLE (no row added);
// KC_NO_RECORD for no token.
int add_key_spec_row(utlib::Vedov &engine, const key_spec *spec);
int add_key_pack_row(utlib::Vedov &engine, const char *cipher_name, const tokenxml_token *token);

// Writes the container to out_path (0600, whole or not at all). An empty
// version becomes "1.0" in the context, which is otherwise left as it is.
// KC_NO_RECORD (no context), KC_NO_PATH, KC_VERSION_UNWRITABLE (a version
// that cannot be written), KC_MODE_UNSUPPORTED (a protection mode other than 0
// to 3), KC_NO_PROPERTIES_ID (a profile without specid), KC_TOKEN_UNWRITABLE
// (a token without serial number), KC_TEXT_UNWRITABLE, KC_DOCUMENT_TOO_LARGE
// (more than max_size bytes, by default the most the import reads),
// KC_FILE_WRITE (the file cannot be written). Nothing is written on any
// failure. The document's texts are wiped.
int write_tokenxml(tokenxml_context *context, const char *out_path,
                   std::size_t max_size = XML_MAX_DOCUMENT);

#endif
