#include "container_import/tokenxml_import.h"

#include "algorithms/secure_memory.h"
#include "container_import/kc_base64.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_reader.h"
#include "engine/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Algorithm kinds of the format's (tokentype, algid) pairs. Card types 21
// and 22 are the reverse of the token record's matrix and HA cards.
struct kind_row {
    int32_t tokentype;
    int32_t algid;
    uint32_t kind;
};

constexpr int32_t sha1 = 0; // hash ids as the format writes them
constexpr int32_t sm3 = 66;

// clang-format off
constexpr kind_row kind_rows[] = {
    {0, sha1, ALG_HOTP},
    {1, sha1, ALG_TOTP},
    {2, sha1, ALG_RV5},
    {17, sm3, ALG_VXTOTP_SM3},
    {17, sha1, ALG_VXTOTP_SHA1},
    {19, sha1, ALG_SMSOTP},
    {20, sha1, ALG_NORMALCARD},
    {21, sha1, ALG_HACARD},
    {22, sha1, ALG_MATRIXCARD},
    {23, sm3, ALG_RV5SM3},
    {24, sm3, ALG_RV5THSM3},
    {25, sm3, ALG_TOTP_SM3},
    {26, sm3, ALG_RV5HSM3},
    {27, sha1, ALG_RV5H},
    {28, sha1, ALG_RV5TH},
    {29, sm3, ALG_RV5TH_SM3_KDZ},
};
// clang-format on

// Secret bytes from a decoder; wiped and released when the scope ends.
struct secret_bytes {
    unsigned char *data = nullptr;
    uint32_t len = 0;
    secret_bytes() = default;
    secret_bytes(const secret_bytes &) = delete;
    secret_bytes &operator=(const secret_bytes &) = delete;
    ~secret_bytes() { release(); }
    void release()
    {
        if (data != nullptr) {
            secure_wipe(data, len);
            std::free(data);
        }
        data = nullptr;
        len = 0;
    }
};

// Stops the read with the reason kept in the run.
int fail(tokenxml_import_context *run, int code)
{
    run->error = code;
    return PACKAGE_STOP;
}

// The token's secret, decoded by the protection mode it was read under. A
// container with its own MAC key promises a MAC over IV and cipher text on
// every value; under the container key alone a MAC is optional and covers
// the secret.
int open_seed(tokenxml_context *context, const tokenxml_token *token, secret_bytes &out)
{
    const char *text = token->seed;
    const auto text_len = static_cast<unsigned>(std::strlen(text));
    switch (token->protection_mode) {
    case PROTECT_NONE:
        // Plain values only: cipher text must never become the key.
        if (token->seed_cipher != CIPHER_NONE)
            return KC_BAD_PLAIN_VALUE;
        out.data = base64_decode_text(text, static_cast<int>(text_len), &out.len);
        if (out.data == nullptr)
            return KC_BAD_PLAIN_VALUE;
        return 0;
    case PROTECT_PSK:
    case PROTECT_PASSWORD: {
        const bool own_mac_key = context->mackey != nullptr;
        const kc_value_mac_rule rule{MAC_HMAC_SHA1, own_mac_key, own_mac_key};
        return kc_open_secret(&context->protection, text, token->macvalue, rule, nullptr, &out.data,
                              &out.len);
    }
    case PROTECT_PUBLIC_KEY:
        return kc_rsa_decrypt(&context->protection, text, text_len, &out.data, &out.len);
    default: return 0;
    }
}

} // namespace

uint32_t tokenxml_algorithm_kind(int32_t tokentype, int32_t algid)
{
    bool known_type = false;
    for (const kind_row &row : kind_rows) {
        if (row.tokentype != tokentype)
            continue;
        if (row.algid == algid)
            return row.kind;
        known_type = true;
    }
    return known_type ? ALG_NONE : ALG_UNKNOWN;
}

bool tokenxml_format_pair(uint32_t kind, int32_t *tokentype, int32_t *algid)
{
    for (const kind_row &row : kind_rows) {
        if (row.kind == kind) {
            *tokentype = row.tokentype;
            *algid = row.algid;
            return true;
        }
    }
    return false;
}

int load_mac_key(tokenxml_context *context, tokenxml_import_context *run)
{
    const int rc = kc_load_mac_key(&context->protection, context->mackey);
    return rc != KC_OK ? fail(run, rc) : 0;
}

int load_container_key(tokenxml_context *context, tokenxml_import_context *run)
{
    if (run->key_loaded || context->protection.mode == PROTECT_NONE)
        return 0;
    const int rc = kc_load_container_key(&context->protection, context->mackey, run->source);
    if (rc != KC_OK)
        return fail(run, rc);
    run->key_loaded = true;
    run->key_mode = context->protection.mode;
    run->key_length = cipher_key_length(context->protection.cipher);
    return 0;
}

namespace {

// A secret is opened only with the key loaded for its protection: a
// container that names another protection, or a cipher of another key
// length, after the key was loaded would have it opened with key bytes
// that no file gave, or its value MAC passed over. One in the clear is
// taken only where no key is expected.
int check_loaded_key(const tokenxml_context *context, const tokenxml_import_context *run,
                     const tokenxml_token *token)
{
    const int32_t mode = token->protection_mode;
    if (mode == PROTECT_NONE)
        return kc_check_clear_secret(run->source, context->protection.mode);
    if (!run->key_loaded || mode != run->key_mode || context->protection.mode != run->key_mode)
        return KC_PROTECTION_CHANGED;
    if (mode != PROTECT_PUBLIC_KEY &&
        cipher_key_length(context->protection.cipher) != run->key_length)
        return KC_CIPHER_CHANGED;
    return 0;
}

} // namespace

int import_token(tokenxml_import_context *run, tokenxml_context *context, tokenxml_token *token)
{
    if (!in_import_window(run->token_index++, run->start, run->count))
        return PACKAGE_KEEP;
    if (load_container_key(context, run) != 0)
        return PACKAGE_STOP;
    if (token->sn[0] == '\0')
        return PACKAGE_STOP;

    tokenxml_token *imported = new_tokenxml_token();
    std::memcpy(imported->sn, token->sn, sizeof imported->sn);
    imported->sn[sizeof imported->sn - 1] = '\0';
    imported->birth = token->birth;
    imported->death = token->death;
    imported->physicaltype = token->physicaltype;
    imported->protection_mode = token->protection_mode;
    imported->seed_cipher = token->seed_cipher;
    imported->unfit = token->unfit;
    const key_spec *profile = nullptr;
    if (token->spec.specid[0] != '\0')
        profile = find_key_spec(context->specs, token->spec.specid);
    imported->spec = profile != nullptr ? *profile : token->spec;

    secret_bytes secret;
    if (token->seed != nullptr) {
        int rc = check_loaded_key(context, run, token);
        if (rc == 0)
            rc = open_seed(context, token, secret);
        if (rc != 0) {
            free_tokenxml_token(&imported);
            return fail(run, rc);
        }
        if (token->protection_mode == PROTECT_NONE)
            run->clear_secret = true;
    } else {
        // A secret left out is as forged as one in the clear: its codes
        // would be those of the empty key.
        const int rc = kc_check_clear_secret(run->source, context->protection.mode);
        if (rc != 0) {
            free_tokenxml_token(&imported);
            return fail(run, rc);
        }
        run->clear_secret = true;
    }
    if (secret.len > 0)
        imported->seed = secret_hex_text(secret.data, secret.len);
    push_record(run->output_list, imported);
    return PACKAGE_KEEP;
}

int tokens_to_pskc_records(const tokenxml_token_list *tokens, pskc_record_list *records)
{
    if (tokens == nullptr || records == nullptr)
        return KC_NO_OUTPUT_LIST;
    for (const tokenxml_token *token : *tokens) {
        const key_spec &spec = token->spec;
        pskc_record *rec = new_pskc_record();
        rec->algorithm_kind = tokenxml_algorithm_kind(spec.tokentype, spec.algid);
        rec->serial = dup_string(token->sn);
        rec->secret = dup_string(token->seed);
        rec->birth = token->birth;
        rec->death = token->death;
        rec->otp_len = spec.otplen;
        rec->counter = static_cast<uint64_t>(spec.initauthnum);
        rec->max_counter = static_cast<uint32_t>(spec.maxcounter);
        rec->time = spec.begintime;
        rec->time_interval = spec.intervaltime;
        rec->time_drift = 0;
        rec->update_mode = spec.updatemode;
        rec->upresp_len = spec.updateresplen;
        rec->update_limit = spec.updatelimit;
        rec->puk_mode = spec.puk1mode;
        rec->puk_len = spec.puk1len;
        rec->puk_interval = spec.puk1itv;
        rec->puk2_mode = spec.puk2mode;
        rec->puk2_len = spec.puk2len;
        rec->puk2_interval = spec.puk2itv;
        rec->number = spec.maxauthcnt;
        rec->rcounter = spec.cardrow;
        rec->ccounter = spec.cardcol;
        rec->row_start = static_cast<unsigned char>(spec.rowstart[0]);
        rec->col_start = static_cast<unsigned char>(spec.colstart[0]);
        rec->ha_len = spec.halen;
        rec->mobile = token->physicaltype == 1 ? 1 : 0;
        rec->cr_suite = dup_string(spec.crsuite);
        rec->sig_suite = dup_string(spec.signsuite);
        rec->ha_suite = dup_string(spec.cvssuite);
        rec->unfit = token->unfit;
        push_record(records, rec);
    }
    return 0;
}

int read_tokenxml_records(const char *container_path, const char *key_path, const char *key_secret,
                          pskc_record_list *list, uint32_t start, uint32_t count)
{
    if (list == nullptr)
        return KC_NO_OUTPUT_LIST;
    tokenxml_token_list *tokens = new_tokenxml_token_list();
    int rc = read_tokenxml_file(container_path, key_path, key_secret, tokens, start, count);
    if (rc == KC_OK)
        rc = tokens_to_pskc_records(tokens, list);
    free_tokenxml_token_list(&tokens);
    return rc;
}
