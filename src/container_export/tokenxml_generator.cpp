#include "container_export/tokenxml_generator.h"

#include "algorithms/secure_memory.h"
#include "container_export/output_protection.h"
#include "container_export/tokenxml_writer.h"
#include "container_import/kc_base64.h"
#include "container_import/key_files.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_import.h"
#include "utlib/files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

enum { GENERATED_MAC_KEY_LEN = 20, DEFAULT_OTP_LEN = 6 };

struct protection_type_row {
    int32_t mode;
    int32_t cipher;
};

// Generator protection types 0 to 9.
constexpr protection_type_row protection_types[] = {
    {PROTECT_NONE, CIPHER_NONE},
    {PROTECT_PSK, CIPHER_TRIPLEDES_CBC},
    {PROTECT_PSK, CIPHER_AES128_CBC},
    {PROTECT_PSK, CIPHER_AES192_CBC},
    {PROTECT_PSK, CIPHER_AES256_CBC},
    {PROTECT_PUBLIC_KEY, CIPHER_RSA_1_5},
    {PROTECT_PASSWORD, CIPHER_TRIPLEDES_CBC},
    {PROTECT_PASSWORD, CIPHER_AES128_CBC},
    {PROTECT_PASSWORD, CIPHER_AES192_CBC},
    {PROTECT_PASSWORD, CIPHER_AES256_CBC},
};

struct profile_names {
    uint32_t kind;
    const char *other_len; // any OTP length but 8
    const char *len8;
};

constexpr profile_names profiles[] = {
    {ALG_HOTP, "HOTP01_KPID", "HOTP02_KPID"},
    {ALG_TOTP, "TOTP01_KPID", "TOTP02_KPID"},
    {ALG_RV5, "RV5_01_KPID", "RV5_02_KPID"},
    {ALG_TOTP_SM3, "SM3TOTP01_KPID", "SM3TOTP02_KPID"},
    {ALG_SMSOTP, "SMSOTP01_KPID", "SMSOTP02_KPID"},
    {ALG_RV5SM3, "RV5SM3_01_KPID", "RV5SM3_02_KPID"},
    {ALG_VXTOTP_SM3, "VXTOTPSM3_01_KPID", "VXTOTPSM3_02_KPID"},
    {ALG_VXTOTP_SHA1, "VXTOTPSHA1_01_KPID", "VXTOTPSHA1_02_KPID"},
    {ALG_NORMALCARD, "NORMALCARD01_KPID", "NORMALCARD02_KPID"},
    {ALG_MATRIXCARD, "MATRIXCARD01_KPID", "MATRIXCARD02_KPID"},
    {ALG_HACARD, "HACARD01_KPID", "HACARD02_KPID"},
    {ALG_RV5H, "RV5H01_KPID", "RV5H02_KPID"},
    {ALG_RV5HSM3, "RV5HSM3_01_KPID", "RV5HSM3_02_KPID"},
    {ALG_RV5TH, "RV5TH01_KPID", "RV5TH02_KPID"},
    {ALG_RV5THSM3, "RV5TH_SM3_01_KPID", "RV5TH_SM3_02_KPID"},
};

struct format_pair {
    int32_t tokentype;
    int32_t algid;
};

// The pair of every kind, found by asking the import's own mapping over
// the format's type numbers (all below 64) and the hash ids, so that the
// writer can never name a kind the reader takes for another.
const std::map<uint32_t, format_pair> &format_pairs()
{
    static const std::map<uint32_t, format_pair> pairs = [] {
        constexpr int32_t hash_ids[] = {0, 1, 2, 64, 65, 66};
        std::map<uint32_t, format_pair> found;
        for (int32_t tokentype = 0; tokentype < 64; ++tokentype) {
            for (const int32_t algid : hash_ids) {
                const uint32_t kind = tokenxml_algorithm_kind(tokentype, algid);
                if (kind != ALG_NONE && kind != ALG_UNKNOWN)
                    found.emplace(kind, format_pair{tokentype, algid});
            }
        }
        return found;
    }();
    return pairs;
}

// Secret bytes, wiped and released with the scope.
class SecretBytes {
public:
    SecretBytes() = default;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    ~SecretBytes()
    {
        if (data_ != nullptr) {
            secure_wipe(data_, len_);
            std::free(data_);
        }
    }

    unsigned char *data() const { return data_; }
    int len() const { return static_cast<int>(len_); }

    // The bytes of a hexadecimal text, two digits a byte (an odd last digit
    // is a byte by itself); false for an empty text, one too long, or any
    // character that is not a hexadecimal digit.
    bool from_hex(const char *text)
    {
        const std::size_t digits = text != nullptr ? std::strlen(text) : 0;
        if (digits == 0 || digits / 2 >= static_cast<std::size_t>(INT_MAX))
            return false;
        for (std::size_t i = 0; i < digits; ++i) {
            if (nibble(text[i]) < 0)
                return false;
        }
        len_ = (digits + 1) / 2;
        data_ = static_cast<unsigned char *>(std::malloc(len_));
        if (data_ == nullptr)
            std::abort();
        for (std::size_t i = 0; i < len_; ++i) {
            const int high = nibble(text[2 * i]);
            data_[i] = static_cast<unsigned char>(
                2 * i + 1 < digits ? high << 4 | nibble(text[2 * i + 1]) : high);
        }
        return true;
    }

private:
    static int nibble(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    unsigned char *data_ = nullptr;
    std::size_t len_ = 0;
};

void set_text(char *field, std::size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, strnlen(text, size - 1));
}

bool same_text(const char *a, const char *b, std::size_t size)
{
    return std::strncmp(a, b, size) == 0;
}

// Equal parameters: every field but specid.
bool same_parameters(const key_spec &a, const key_spec &b)
{
    return a.tokentype == b.tokentype && a.algid == b.algid && a.otplen == b.otplen &&
           same_text(a.signsuite, b.signsuite, sizeof a.signsuite) &&
           same_text(a.cvssuite, b.cvssuite, sizeof a.cvssuite) &&
           same_text(a.crsuite, b.crsuite, sizeof a.crsuite) && a.halen == b.halen &&
           a.haformat == b.haformat && a.begintime == b.begintime &&
           a.intervaltime == b.intervaltime && a.maxcounter == b.maxcounter &&
           a.initauthnum == b.initauthnum && a.maxauthcnt == b.maxauthcnt &&
           a.cardrow == b.cardrow && a.cardcol == b.cardcol &&
           same_text(a.rowstart, b.rowstart, sizeof a.rowstart) &&
           same_text(a.colstart, b.colstart, sizeof a.colstart) && a.lifetime == b.lifetime &&
           a.updatemode == b.updatemode && a.updatelimit == b.updatelimit &&
           a.updateresplen == b.updateresplen && a.puk1mode == b.puk1mode &&
           a.puk1len == b.puk1len && a.puk1itv == b.puk1itv && a.puk2mode == b.puk2mode &&
           a.puk2len == b.puk2len && a.puk2itv == b.puk2itv && a.atid == b.atid;
}

// The input's block as the container writes it: the format's own pair in
// place of the kind, no specid. The reader takes an SMS token's time step
// from lifetime, so a time step given only as intervaltime goes there too.
key_spec written_block(const key_spec &input, format_pair pair)
{
    key_spec block = input;
    std::memset(block.specid, 0, sizeof block.specid);
    block.tokentype = pair.tokentype;
    block.algid = pair.algid;
    if (static_cast<uint32_t>(input.algid) == ALG_SMSOTP && block.lifetime == 0)
        block.lifetime = block.intervaltime;
    return block;
}

// The output token's seed and value MAC under the context's protection.
int protect_secret(tokenxml_context *context, const SecretBytes &secret, tokenxml_token *out)
{
    kc_protection *p = &context->protection;
    switch (p->mode) {
    case PROTECT_NONE:
        out->seed = base64_encode_lines(secret.data(), secret.len());
        return out->seed != nullptr ? KC_OK : KC_BASE64_ENCODE;
    case PROTECT_PUBLIC_KEY: return kc_rsa_encrypt_b64(p, secret.data(), secret.len(), &out->seed);
    case PROTECT_PSK:
    case PROTECT_PASSWORD: break;
    default: return KC_MODE_UNSUPPORTED;
    }
    int rc = kc_encrypt_value(p, secret.data(), secret.len(), &out->seed);
    if (rc != KC_OK)
        return rc;
    const int key_len = static_cast<int>(p->mac_key_len);
    if (context->mackey == nullptr)
        return value_mac_compute(MAC_HMAC_SHA1, p->mac_key, key_len, secret.data(), secret.len(),
                                 &out->macvalue);
    // With a MAC key of its own the container's MACs cover IV and cipher text.
    uint32_t cipher_len = 0;
    unsigned char *cipher =
        base64_decode_text(out->seed, static_cast<int>(std::strlen(out->seed)), &cipher_len);
    if (cipher == nullptr)
        return KC_BAD_CIPHER_TEXT;
    rc = value_mac_compute(MAC_HMAC_SHA1, p->mac_key, key_len, cipher, static_cast<int>(cipher_len),
                           &out->macvalue);
    std::free(cipher);
    return rc;
}

// Key material of the protection mode: the named file, or a key or
// password file made beside the container (its path then in *generated).
int set_up_protection(tokenxml_context *context, const char *out_path, const char *key_path,
                      int with_mac_key, std::string *generated)
{
    kc_protection *p = &context->protection;
    const bool named = key_path != nullptr && key_path[0] != '\0';
    int rc;
    switch (p->mode) {
    case PROTECT_NONE: return KC_OK;
    case PROTECT_PUBLIC_KEY: return kc_load_certificate(key_path, CIPHER_RSA_1_5, p);
    case PROTECT_PSK:
    case PROTECT_PASSWORD: break;
    default: return KC_MODE_UNSUPPORTED;
    }
    const bool psk = p->mode == PROTECT_PSK;
    if (named) {
        const std::string name = base_name(key_path);
        rc = psk ? kc_read_psk_file(key_path, p->cipher, name.c_str(), p)
                 : kc_protect_pbkdf2(key_path, p->cipher, name.c_str(), nullptr, p);
    } else {
        const std::string name = key_file_name(out_path);
        const std::string path = kc_key_file_place(out_path, name.c_str());
        rc = psk ? kc_generate_psk_file(name.c_str(), p->cipher, p, path.c_str())
                 : kc_generate_pbe(name.c_str(), p->cipher, p, path.c_str());
        if (rc == KC_OK)
            *generated = path;
    }
    if (rc != KC_OK)
        return rc;
    return setup_mac_key(context, with_mac_key);
}

void release_text(char **text)
{
    if (*text == nullptr)
        return;
    secure_wipe(*text, std::strlen(*text));
    std::free(*text);
    *text = nullptr;
}

// One generation's context and the key or password file it made: both go
// unless the container was written.
class Generation {
public:
    Generation() { new_tokenxml_context(&context_); }
    Generation(const Generation &) = delete;
    Generation &operator=(const Generation &) = delete;
    ~Generation()
    {
        if (!written_ && !generated_.empty())
            remove_file(generated_);
        free_tokenxml_context(&context_);
    }

    tokenxml_context *context() const { return context_; }
    std::string *generated() { return &generated_; }
    void written() { written_ = true; }

private:
    tokenxml_context *context_ = nullptr;
    std::string generated_;
    bool written_ = false;
};

} // namespace

const char *tokenxml_profile_name(uint32_t kind, int32_t otp_len)
{
    for (const profile_names &row : profiles) {
        if (row.kind == kind)
            return otp_len == 8 ? row.len8 : row.other_len;
    }
    return nullptr;
}

bool tokenxml_format_pair(uint32_t kind, int32_t *tokentype, int32_t *algid)
{
    const auto &pairs = format_pairs();
    const auto found = pairs.find(kind);
    if (found == pairs.end())
        return false;
    *tokentype = found->second.tokentype;
    *algid = found->second.algid;
    return true;
}

int setup_mac_key(tokenxml_context *context, int with_mac_key)
{
    if (context == nullptr)
        return KC_NO_RECORD;
    kc_protection *p = &context->protection;
    if (p->mode != PROTECT_PSK && p->mode != PROTECT_PASSWORD)
        return KC_MAC_MISMATCH;
    if (with_mac_key != 0) {
        char *cipher_text = nullptr;
        p->mac_key_len = GENERATED_MAC_KEY_LEN;
        const int rc = kc_generate_mac_key(p, p->mac_key, &p->mac_key_len, &cipher_text);
        if (rc != KC_OK)
            return rc;
        std::free(context->mackey);
        context->mackey = cipher_text;
        return KC_OK;
    }
    const int key_len = cipher_key_length(p->cipher);
    if (key_len <= 0)
        return KC_CIPHER_UNSUITED;
    std::memcpy(p->mac_key, p->key, static_cast<std::size_t>(key_len));
    p->mac_key_len = static_cast<uint32_t>(key_len);
    std::free(context->mackey);
    context->mackey = nullptr;
    return KC_OK;
}

tokenxml_token *prepare_export_token(tokenxml_context *context, tokenxml_token *input, int *error)
{
    if (error != nullptr)
        *error = KC_OK;
    if (context == nullptr || input == nullptr || input->sn[0] == '\0')
        return nullptr;
    const uint32_t kind = static_cast<uint32_t>(input->spec.algid);
    const int32_t otp_len = input->spec.otplen != 0 ? input->spec.otplen : DEFAULT_OTP_LEN;
    const char *name = tokenxml_profile_name(kind, otp_len);
    format_pair pair{};
    SecretBytes secret;
    if (name == nullptr || !tokenxml_format_pair(kind, &pair.tokentype, &pair.algid) ||
        !secret.from_hex(input->seed))
        return nullptr;

    tokenxml_token *out = new_tokenxml_token();
    std::memcpy(out->sn, input->sn, strnlen(input->sn, sizeof out->sn - 1));
    out->spec = written_block(input->spec, pair);
    key_spec *profile = find_key_spec(context->specs, name);
    if (profile == nullptr) {
        profile = new_key_spec();
        *profile = out->spec;
        set_text(profile->specid, sizeof profile->specid, name);
        context->specs->push_back(profile);
        if (input->spec.specid[0] == '\0')
            set_text(input->spec.specid, sizeof input->spec.specid, name);
    }
    // A token whose parameters differ from its profile's keeps them itself.
    if (same_parameters(*profile, out->spec))
        set_text(out->spec.specid, sizeof out->spec.specid, name);

    const int rc = protect_secret(context, secret, out);
    if (rc != KC_OK) {
        free_tokenxml_token(&out);
        if (error != nullptr)
            *error = rc;
        return nullptr;
    }
    out->birth = input->birth;
    out->death = input->death;
    out->physicaltype = input->physicaltype;
    out->protection_mode = context->protection.mode;
    return out;
}

int generate_tokenxml(const char *out_path, unsigned protection_type, const char *key_path,
                      std::vector<tokenxml_token *> *tokens, int with_mac_key, unsigned start,
                      unsigned count)
{
    if (tokens == nullptr || tokens->empty())
        return KC_NO_RECORDS;
    if (start >= tokens->size() || count == 0)
        return KC_OK;
    if (out_path == nullptr || out_path[0] == '\0')
        return KC_NO_PATH;
    if (protection_type >= sizeof protection_types / sizeof protection_types[0])
        return KC_CIPHER_UNSUITED;
    const protection_type_row type = protection_types[protection_type];
    if (type.mode == PROTECT_PUBLIC_KEY && (key_path == nullptr || key_path[0] == '\0'))
        return KC_KEY_FILE_UNNAMED;

    Generation generation;
    tokenxml_context *context = generation.context();
    context->protection.mode = type.mode;
    context->protection.cipher = type.cipher;
    int rc = set_up_protection(context, out_path, key_path, with_mac_key, generation.generated());
    if (rc != KC_OK)
        return rc;

    std::vector<tokenxml_token *> written;
    for (std::size_t i = start; i < tokens->size() && i - start < count; ++i) {
        tokenxml_token *out = prepare_export_token(context, (*tokens)[i], &rc);
        if (rc != KC_OK)
            return rc;
        if (out == nullptr)
            continue;
        context->tokens->push_back(out);
        written.push_back((*tokens)[i]);
    }
    rc = write_tokenxml(context, out_path);
    if (rc != KC_OK)
        return rc;
    generation.written();
    for (tokenxml_token *token : written) {
        release_text(&token->seed);
        release_text(&token->macvalue);
    }
    return KC_OK;
}
