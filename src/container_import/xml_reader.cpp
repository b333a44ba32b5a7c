#include "container_import/xml_reader.h"

#include <expat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "algorithms/ascii_case.h"
#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"
#include "container_import/wiped_memory.h"
#include "engine/memory.h"

namespace {

// Entry of the pseudo-node below the root element; its namespace is one no
// document can name, so it never matches a row.
const xml_element_def document_root_entry = {"\x01document-root", nullptr, XML_ID_ROOT, 0};

// ASCII case-insensitive equality, independent of the locale.
bool same_name(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        if (ca != cb && ascii_lower(ca) != ascii_lower(cb))
            return false;
        if (ca == '\0')
            return true;
    }
}

bool starts_with_name(const char *s, const char *prefix)
{
    for (; *prefix != '\0'; ++s, ++prefix)
        if (*s == '\0' || ascii_lower(*s) != ascii_lower(*prefix))
            return false;
    return true;
}

// Hashes of lowercased bytes, so names equal under same_name hash alike.
// A namespace is hashed whole (FNV-1a), once for each declaration; a local
// name only by its length and three of its letters, which tells the names
// of a table apart well enough for the compares that follow.
uint32_t hash_namespace(const char *ns)
{
    uint32_t h = 2166136261u;
    for (const char *p = ns; *p != '\0'; ++p)
        h = (h ^ static_cast<uint32_t>(ascii_lower(static_cast<unsigned char>(*p)))) * 16777619u;
    return h;
}

uint32_t hash_name(uint32_t ns_hash, const char *name, std::size_t len)
{
    if (len == 0)
        return ns_hash;
    const auto at = [name](std::size_t i) {
        return static_cast<uint32_t>(ascii_lower(static_cast<unsigned char>(name[i])));
    };
    return ns_hash ^
           (static_cast<uint32_t>(len) << 24 | at(0) << 16 | at(len / 2) << 8 | at(len - 1));
}

// Bucket of a hash among 2^bits, from the high bits of a multiplicative
// mix.
uint32_t bucket_of(uint32_t hash, uint32_t bits)
{
    // The product wraps at 32 bits, and the shifts then leave its top bits. With bits 3 the result
    // is 0 to 7; with bits 0 it is 0, the only bucket.
    return static_cast<uint32_t>((static_cast<uint64_t>(hash * 0x9E3779B1u) << bits) >> 32);
}

// A namespace an element declares: its default one or a prefix's.
struct ns_binding {
    // Kept apart from prefix so that a prefix lookup passes over default declarations.
    bool is_default = false;
    std::string prefix; // empty for the default
    std::string uri;
    uint32_t hash = 0; // hash_namespace(uri)
    // A row namespace already found equal to uri: rows that share the
    // string skip the compare.
    const char *same_as = nullptr;
};

const char no_namespace[] = "";

} // namespace

// A table and its callbacks, with the table's index: the rows of each
// namespace and local name by hash, and the wildcard rows, in table order.
struct xml_handler_set {
    const xml_element_def *table = nullptr;
    xml_validator_fn validator = nullptr;
    xml_start_fn start = nullptr;
    xml_end_fn end = nullptr;
    xml_char_data_fn char_data = nullptr;
    void *user = nullptr;
    // Sets are searched in the order in which they were added.
    xml_handler_set *next = nullptr;

    struct slot {
        uint32_t hash;
        uint32_t row;
        // Compared along with the hash, which keeps only the low 8 bits of the length.
        std::size_t name_len;
    };
    uint32_t bits = 0;               // 2^bits buckets
    // Has one entry more than there are buckets, so first[b + 1] is valid for the last bucket too.
    std::vector<uint32_t> first;     // slots of bucket b: first[b] .. first[b + 1] - 1
    std::vector<slot> slots;         // by bucket, in table order within one
    std::vector<uint32_t> wildcards; // rows
};

// One open element. Closed nodes are kept for the next elements with the
// capacity of their strings. own_entry serves a wildcard match and points
// into the node's name and the binding of its namespace.
struct xml_stack_node {
    // Points to a table row, or to own_entry for a wildcard match. It is NULL from opening until a
    // match is found.
    const xml_element_def *entry = nullptr;
    xml_element_def own_entry = {};
    std::string local_name;
    const ns_binding *ns = nullptr;         // the element's; NULL: none
    const ns_binding *default_ns = nullptr; // in effect here; NULL: none
    std::vector<ns_binding> bindings;       // the first binding_count declared here
    // Bindings from this index on are leftovers of an earlier element and must not be read.
    std::size_t binding_count = 0;
    std::size_t depth = 0;        // open elements up to this one
    // Includes the count inherited from the parent.
    std::size_t declarations = 0; // namespace declarations in scope here
    bool text_to_callback = false;
    bool collect_text = false;
    xml_handler_set *set = nullptr;
    xml_stack_node *parent = nullptr;
};

struct xml_reader {
    xml_stack_node *root;    // the document root pseudo-node
    xml_stack_node *current; // innermost open element
    xml_stack_node *spare;   // closed nodes for reuse, linked by parent
    text_buffer *text;
    bool ok;
    int raw_depth; // > 0 while a subtree is copied as text
    xml_handler_set *first_set;
    xml_handler_set *last_set;
    XML_Parser parser;
    std::size_t fed;    // document bytes so far
    std::size_t parsed; // of them, those Expat last said it had finished
    char error[XML_ERROR_TEXT_SIZE];
};

namespace {

int line_of(const xml_reader *r)
{
    return static_cast<int>(XML_GetCurrentLineNumber(r->parser));
}

// Clears the ok flag and stops Expat at once, so nothing later in the chunk
// is looked at.
void stop(xml_reader *r)
{
    r->ok = false;
    // XML_FALSE makes the stop final, so parsing cannot be resumed.
    XML_StopParser(r->parser, XML_FALSE);
}

void vrecord(xml_reader *r, const char *format, va_list ap)
{
    // A message longer than the buffer is cut off, but still ends in a NUL.
    std::vsnprintf(r->error, sizeof r->error, format, ap);
}

void fail(xml_reader *r, const char *format, ...) __attribute__((format(printf, 2, 3)));

void fail(xml_reader *r, const char *format, ...)
{
    // The first failure keeps its message; later ones that follow from it are dropped.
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
    // The prefix is dropped from tags copied as text, so "ds:Key" is written as "Key".
    return colon == nullptr ? name : colon + 1;
}

void raw_start(xml_reader *r, const char *name, const char **atts)
{
    text_buffer *t = r->text;
    // Each append runs only while rc is still KC_OK, so the first failure skips the rest and is
    // handled once below.
    int rc = text_buffer_append_list(t, "<", local_part(name), nullptr);
    for (int i = 0; rc == KC_OK && atts[i] != nullptr; i += 2)
        rc = text_buffer_append_list(t, " ", atts[i], "=\"", atts[i + 1], "\"", nullptr);
    if (rc == KC_OK)
        rc = text_buffer_append_str(t, ">");
    if (rc != KC_OK) {
        fail_text_too_long(r);
        return;
    }
    // Counts this nested element, so that its end tag is not taken for the end of the raw element.
    ++r->raw_depth;
}

// The next binding slot of the node, reusing one a closed element left.
ns_binding &new_binding(xml_stack_node *node)
{
    if (node->binding_count == node->bindings.size())
        node->bindings.emplace_back();
    ns_binding &b = node->bindings[node->binding_count++];
    // A reused slot may still name a row namespace that equalled its old uri; left in place, it
    // would make row_matches accept the wrong namespace.
    b.same_as = nullptr;
    return b;
}

// Reads the xmlns and xmlns: attributes into the node and sets the default
// namespace in effect; false on a faulty declaration.
bool read_declarations(xml_reader *r, xml_stack_node *node, const char *name, const char **atts)
{
    std::size_t default_slot = SIZE_MAX;
    for (int i = 0; atts[i] != nullptr; i += 2) {
        const char *attr = atts[i];
        const char *value = atts[i + 1];
        if (ascii_lower(static_cast<unsigned char>(attr[0])) != 'x')
            continue;
        const bool declares_default = same_name(attr, "xmlns");
        const bool declares = declares_default || starts_with_name(attr, "xmlns:");
        if (declares && ++node->declarations > XML_MAX_NAMESPACE_DECLARATIONS) {
            fail(r, "Too many namespace declarations in '%s' at line %d.", name, line_of(r));
            return false;
        }
        if (declares_default) {
            // an empty value declares nothing: the inherited default stays
            if (value[0] != '\0') {
                if (default_slot == SIZE_MAX) {
                    new_binding(node).is_default = true;
                    default_slot = node->binding_count - 1;
                }
                ns_binding &b = node->bindings[default_slot];
                b.prefix.clear();
                b.uri.assign(value);
                b.hash = hash_namespace(value);
                b.same_as = nullptr;
            }
        } else if (declares) {
            const char *prefix = attr + 6;
            if (value[0] == '\0' || prefix[0] == '\0') {
                fail(r, "Invalid namespace declaration for '%s' in '%s' at line %d.", attr, name,
                     line_of(r));
                return false;
            }
            ns_binding &b = new_binding(node);
            b.is_default = false;
            b.prefix.assign(prefix);
            b.uri.assign(value);
            b.hash = hash_namespace(value);
        }
    }
    node->default_ns =
        default_slot != SIZE_MAX ? &node->bindings[default_slot] : node->parent->default_ns;
    return true;
}

// Sets the node's local name and namespace; false when the name cannot be
// resolved.
bool resolve_name(xml_reader *r, xml_stack_node *node, const char *name)
{
    // One walk finds the first colon and the end.
    const char *colon = nullptr;
    std::size_t len = 0;
    for (; name[len] != '\0'; ++len)
        if (name[len] == ':' && colon == nullptr)
            colon = name + len;
    if (colon == nullptr) {
        node->local_name.assign(name, len);
        // A name without a prefix takes the default namespace in effect, or none when that is
        // NULL.
        node->ns = node->default_ns;
        return true;
    }
    const std::size_t prefix_len = static_cast<std::size_t>(colon - name);
    const ns_binding *ns = nullptr;
    // The search begins at the element itself, which may use a prefix it declares, and moves
    // outward, so the innermost declaration wins. Prefixes are compared with case. A name that
    // starts with a colon has no prefix to look up and fails below.
    if (prefix_len != 0)
        for (const xml_stack_node *n = node; n != nullptr && ns == nullptr; n = n->parent)
            for (std::size_t i = 0; i < n->binding_count; ++i) {
                const ns_binding &b = n->bindings[i];
                if (!b.is_default && b.prefix.size() == prefix_len &&
                    std::memcmp(b.prefix.data(), name, prefix_len) == 0) {
                    ns = &b;
                    break;
                }
            }
    if (ns == nullptr) {
        fail(r, "Undeclared namespace in '%s' at line %d.", name, line_of(r));
        return false;
    }
    if (colon[1] == '\0') {
        fail(r, "Element name missing in '%s' at line %d.", name, line_of(r));
        return false;
    }
    node->ns = ns;
    // For "ds:Key" the length is 6 and the colon is at 2, which leaves 6 - 3 = 3 characters.
    node->local_name.assign(colon + 1, len - static_cast<std::size_t>(colon + 1 - name));
    return true;
}

bool is_table_end(const xml_element_def *row)
{
    // The id is checked too, so that a wildcard row with a NULL namespace does not end the table.
    return row->ns == nullptr && row->id != XML_ID_WILDCARD;
}

int validate(const xml_handler_set *set, int32_t parent_id, int32_t child_id)
{
    // An answer of 0 accepts the row and -1 ends the read; any other answer passes over the row
    // and the search goes on. A set without a validator accepts everything.
    return set->validator == nullptr ? 0 : set->validator(set->user, parent_id, child_id);
}

// Whether a named row of the element's name length is the element's, its
// namespace ns (NULL for none).
bool row_matches(const xml_element_def *row, const char *local, const ns_binding *ns)
{
    if (!same_name(row->name, local))
        return false;
    // An element without a namespace fits only rows whose namespace is empty. The reverse holds
    // too: a declared uri is not empty, so an element in a namespace cannot match such a row.
    if (ns == nullptr)
        return row->ns[0] == '\0';
    if (row->ns == ns->same_as)
        return true;
    if (!same_name(row->ns, ns->uri.c_str()))
        return false;
    // The cast is there because nodes hold their bindings as const; this cache is the only field
    // changed through it.
    const_cast<ns_binding *>(ns)->same_as = row->ns;
    return true;
}

constexpr uint32_t no_row = UINT32_MAX;

// Finds the node's row from the parent's handler set on; false on failure.
// Within a set the candidate rows (those of the same hash, and the wildcard
// rows) are visited in table order, as a scan of the table would.
bool match_entry(xml_reader *r, xml_stack_node *node)
{
    const xml_stack_node *parent = node->parent;
    const int32_t parent_id = parent->entry->id;
    const char *local = node->local_name.c_str();
    const ns_binding *binding = node->ns;
    const char *ns = binding != nullptr ? binding->uri.c_str() : no_namespace;
    const std::size_t local_len = node->local_name.size();
    const uint32_t hash = hash_name(
        binding != nullptr ? binding->hash : hash_namespace(no_namespace), local, local_len);
    // A wildcard match is only remembered here, because a named row further down, or in a later
    // set, still takes precedence.
    xml_handler_set *wildcard_set = nullptr;

    // The search starts at the parent's set, so below an element of the second set the first one
    // is no longer consulted.
    for (xml_handler_set *set = parent->set; set != nullptr; set = set->next) {
        const uint32_t bucket = bucket_of(hash, set->bits);
        const xml_handler_set::slot *s = set->slots.data() + set->first[bucket];
        const xml_handler_set::slot *s_end = set->slots.data() + set->first[bucket + 1];
        const uint32_t *w = set->wildcards.data();
        const uint32_t *w_end = w + set->wildcards.size();
        for (;;) {
            // Different hashes can share a bucket, so slots of other names are skipped before any
            // string is compared.
            while (s != s_end && (s->hash != hash || s->name_len != local_len))
                ++s;
            const uint32_t named = s != s_end ? s->row : no_row;
            // Once one wildcard row has been accepted, no further ones are offered to the
            // validator.
            const uint32_t wild = wildcard_set == nullptr && w != w_end ? *w : no_row;
            if (named == no_row && wild == no_row)
                break;
            // The lower row number goes first, which fixes the order in which the validator is
            // asked and so which refusal is reported. no_row is the largest value, so a side that
            // has run out loses the comparison.
            if (wild < named) {
                ++w;
                const xml_element_def *row = set->table + wild;
                int v = validate(set, parent_id, XML_ID_WILDCARD);
                if (v == -1) {
                    fail(r, "XML is not valid (%s found in parent %s)", xml_element_name(row),
                         xml_element_name(parent->entry));
                    return false;
                }
                if (v == 0) {
                    wildcard_set = set;
                    // ns and local point into the binding and this node's name, which stay
                    // unchanged while the element is open.
                    node->own_entry = {ns, local, XML_ID_WILDCARD, row->flags};
                }
                continue;
            }
            ++s;
            const xml_element_def *row = set->table + named;
            if (!row_matches(row, local, binding))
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

// A node for a new element: a closed one when there is one, else a new one.
xml_stack_node *open_node(xml_reader *r)
{
    // Closed nodes are used up before a new one is made, so there are no more nodes than the
    // deepest nesting so far needed.
    xml_stack_node *node = r->spare;
    if (node == nullptr) {
        node = new xml_stack_node();
    } else {
        r->spare = node->parent;
        node->entry = nullptr;
        node->own_entry = {};
        node->ns = nullptr;
        node->default_ns = nullptr;
        // Only the count is reset; the binding objects stay and keep the memory of their strings.
        node->binding_count = 0;
        node->text_to_callback = false;
        node->collect_text = false;
        node->set = nullptr;
    }
    // The node becomes current before its name is known, so an error later in the start tag leaves
    // it on the stack, where xml_reader_free finds it.
    node->parent = r->current;
    node->depth = r->current->depth + 1;
    node->declarations = r->current->declarations;
    r->current = node;
    return node;
}

void start_element(xml_reader *r, const char *name, const char **atts)
{
    if (r->raw_depth > 0) {
        raw_start(r, name, atts);
        return;
    }
    xml_stack_node *node = open_node(r);
    // The pseudo-node has depth 0, so the outermost element is at depth 1.
    if (node->depth > XML_MAX_DEPTH) {
        fail(r, "XML elements nested too deeply in '%s' at line %d.", name, line_of(r));
        return;
    }

    // The order matters: the name may use a prefix declared on the same tag, and the row search
    // needs the resolved namespace. Each step that fails has already recorded its error.
    if (!read_declarations(r, node, name, atts) || !resolve_name(r, node, name) ||
        !match_entry(r, node))
        return;

    const uint32_t flags = node->entry->flags;
    node->collect_text = (flags & XML_COLLECT_TEXT) != 0;
    // The whole mask has to be set. The 1 stands for this element, whose own start tag is not
    // copied.
    r->raw_depth = (flags & XML_RAW_SUBTREE) == XML_RAW_SUBTREE ? 1 : 0;
    node->text_to_callback = (flags & XML_TEXT_TO_CALLBACK) != 0;
    // The buffer is shared, so a child's start discards what the parent had gathered. If a parent
    // holds "x", a child with "y" and then "z", and both collect text, the child's end gets "y"
    // and the parent's end gets "z".
    if (!node->text_to_callback)
        text_buffer_reset(r->text);

    xml_handler_set *set = node->set;
    // The node is already current, so in the callback ancestor 0 is the new element and ancestor 1
    // its parent.
    if (set->start != nullptr && set->start(set->user, node->entry, atts) != 0)
        stop(r);
}

void end_element(xml_reader *r, const char *name)
{
    // With one child inside a raw element the count runs 1, 2, 1, 0. The child's end tag is copied
    // at the second 1; at 0 the raw element itself ends and goes through the normal path below.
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
    // Points into the shared buffer, which is reset after the callback, so a handler that needs
    // the text later has to copy it.
    const char *text = node->collect_text ? r->text->data : nullptr;
    if (set->end != nullptr && set->end(set->user, node->entry, text) != 0)
        stop(r);
    // Done even after a stop, so the stack matches the tags seen so far. It comes after the
    // callback, which can still ask for the ending element and its ancestors.
    r->current = node->parent;
    if (node->collect_text)
        text_buffer_reset(r->text);
    node->parent = r->spare;
    r->spare = node;
}

void append_latin1(xml_reader *r, const char *s, std::size_t len)
{
    text_buffer *t = r->text;
    // Latin-1 output is at most as long as its UTF-8 input, so this one growth covers the whole
    // loop.
    if (text_buffer_grow(t, t->used + len) != KC_OK) {
        fail_text_too_long(r);
        return;
    }
    const unsigned char *in = reinterpret_cast<const unsigned char *>(s);
    // Writing starts on the old NUL, which is the last byte that used counts.
    char *out = t->data + t->used - 1;
    std::size_t n = 0;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = in[i];
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c >= 0xC0 && c <= 0xC3 && i + 1 < len) {
            // Joins the two low bits of the lead byte with six of the next: 0xC3 0xA9 gives 0xC0 |
            // 0x29 = 0xE9. Higher lead bytes stand for characters above U+00FF, which do not fit
            // one byte.
            out[n++] = static_cast<char>(((c & 0x03) << 6) | (in[i + 1] & 0x3F));
            ++i;
        } else {
            // What was converted so far is terminated and counted before the failure is recorded,
            // so the buffer stays consistent.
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
    // This flag takes precedence over collecting. Expat may split one run of text over several
    // calls, so the callback has to expect pieces.
    if (node->text_to_callback) {
        if (node->set->char_data != nullptr)
            node->set->char_data(node->set->user, node->entry, s, length);
        return;
    }
    if (!node->collect_text || length <= 0)
        return;
    std::size_t len = static_cast<std::size_t>(length);
    const uint32_t flags = node->entry->flags;
    // Used is 1 while nothing has been stored, so leading blanks are dropped across as many calls
    // as they fill. Blanks after the first kept character stay.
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

// Expat calls back through C frames, which nothing may be thrown across:
// each of its callbacks ends the process on anything the reader or a
// handler throws, which is exhausted memory (the only exception they
// raise).
template <typename Step>
void guarded(xml_reader *r, Step step)
{
    if (!r->ok)
        return;
    try {
        step();
    } catch (...) {
        std::abort();
    }
}

void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **atts)
{
    xml_reader *r = static_cast<xml_reader *>(user);
    guarded(r, [&] { start_element(r, name, atts); });
}

void XMLCALL on_end(void *user, const XML_Char *name)
{
    xml_reader *r = static_cast<xml_reader *>(user);
    guarded(r, [&] { end_element(r, name); });
}

void XMLCALL on_characters(void *user, const XML_Char *s, int len)
{
    xml_reader *r = static_cast<xml_reader *>(user);
    guarded(r, [&] { character_data(r, s, len); });
}

// Indexes the set's table, up to its end row.
void index_table(xml_handler_set *set)
{
    std::vector<xml_handler_set::slot> named;
    // The table has to finish with an end row, as nothing else bounds this loop. The same test
    // ensures that a named row reached below has a namespace string.
    for (uint32_t i = 0; !is_table_end(&set->table[i]); ++i) {
        const xml_element_def &row = set->table[i];
        if (row.id == XML_ID_WILDCARD) {
            set->wildcards.push_back(i);
        } else if (row.name != nullptr) {
            const std::size_t len = std::strlen(row.name);
            named.push_back({hash_name(hash_namespace(row.ns), row.name, len), i, len});
        }
    }
    uint32_t buckets = 1;
    // Keeps at least two buckets for each named row: 47 rows need 94, which gives 128 buckets and
    // bits 7. An empty table keeps its single bucket.
    while (buckets < 2 * named.size()) {
        buckets *= 2;
        set->bits++;
    }
    // Counting sort by bucket; rows keep their table order within one.
    set->first.assign(buckets + 1, 0);
    // Counts are stored one place up, so the running sum below turns first[b] into the number of
    // slots before bucket b. Counts 2, 0, 1 become starts 0, 2, 2 and the end 3.
    for (const auto &n : named)
        ++set->first[bucket_of(n.hash, set->bits) + 1];
    for (uint32_t b = 0; b < buckets; ++b)
        set->first[b + 1] += set->first[b];
    // A working copy of the starts, advanced as slots are placed, so that first itself stays
    // intact for lookups.
    std::vector<uint32_t> fill(set->first.begin(), set->first.end() - 1);
    set->slots.resize(named.size());
    for (const auto &n : named)
        set->slots[fill[bucket_of(n.hash, set->bits)]++] = n;
}

int add_set(xml_reader *r, const xml_element_def *table, xml_validator_fn validator,
            xml_start_fn start, xml_char_data_fn char_data, xml_end_fn end, void *user)
{
    if (r == nullptr || table == nullptr)
        return KC_NO_READER;
    xml_handler_set *set = new (std::nothrow) xml_handler_set();
    if (set == nullptr)
        return KC_READER_CREATE;
    set->table = table;
    set->validator = validator;
    set->start = start;
    set->end = end;
    set->char_data = char_data;
    set->user = user;
    try {
        // The index is built before the set is linked in, so running out of memory leaves the
        // reader as it was.
        index_table(set);
    } catch (const std::bad_alloc &) {
        delete set;
        return KC_READER_CREATE;
    }
    // The pseudo-node takes the first set, so the search for the outermost element runs through
    // all sets.
    if (r->last_set == nullptr) {
        r->first_set = set;
        r->root->set = set;
    } else {
        r->last_set->next = set;
    }
    r->last_set = set;
    return KC_OK;
}

// Expat's buffers hold the document text, plain secrets among it.
const XML_Memory_Handling_Suite wiping_memory = {wiped_malloc, wiped_realloc, wiped_free};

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
    r->parser = XML_ParserCreate_MM(nullptr, &wiping_memory, nullptr);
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
    // With no char_data callback, text of a row flagged XML_TEXT_TO_CALLBACK is dropped.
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
    // Between calls the index is where the token Expat waits to see the
    // end of begins; while it answers -1 (it cannot tell) the last one
    // stands.
    const XML_Index at = XML_GetCurrentByteIndex(r->parser);
    if (at > 0 && static_cast<std::size_t>(at) > r->parsed &&
        static_cast<std::size_t>(at) <= r->fed)
        r->parsed = static_cast<std::size_t>(at);
}

std::size_t xml_reader_pending(const xml_reader *r)
{
    return r == nullptr ? 0 : r->fed - r->parsed;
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
    // Only the text is replaced and ok is left alone, so a handler that reports an error here must
    // also return non-zero to end the read.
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
    // 0 gives the innermost open element. Counting past the pseudo-node gives NULL, which
    // xml_reader_ancestor_id turns into XML_ID_NONE.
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
    // For the outermost element this is XML_ID_ROOT, from the pseudo-node, and its grandparent is
    // XML_ID_NONE.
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
    // The parent links lead from current down to the pseudo-node, so the first walk frees all open
    // nodes and the second the closed ones. After a failed construction current is still NULL, and
    // the walk starts at root.
    for (xml_stack_node *list : {r->current != nullptr ? r->current : r->root, r->spare})
        for (xml_stack_node *n = list; n != nullptr;) {
            xml_stack_node *parent = n->parent;
            delete n;
            n = parent;
        }
    for (xml_handler_set *s = r->first_set; s != nullptr;) {
        xml_handler_set *next = s->next;
        delete s;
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
    // Names and values alternate, with a NULL after the last pair. The compare is exact and takes
    // the name as written, prefix included.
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
