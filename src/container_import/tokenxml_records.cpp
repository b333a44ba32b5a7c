#include "container_import/tokenxml_records.h"

#include "algorithms/secure_memory.h"
#include "engine/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t keep_text = 0x02;

// Wipes a heap text before releasing it: seeds hold secrets (plain base64
// as read, hexadecimal once imported).
void free_wiped_text(char **text)
{
    if (*text == nullptr)
        return;
    secure_wipe(*text, std::strlen(*text));
    std::free(*text);
    *text = nullptr;
}

}  // namespace

const xml_element_def tokenxml_elements[] = {
    {"", "tokenxml", tokenxml_root, 0},
    {"", "encryptionkey", tokenxml_encryptionkey, 0},
    {"", "mackey", tokenxml_mackey, keep_text},
    {"", "keyname", tokenxml_keyname, keep_text},
    {"", "salt", tokenxml_salt, keep_text},
    {"", "iterationcount", tokenxml_iterationcount, keep_text},
    {"", "keylength", tokenxml_keylength, keep_text},
    {"", "cert", tokenxml_cert, keep_text},
    {"", "tokenspec", tokenxml_tokenspec, 0},
    {"", "spec", tokenxml_spec, 0},
    {"", "specid", tokenxml_specid, keep_text},
    {"", "tokentype", tokenxml_tokentype, keep_text},
    {"", "algid", tokenxml_algid, keep_text},
    {"", "otplen", tokenxml_otplen, keep_text},
    {"", "signsuite", tokenxml_signsuite, keep_text},
    {"", "cvssuite", tokenxml_cvssuite, keep_text},
    {"", "crsuite", tokenxml_crsuite, keep_text},
    {"", "begintime", tokenxml_begintime, keep_text},
    {"", "intervaltime", tokenxml_intervaltime, keep_text},
    {"", "maxcounter", tokenxml_maxcounter, keep_text},
    {"", "initauthnum", tokenxml_initauthnum, keep_text},
    {"", "maxauthcnt", tokenxml_maxauthcnt, keep_text},
    {"", "halen", tokenxml_halen, keep_text},
    {"", "haformat", tokenxml_haformat, keep_text},
    {"", "cardrow", tokenxml_cardrow, keep_text},
    {"", "cardcol", tokenxml_cardcol, keep_text},
    {"", "rowstart", tokenxml_rowstart, keep_text},
    {"", "colstart", tokenxml_colstart, keep_text},
    {"", "lifetime", tokenxml_lifetime, keep_text},
    {"", "updatemode", tokenxml_updatemode, keep_text},
    {"", "updatelimit", tokenxml_updatelimit, keep_text},
    {"", "updateresplen", tokenxml_updateresplen, keep_text},
    {"", "puk1mode", tokenxml_puk1mode, keep_text},
    {"", "puk1len", tokenxml_puk1len, keep_text},
    {"", "puk1itv", tokenxml_puk1itv, keep_text},
    {"", "puk2mode", tokenxml_puk2mode, keep_text},
    {"", "puk2len", tokenxml_puk2len, keep_text},
    {"", "puk2itv", tokenxml_puk2itv, keep_text},
    {"", "atid", tokenxml_atid, keep_text},
    {"", "tokenlist", tokenxml_tokenlist, 0},
    {"", "token", tokenxml_token_element, 0},
    {"", "seed", tokenxml_seed, 0},
    {"", "seedfactor", tokenxml_seedfactor, 0},
    {"", "value", tokenxml_value, keep_text},
    {"", "macvalue", tokenxml_macvalue, keep_text},
    {"", "birth", tokenxml_birth, keep_text},
    {"", "death", tokenxml_death, keep_text},
    {"", "", -1, keep_text},
    {nullptr, nullptr, 0, 0},
};

int32_t tokenxml_cipher_kind(const char *word)
{
    static const struct {
        const char *word;
        int32_t kind;
    } words[] = {
        {"aes128-cbc", 2}, {"tripledes-cbc", 1}, {"aes192-cbc", 3},
        {"aes256-cbc", 4}, {"rsa-1_5", 5},       {"plain", tokenxml_plain_cipher},
    };
    if (word != nullptr) {
        for (const auto &w : words) {
            if (std::strcmp(word, w.word) == 0)
                return w.kind;
        }
    }
    return tokenxml_unknown_cipher;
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
