// A small table-driven XML reader on Expat, shared by the PSKC and tokenxml
// readers. Callers give it handler sets: a table of the elements they know,
// a validator that decides whether an element may appear under its parent,
// and start, end and character-data callbacks. The reader resolves
// namespaces itself, keeps the stack of open elements, collects element
// text, and records the first failure as a message; it knows nothing of key
// containers. No external entity is ever loaded.
#ifndef VARNOK_CONTAINER_IMPORT_XML_READER_H
#define VARNOK_CONTAINER_IMPORT_XML_READER_H

#include <cstddef>
#include <cstdint>

// Row flags.
enum xml_element_flags : uint32_t {
    XML_COLLECT_TEXT = 0x02, // collect the element's text for its end handler
    XML_RAW_COPY = 0x04,     // with XML_COLLECT_TEXT: the whole subtree as XML text
    XML_RAW_SUBTREE = 0x06,
    XML_TO_LATIN1 = 0x08,        // convert collected UTF-8 to 8-bit text
    XML_TEXT_TO_CALLBACK = 0x10, // character data to the char_data callback
    XML_TRIM_LEADING = 0x20,     // drop leading blanks of the collected text
};

// Element ids with a meaning of their own.
enum {
    XML_ID_ROOT = 0,      // the document root, parent of the root element
    XML_ID_WILDCARD = -1, // the wildcard row, and an element it matched
    XML_ID_NONE = -2,     // no such element (above the document root)
};

enum {
    XML_ERROR_TEXT_SIZE = 2048,
    XML_TEXT_BUFFER_DEFAULT = 512,
};

// Limits far above any real key container: text collected for one element
// (bytes, without the NUL) and bytes of one document.
inline constexpr std::size_t XML_MAX_ELEMENT_TEXT = std::size_t(1) << 20;
inline constexpr std::size_t XML_MAX_DOCUMENT = std::size_t(256) << 20;
// Elements open at once, and namespace declarations in scope at one element:
// names are resolved by walking both, so they bound the work per element.
inline constexpr std::size_t XML_MAX_DEPTH = 256;
inline constexpr std::size_t XML_MAX_NAMESPACE_DECLARATIONS = 256;

// One table row. A table ends with a row whose ns is NULL and whose id is not
// XML_ID_WILDCARD; a wildcard row (ns and name empty, id XML_ID_WILDCARD)
// stands for any element no named row matches. Names and namespaces compare
// without regard to case.
struct xml_element_def {
    const char *ns;   // "" for elements without namespace
    const char *name; // local name
    int32_t id;
    uint32_t flags; // xml_element_flags
};

// clang-format off
#define XML_ELEMENT_TABLE_END {nullptr, nullptr, 0, 0}
#define XML_ELEMENT_WILDCARD(flags) {"", "", XML_ID_WILDCARD, (flags)}
// clang-format on

// 0 accepts child_id under parent_id, -1 rejects it, anything else passes on
// to the next row.
typedef int (*xml_validator_fn)(void *user, int32_t parent_id, int32_t child_id);
// A non-zero answer stops the reader; the callback records its own reason.
typedef int (*xml_start_fn)(void *user, const xml_element_def *entry, const char **attributes);
// text is the collected text, NULL when the element collects none.
typedef int (*xml_end_fn)(void *user, const xml_element_def *entry, const char *text);
// Character data of elements whose row has XML_TEXT_TO_CALLBACK.
typedef void (*xml_char_data_fn)(void *user, const xml_element_def *entry, const char *bytes,
                                 int len);

// One set of table and callbacks with the index of its table; the reader
// keeps them in registration order and owns them.
struct xml_handler_set;

struct xml_reader;

// *out is a new reader; KC_OK, KC_NO_RECORD for a NULL out, or
// KC_READER_CREATE (*out NULL) when it or its parser cannot be made. Its
// parser takes its memory from wiped_malloc, so all of it is wiped when
// released, and exhausted memory there ends the process.
int xml_reader_new(xml_reader **out);

// Appends a handler set. The first set is where top-level elements are
// looked up; later sets are searched after the set that matched the parent.
// KC_OK, KC_NO_READER for a NULL reader or table, KC_READER_CREATE when
// memory runs out.
int xml_reader_add_handlers(xml_reader *reader, const xml_element_def *table,
                            xml_validator_fn validator, xml_start_fn start, xml_end_fn end,
                            void *user);
int xml_reader_add_handlers_text(xml_reader *reader, const xml_element_def *table,
                                 xml_validator_fn validator, xml_start_fn start,
                                 xml_char_data_fn char_data, xml_end_fn end, void *user);

// Parses the next chunk; a chunk of length 0 ends the document. Does nothing
// once the reader has failed. A document longer than XML_MAX_DOCUMENT fails.
void xml_reader_feed(xml_reader *reader, const char *bytes, std::size_t len);

// Bytes fed that Expat has not finished with: the token it waits to see
// the end of (as far as Expat last told; 0 for a NULL reader). Expat reads
// such a token again from its start at every chunk, so a file is fed in
// chunks no smaller than this.
std::size_t xml_reader_pending(const xml_reader *reader);

// 1 while no failure has happened, else 0 (also for a NULL reader).
int xml_reader_ok(const xml_reader *reader);

// The message of the first failure; empty while there is none.
const char *xml_reader_error_text(const xml_reader *reader);

// Writes a printf-style message (at most XML_ERROR_TEXT_SIZE - 1 characters)
// into the error text; callbacks use it before answering a failure.
void xml_reader_set_error(xml_reader *reader, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Line of the document Expat is at, for messages.
unsigned long xml_reader_line(const xml_reader *reader);

// For start and end callbacks: the entry of the open element up levels above
// the one being handled (0 the element itself, 1 its parent, 2 its
// grandparent, ...); the document root's entry (id XML_ID_ROOT) above the
// root element, NULL further up.
const xml_element_def *xml_reader_ancestor(const xml_reader *reader, int up);
// The id of that entry, XML_ID_NONE where there is none.
int32_t xml_reader_ancestor_id(const xml_reader *reader, int up);
int32_t xml_reader_parent_id(const xml_reader *reader);
int32_t xml_reader_grandparent_id(const xml_reader *reader);

// Releases the reader with its handler sets, its open elements (also when
// the document stopped in the middle) and its parser; accepts NULL.
void xml_reader_free(xml_reader *reader);

// The value of the first attribute named exactly name, NULL when none.
// attributes is Expat's NULL-terminated name, value, name, value, ... array.
const char *xml_attr_find(const char **attributes, const char *name);

// Name of an entry in messages: "unknown element" for the wildcard,
// "document root" for the root, else the row's name or "unspecified".
const char *xml_element_name(const xml_element_def *entry);

// A growable NUL-terminated byte buffer. used counts the NUL (1 when empty).
// Growth is bounded by limit (bytes including the NUL).
struct text_buffer {
    char *data;
    std::size_t used;
    std::size_t capacity;
    std::size_t limit;
    std::size_t touched; // bytes written since the last reset, wiped by it
};

// A buffer of the given capacity (at least 1), limited to
// XML_MAX_ELEMENT_TEXT + 1. Exhausted memory here and in growth ends the
// process.
text_buffer *text_buffer_new(std::size_t capacity);
text_buffer *text_buffer_new_default();

// Makes room for need bytes (NUL included): nothing when the capacity is
// enough, else capacity (need with the low 9 bits cleared) + 512. KC_OK, or
// KC_TEXT_TOO_LONG when need passes the limit (the buffer then stays as it
// was).
int text_buffer_grow(text_buffer *buffer, std::size_t need);

// Append and keep the data NUL-terminated; KC_OK or the code of
// text_buffer_grow (nothing appended).
int text_buffer_append(text_buffer *buffer, const char *bytes, std::size_t len);
int text_buffer_append_str(text_buffer *buffer, const char *text);
// Every text of the NULL-terminated list, after one growth to the total.
int text_buffer_append_list(text_buffer *buffer, const char *text, ...) __attribute__((sentinel));

// Empties the buffer, zeroing what it held.
void text_buffer_reset(text_buffer *buffer);
// Wipes and releases the buffer; accepts NULL.
void text_buffer_free(text_buffer *buffer);
// used = length of the NUL-terminated data + 1.
void text_buffer_sync_length(text_buffer *buffer);

// Whether c is one of the blanks " \t\n\r\v\f" (the space and 0x09 to
// 0x0D) that texts are trimmed of.
inline bool is_text_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A text trimmed of " \t\n\r\v\f" at both ends, as a view into the
// original; begin[len] is the NUL or a trimmed blank.
struct trimmed {
    const char *begin;
    std::size_t len;
};

// The view of text; {"", 0} for NULL.
trimmed trim_view(const char *text);

// NUL-terminated copy of the first len bytes of src; NULL when src is NULL,
// len is 0 or src is empty.
char *dup_bytes(const char *src, std::size_t len);

// 1 when text is non-empty and only the digits 0-9, else 0 (NULL too).
int is_decimal_text(const char *text);

// The digits 0-9 of text (nothing else, at least one) as a number of at
// most max in *out; false otherwise, *out untouched.
bool parse_decimal(trimmed text, uint64_t max, uint64_t *out);

#endif
