#include "container_import/tokenxml_records.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_words.h"
#include "engine/memory.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr xml_element_def rows_before_parameters[] = {
    {"", "tokenxml", tokenxml_root, 0},
    {"", "encryptionkey", tokenxml_encryptionkey, 0},
    {"", "mackey", tokenxml_mackey, XML_COLLECT_TEXT},
    {"", "keyname", tokenxml_keyname, XML_COLLECT_TEXT},
    {"", "salt", tokenxml_salt, XML_COLLECT_TEXT},
    {"", "iterationcount", tokenxml_iterationcount, XML_COLLECT_TEXT},
    {"", "keylength", tokenxml_keylength, XML_COLLECT_TEXT},
    {"", "cert", tokenxml_cert, XML_COLLECT_TEXT},
    {"", "tokenspec", tokenxml_tokenspec, 0},
    {"", "spec", tokenxml_spec, 0},
};

constexpr xml_element_def rows_after_parameters[] = {
    {"", "tokenlist", tokenxml_tokenlist, 0},
    {"", "token", tokenxml_token_element, 0},
    {"", "seed", tokenxml_seed, 0},
    {"", "seedfactor", tokenxml_seedfactor, 0},
    {"", "value", tokenxml_value, XML_COLLECT_TEXT},
    {"", "macvalue", tokenxml_macvalue, XML_COLLECT_TEXT},
    {"", "birth", tokenxml_birth, XML_COLLECT_TEXT},
    {"", "death", tokenxml_death, XML_COLLECT_TEXT},
    XML_ELEMENT_WILDCARD(XML_COLLECT_TEXT),
    XML_ELEMENT_TABLE_END,
};

constexpr std::size_t element_count =
    std::size(rows_before_parameters) + tokenxml_parameter_count + std::size(rows_after_parameters);

constexpr std::array<xml_element_def, element_count> element_table()
{
    std::array<xml_element_def, element_count> rows{};
    std::size_t n = 0;
    for (const xml_element_def &row : rows_before_parameters)
        rows[n++] = row;
    for (const tokenxml_parameter &p : tokenxml_parameters)
        rows[n++] = {"", p.element, p.id, XML_COLLECT_TEXT};
    for (const xml_element_def &row : rows_after_parameters)
        rows[n++] = row;
    return rows;
}

constexpr std::array<xml_element_def, element_count> element_rows = element_table();

} // namespace

const xml_element_def *const tokenxml_elements = element_rows.data();

bool tokenxml_parameter_is_text(const tokenxml_parameter &p)
{
    return p.kind == tokenxml_field_kind::text || p.kind == tokenxml_field_kind::one_char;
}

const char *tokenxml_parameter_chars(const key_spec &spec, const tokenxml_parameter &p)
{
    return reinterpret_cast<const char *>(&spec) + p.offset;
}

int64_t tokenxml_parameter_number(const key_spec &spec, const tokenxml_parameter &p)
{
    const char *field = tokenxml_parameter_chars(spec, p);
    if (p.kind == tokenxml_field_kind::i64) {
        int64_t v = 0;
        std::memcpy(&v, field, sizeof v);
        return v;
    }
    int32_t v = 0;
    std::memcpy(&v, field, sizeof v);
    return v;
}

int32_t tokenxml_cipher_kind(const char *word)
{
    uint32_t kind = CIPHER_UNKNOWN;
    if (word == nullptr || !kc_value_of(tokenxml_cipher_words, word, std::strlen(word), &kind))
        return CIPHER_UNKNOWN;
    return static_cast<int32_t>(kind);
}

int new_tokenxml_context(tokenxml_context **out)
{
    if (out == nullptr)
        return 1;
    // Zero filling leaves mackey NULL and version empty, so a context can be freed before anything
    // was read into it.
    auto *context = static_cast<tokenxml_context *>(alloc_zeroed(sizeof(tokenxml_context)));
    context->specs = new key_spec_list();
    context->tokens = new tokenxml_token_list();
    *out = context;
    return 0;
}

void free_tokenxml_context(tokenxml_context **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    tokenxml_context *context = *p;
    // Runs before the wipe, while the fields it works on still hold their values.
    clear_kc_protection(&context->protection);
    // The loaded container key and MAC key live in the record itself.
    secure_wipe(&context->protection, sizeof context->protection);
    free_key_spec_list(&context->specs);
    free_tokenxml_token_list(&context->tokens);
    free_wiped_text(&context->mackey);
    std::free(context);
    *p = nullptr;
}

key_spec *new_key_spec()
{
    return static_cast<key_spec *>(alloc_zeroed(sizeof(key_spec)));
}

tokenxml_token *new_tokenxml_token()
{
    // The zero fill sets seed and macvalue to NULL and clears the embedded spec.
    return static_cast<tokenxml_token *>(alloc_zeroed(sizeof(tokenxml_token)));
}

void free_tokenxml_token(tokenxml_token **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    free_wiped_text(&(*p)->macvalue);
    free_wiped_text(&(*p)->seed);
    std::free(*p);
    *p = nullptr;
}

tokenxml_token_list *new_tokenxml_token_list()
{
    return new tokenxml_token_list();
}

void push_record(tokenxml_token_list *list, tokenxml_token *token)
{
    // From here on the list owns the token, so it must not sit in a second list that is also
    // freed. With a NULL list the token stays with the caller.
    if (list != nullptr && token != nullptr)
        list->push_back(token);
}

void free_key_spec_list(key_spec_list **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    // A key_spec holds no pointers, so one free for the block is enough.
    for (key_spec *spec : **p)
        std::free(spec);
    delete *p;
    *p = nullptr;
}

void free_tokenxml_token_list(tokenxml_token_list **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    // The loop variable is a copy, so the vector keeps the old addresses until it is deleted just
    // below.
    for (tokenxml_token *token : **p)
        free_tokenxml_token(&token);
    delete *p;
    *p = nullptr;
}

key_spec *find_key_spec(const key_spec_list *specs, const char *id)
{
    if (specs == nullptr || id == nullptr || id[0] == '\0')
        return nullptr;
    for (key_spec *spec : *specs) {
        // Where two blocks share an id, the earlier one wins. With a specid of 32 characters and
        // its NUL, a longer id differs at byte 33, so it is not matched by its first 32 characters
        // alone.
        if (spec != nullptr && std::strncmp(spec->specid, id, tokenxml_id_size) == 0)
            return spec;
    }
    return nullptr;
}
