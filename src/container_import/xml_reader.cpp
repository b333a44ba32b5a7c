#include "container_import/xml_reader.h"

#include <expat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "container_import/result_codes.h"
#include "engine/memory.h"

namespace {

// Entry of the pseudo-node below the root element; its namespace is one no
// document can name, so it never matches a row.
const xml_element_def document_root_entry = {"\x01document-root", nullptr, XML_ID_ROOT, 0};

struct ns_prefix {
    std::string prefix;
    std::string ns;
};

} // namespace

// One open element. own_entry serves a wildcard match and points into the
// node's own strings.
struct xml_stack_node {
    const xml_element_def *entry = nullptr;
    xml_element_def own_entry = {};
    std::string local_name;
    std::string resolved_ns;
    bool has_default_ns = false;
    std::string default_ns;
    std::vector<ns_prefix> prefixes;
    bool text_to_callback = false;
    bool collect_text = false;
    xml_handler_set *set = nullptr;
    xml_stack_node *parent = nullptr;
};

struct xml_reader {
    xml_stack_node *root;    // the document root pseudo-node
    xml_stack_node *current; // innermost open element
    text_buffer *text;
    bool ok;
    int raw_depth; // > 0 while a subtree is copied as text
    xml_handler_set *first_set;
    xml_handler_set *last_set;
    XML_Parser parser;
    std::size_t fed; // document bytes so far
    char error[XML_ERROR_TEXT_SIZE];
};

namespace {

int lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// ASCII case-insensitive equality, independent of the locale.
bool same_name(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool starts_with_name(const char *s, const char *prefix)
{
    for (; *prefix != '\0'; ++s, ++prefix)
        if (*s == '\0' ||
            lower(static_cast<unsigned char>(*s)) != lower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

int line_of(const xml_reader *r)
{
    return static_cast<int>(XML_GetCurrentLineNumber(r->parser));
}

// Clears the ok flag and stops Expat at once, so nothing later in the chunk
// is looked at.
void stop(xml_reader *r)
{
    r->ok = false;
    XML_StopParser(r->parser, XML_FALSE);
}

void vrecord(xml_reader *r, const char *format, va_list ap)
{
    std::vsnprintf(r->error, sizeof r->error, format, ap);
}

void fail(xml_reader *r, const char *format, ...) __attribute__((format(printf, 2, 3)));

void fail(xml_reader *r, const char *format, ...)
{
    if (!r->ok)
        return;
    va_list ap;
    va_start(ap, format);
    vrecord(r, format, ap);
    va_end(ap);
    stop(r);
}

void fail_text_too_long(xml_reader *r)
{
    fail(r, "XML element text too long in '%s' at line %d.", r->current->local_name.c_str(),
         line_of(r));
}

const char *local_part(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

void raw_start(xml_reader *r, const char *name, const char **atts)
{
    text_buffer *t = r->text;
    int rc = text_buffer_append_list(t, "<", local_part(name), nullptr);
    for (int i = 0; rc == KC_OK && atts[i] != nullptr; i += 2)
        rc = text_buffer_append_list(t, " ", atts[i], "=\"", atts[i + 1], "\"", nullptr);
    if (rc == KC_OK)
        rc = text_buffer_append_str(t, ">");
    if (rc != KC_OK) {
        fail_text_too_long(r);
        return;
    }
    ++r->raw_depth;
}

// Reads the xmlns and xmlns: attributes into the node; false on a faulty
// declaration.
bool read_declarations(xml_reader *r, xml_stack_node *node, const char *name, const char **atts)
{
    for (int i = 0; atts[i] != nullptr; i += 2) {
        const char *attr = atts[i];
        const char *value = atts[i + 1];
        if (same_name(attr, "xmlns")) {
            // an empty value declares nothing: the inherited default stays
            if (value[0] != '\0') {
                node->has_default_ns = true;
                node->default_ns = value;
            }
        } else if (starts_with_name(attr, "xmlns:")) {
            const char *prefix = attr + 6;
            if (value[0] == '\0' || prefix[0] == '\0') {
                fail(r, "Invalid namespace declaration for '%s' in '%s' at line %d.", attr, name,
                     line_of(r));
                return false;
            }
            node->prefixes.push_back({prefix, value});
        }
    }
    return true;
}

// Sets the node's local name and resolved namespace; false when the name
// cannot be resolved.
bool resolve_name(xml_reader *r, xml_stack_node *node, const char *name)
{
    const char *colon = std::strchr(name, ':');
    if (colon == nullptr) {
        node->local_name = name;
        node->resolved_ns.clear();
        for (const xml_stack_node *n = node; n != nullptr; n = n->parent)
            if (n->has_default_ns) {
                node->resolved_ns = n->default_ns;
                break;
            }
        return true;
    }
    std::string prefix(name, colon);
    const std::string *ns = nullptr;
    if (!prefix.empty())
        for (const xml_stack_node *n = node; n != nullptr && ns == nullptr; n = n->parent)
            for (const ns_prefix &p : n->prefixes)
                if (p.prefix == prefix) {
                    ns = &p.ns;
                    break;
                }
    if (ns == nullptr) {
        fail(r, "Undeclared namespace in '%s' at line %d.", name, line_of(r));
        return false;
    }
    if (colon[1] == '\0') {
        fail(r, "Element name missing in '%s' at line %d.", name, line_of(r));
        return false;
    }
    node->resolved_ns = *ns;
    node->local_name = colon + 1;
    return true;
}

bool is_table_end(const xml_element_def *row)
{
    return row->ns == nullptr && row->id != XML_ID_WILDCARD;
}

int validate(const xml_handler_set *set, int32_t parent_id, int32_t child_id)
{
    return set->validator == nullptr ? 0 : set->validator(set->user, parent_id, child_id);
}

// Finds the node's row from the parent's handler set on; false on failure.
bool match_entry(xml_reader *r, xml_stack_node *node)
{
    const xml_stack_node *parent = node->parent;
    const int32_t parent_id = parent->entry->id;
    const char *local = node->local_name.c_str();
    const char *ns = node->resolved_ns.c_str();
    xml_handler_set *wildcard_set = nullptr;

    for (xml_handler_set *set = parent->set; set != nullptr; set = set->next) {
        for (const xml_element_def *row = set->table; !is_table_end(row); ++row) {
            if (row->id == XML_ID_WILDCARD) {
                if (wildcard_set != nullptr)
                    continue;
                int v = validate(set, parent_id, XML_ID_WILDCARD);
                if (v == -1) {
                    fail(r, "XML is not valid (%s found in parent %s)", xml_element_name(row),
                         xml_element_name(parent->entry));
                    return false;
                }
                if (v == 0) {
                    wildcard_set = set;
                    node->own_entry = {ns, local, XML_ID_WILDCARD, row->flags};
                }
                continue;
            }
            if (row->name == nullptr || !same_name(row->name, local) || !same_name(row->ns, ns))
                continue;
            int v = validate(set, parent_id, row->id);
            if (v == -1) {
                fail(r, "XML is not valid (%s found in parent %s)", xml_element_name(row),
                     xml_element_name(parent->entry));
                return false;
            }
            if (v == 0) {
                node->entry = row;
                node->set = set;
                return true;
            }
        }
    }
    if (wildcard_set == nullptr) {
        fail(r, "Unknown XML element `%s (in %s)'", local, ns);
        return false;
    }
    node->entry = &node->own_entry;
    node->set = wildcard_set;
    return true;
}

void start_element(xml_reader *r, const char *name, const char **atts)
{
    if (r->raw_depth > 0) {
        raw_start(r, name, atts);
        return;
    }
    xml_stack_node *node = new xml_stack_node();
    node->parent = r->current;
    r->current = node;

    if (!read_declarations(r, node, name, atts) || !resolve_name(r, node, name) ||
        !match_entry(r, node))
        return;

    const uint32_t flags = node->entry->flags;
    node->collect_text = (flags & XML_COLLECT_TEXT) != 0;
    r->raw_depth = (flags & XML_RAW_SUBTREE) == XML_RAW_SUBTREE ? 1 : 0;
    node->text_to_callback = (flags & XML_TEXT_TO_CALLBACK) != 0;
    if (!node->text_to_callback)
        text_buffer_reset(r->text);

    xml_handler_set *set = node->set;
    if (set->start != nullptr && set->start(set->user, node->entry, atts) != 0)
        stop(r);
}

void end_element(xml_reader *r, const char *name)
{
    if (r->raw_depth > 0) {
        if (--r->raw_depth > 0) {
            if (text_buffer_append_list(r->text, "</", local_part(name), ">", nullptr) != KC_OK)
                fail_text_too_long(r);
            return;
        }
    }
    xml_stack_node *node = r->current;
    if (node == r->root)
        return;
    xml_handler_set *set = node->set;
    const char *text = node->collect_text ? r->text->data : nullptr;
    if (set->end != nullptr && set->end(set->user, node->entry, text) != 0)
        stop(r);
    r->current = node->parent;
    if (node->collect_text)
        text_buffer_reset(r->text);
    delete node;
}

void append_latin1(xml_reader *r, const char *s, std::size_t len)
{
    text_buffer *t = r->text;
    if (text_buffer_grow(t, t->used + len) != KC_OK) {
        fail_text_too_long(r);
        return;
    }
    const unsigned char *in = reinterpret_cast<const unsigned char *>(s);
    char *out = t->data + t->used - 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = in[i];
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c >= 0xC0 && c <= 0xC3 && i + 1 < len) {
            out[n++] = static_cast<char>(((c & 0x03) << 6) | (in[i + 1] & 0x3F));
            ++i;
        } else {
            out[n] = '\0';
            t->used += n;
            if (t->used > t->touched)
                t->touched = t->used;
            fail(r, "XML parser received non-8-bit data");
            return;
        }
    }
    out[n] = '\0';
    t->used += n;
    if (t->used > t->touched)
        t->touched = t->used;
}

void character_data(xml_reader *r, const char *s, int length)
{
    xml_stack_node *node = r->current;
    if (node->text_to_callback) {
        if (node->set->char_data != nullptr)
            node->set->char_data(node->set->user, node->entry, s, length);
        return;
    }
    if (!node->collect_text || length <= 0)
        return;
    std::size_t len = static_cast<std::size_t>(length);
    const uint32_t flags = node->entry->flags;
    if ((flags & XML_TRIM_LEADING) != 0 && r->text->used == 1) {
        while (len > 0 && (*s == ' ' || *s == '\r' || *s == '\n' || *s == '\t')) {
            ++s;
            --len;
        }
        if (len == 0)
            return;
    }
    if ((flags & XML_TO_LATIN1) == 0) {
        if (text_buffer_append(r->text, s, len) != KC_OK)
            fail_text_too_long(r);
    } else {
        append_latin1(r, s, len);
    }
}

// Expat calls back through C frames: nothing may be thrown across them.
void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **atts)
{
    xml_reader *r = static_cast<xml_reader *>(user);
    if (!r->ok)
        return;
    try {
        start_element(r, name, atts);
    } catch (const std::bad_alloc &) {
        fail(r, "XML reader out of memory at line %d.", line_of(r));
    }
}

void XMLCALL on_end(void *user, const XML_Char *name)
{
    xml_reader *r = static_cast<xml_reader *>(user);
    if (r->ok)
        end_element(r, name);
}

void XMLCALL on_characters(void *user, const XML_Char *s, int len)
{
    xml_reader *r = static_cast<xml_reader *>(user);
    if (r->ok)
        character_data(r, s, len);
}

int add_set(xml_reader *r, const xml_element_def *table, xml_validator_fn validator,
            xml_start_fn start, xml_char_data_fn char_data, xml_end_fn end, void *user)
{
    if (r == nullptr || table == nullptr)
        return KC_NO_READER;
    xml_handler_set *set = static_cast<xml_handler_set *>(std::calloc(1, sizeof *set));
    if (set == nullptr)
        return KC_READER_CREATE;
    *set = {table, validator, start, end, char_data, user, nullptr};
    if (r->last_set == nullptr) {
        r->first_set = set;
        r->root->set = set;
    } else {
        r->last_set->next = set;
    }
    r->last_set = set;
    return KC_OK;
}

} // namespace

int xml_reader_new(xml_reader **out)
{
    if (out == nullptr)
        return KC_NO_RECORD;
    *out = nullptr;
    xml_reader *r = static_cast<xml_reader *>(std::calloc(1, sizeof(xml_reader)));
    if (r == nullptr)
        return KC_READER_CREATE;
    r->root = new (std::nothrow) xml_stack_node();
    r->text = text_buffer_new_default();
    r->parser = XML_ParserCreate(nullptr);
    if (r->root == nullptr || r->text == nullptr || r->parser == nullptr) {
        xml_reader_free(r);
        return KC_READER_CREATE;
    }
    r->root->entry = &document_root_entry;
    r->current = r->root;
    r->ok = true;
    XML_SetUserData(r->parser, r);
    XML_SetElementHandler(r->parser, on_start, on_end);
    XML_SetCharacterDataHandler(r->parser, on_characters);
    *out = r;
    return KC_OK;
}

int xml_reader_add_handlers(xml_reader *reader, const xml_element_def *table,
                            xml_validator_fn validator, xml_start_fn start, xml_end_fn end,
                            void *user)
{
    return add_set(reader, table, validator, start, nullptr, end, user);
}

int xml_reader_add_handlers_text(xml_reader *reader, const xml_element_def *table,
                                 xml_validator_fn validator, xml_start_fn start,
                                 xml_char_data_fn char_data, xml_end_fn end, void *user)
{
    return add_set(reader, table, validator, start, char_data, end, user);
}

void xml_reader_feed(xml_reader *r, const char *bytes, std::size_t len)
{
    if (r == nullptr || !r->ok)
        return;
    if (len > XML_MAX_DOCUMENT - r->fed) {
        fail(r, "XML document too large (more than %zu bytes).", XML_MAX_DOCUMENT);
        return;
    }
    if (len > 0 && bytes == nullptr)
        return;
    r->fed += len;
    const bool last = len == 0;
    enum XML_Status status =
        XML_Parse(r->parser, last ? "" : bytes, static_cast<int>(len), last ? XML_TRUE : XML_FALSE);
    if (status == XML_STATUS_ERROR && r->ok) {
        std::snprintf(r->error, sizeof r->error, "XML parse error at line %d: %s", line_of(r),
                      XML_ErrorString(XML_GetErrorCode(r->parser)));
        r->ok = false;
    }
}

int xml_reader_ok(const xml_reader *r)
{
    return r != nullptr && r->ok ? 1 : 0;
}

const char *xml_reader_error_text(const xml_reader *r)
{
    return r == nullptr ? "" : r->error;
}

void xml_reader_set_error(xml_reader *r, const char *format, ...)
{
    if (r == nullptr)
        return;
    va_list ap;
    va_start(ap, format);
    vrecord(r, format, ap);
    va_end(ap);
}

unsigned long xml_reader_line(const xml_reader *r)
{
    return r == nullptr ? 0 : XML_GetCurrentLineNumber(r->parser);
}

const xml_element_def *xml_reader_ancestor(const xml_reader *r, int up)
{
    if (r == nullptr || up < 0)
        return nullptr;
    const xml_stack_node *n = r->current;
    for (; n != nullptr && up > 0; --up)
        n = n->parent;
    return n == nullptr ? nullptr : n->entry;
}

int32_t xml_reader_ancestor_id(const xml_reader *r, int up)
{
    const xml_element_def *e = xml_reader_ancestor(r, up);
    return e == nullptr ? XML_ID_NONE : e->id;
}

int32_t xml_reader_parent_id(const xml_reader *r)
{
    return xml_reader_ancestor_id(r, 1);
}

int32_t xml_reader_grandparent_id(const xml_reader *r)
{
    return xml_reader_ancestor_id(r, 2);
}

void xml_reader_free(xml_reader *r)
{
    if (r == nullptr)
        return;
    for (xml_stack_node *n = r->current != nullptr ? r->current : r->root; n != nullptr;) {
        xml_stack_node *parent = n->parent;
        delete n;
        n = parent;
    }
    for (xml_handler_set *s = r->first_set; s != nullptr;) {
        xml_handler_set *next = s->next;
        std::free(s);
        s = next;
    }
    text_buffer_free(r->text);
    if (r->parser != nullptr)
        XML_ParserFree(r->parser);
    std::free(r);
}

const char *xml_attr_find(const char **attributes, const char *name)
{
    if (attributes == nullptr || name == nullptr)
        return nullptr;
    for (int i = 0; attributes[i] != nullptr; i += 2)
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

const char *xml_element_name(const xml_element_def *entry)
{
    if (entry == nullptr)
        return "unspecified";
    if (entry->id == XML_ID_WILDCARD)
        return "unknown element";
    if (entry->id == XML_ID_ROOT)
        return "document root";
    return entry->name != nullptr && entry->name[0] != '\0' ? entry->name : "unspecified";
}

char *dup_bytes(const char *src, std::size_t len)
{
    if (src == nullptr || len == 0 || src[0] == '\0')
        return nullptr;
    char *copy = static_cast<char *>(alloc_zeroed(len + 1));
    std::memcpy(copy, src, len);
    return copy;
}

int is_decimal_text(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    return 1;
}
