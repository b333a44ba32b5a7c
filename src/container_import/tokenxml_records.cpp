#include "container_import/tokenxml_records.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_words.h"
#include "engine/memory.h"

#include <cstdlib>
#include <cstring>

const xml_element_def tokenxml_elements[] = {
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
    {"", "specid", tokenxml_specid, XML_COLLECT_TEXT},
    {"", "tokentype", tokenxml_tokentype, XML_COLLECT_TEXT},
    {"", "algid", tokenxml_algid, XML_COLLECT_TEXT},
    {"", "otplen", tokenxml_otplen, XML_COLLECT_TEXT},
    {"", "signsuite", tokenxml_signsuite, XML_COLLECT_TEXT},
    {"", "cvssuite", tokenxml_cvssuite, XML_COLLECT_TEXT},
    {"", "crsuite", tokenxml_crsuite, XML_COLLECT_TEXT},
    {"", "begintime", tokenxml_begintime, XML_COLLECT_TEXT},
    {"", "intervaltime", tokenxml_intervaltime, XML_COLLECT_TEXT},
    {"", "maxcounter", tokenxml_maxcounter, XML_COLLECT_TEXT},
    {"", "initauthnum", tokenxml_initauthnum, XML_COLLECT_TEXT},
    {"", "maxauthcnt", tokenxml_maxauthcnt, XML_COLLECT_TEXT},
    {"", "halen", tokenxml_halen, XML_COLLECT_TEXT},
    {"", "haformat", tokenxml_haformat, XML_COLLECT_TEXT},
    {"", "cardrow", tokenxml_cardrow, XML_COLLECT_TEXT},
    {"", "cardcol", tokenxml_cardcol, XML_COLLECT_TEXT},
    {"", "rowstart", tokenxml_rowstart, XML_COLLECT_TEXT},
    {"", "colstart", tokenxml_colstart, XML_COLLECT_TEXT},
    {"", "lifetime", tokenxml_lifetime, XML_COLLECT_TEXT},
    {"", "updatemode", tokenxml_updatemode, XML_COLLECT_TEXT},
    {"", "updatelimit", tokenxml_updatelimit, XML_COLLECT_TEXT},
    {"", "updateresplen", tokenxml_updateresplen, XML_COLLECT_TEXT},
    {"", "puk1mode", tokenxml_puk1mode, XML_COLLECT_TEXT},
    {"", "puk1len", tokenxml_puk1len, XML_COLLECT_TEXT},
    {"", "puk1itv", tokenxml_puk1itv, XML_COLLECT_TEXT},
    {"", "puk2mode", tokenxml_puk2mode, XML_COLLECT_TEXT},
    {"", "puk2len", tokenxml_puk2len, XML_COLLECT_TEXT},
    {"", "puk2itv", tokenxml_puk2itv, XML_COLLECT_TEXT},
    {"", "atid", tokenxml_atid, XML_COLLECT_TEXT},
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
    if (list != nullptr && token != nullptr)
        list->push_back(token);
}

void free_key_spec_list(key_spec_list **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    for (key_spec *spec : **p)
        std::free(spec);
    delete *p;
    *p = nullptr;
}

void free_tokenxml_token_list(tokenxml_token_list **p)
{
    if (p == nullptr || *p == nullptr)
        return;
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
        if (spec != nullptr && std::strncmp(spec->specid, id, tokenxml_id_size) == 0)
            return spec;
    }
    return nullptr;
}
