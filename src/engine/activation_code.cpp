#include "engine/activation_code.h"

#include "algorithms/aes.h"
#include "algorithms/base64.h"
#include "algorithms/luhn.h"
#include "algorithms/pbkdf2.h"
#include "algorithms/secure_memory.h"
#include "engine/record_vocabulary.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A token setting the phone application knows by its two-digit code.
struct mobile_profile {
    char code[3];       // without extra text
    char code_extra[3]; // with extra text
    uint32_t type;
    uint32_t algid;
    uint32_t otp_len;
    uint32_t t0;
    uint32_t x;
    const char *cr_suite;
    const char *sig_suite;
    const char *ha_suite;
};

const mobile_profile mobile_profiles[] = {
    {"00", "50", TOKEN_TYPE_MBHOTP, 0, 6, 0, 0, "", "", ""},
    {"01", "51", TOKEN_TYPE_MBHOTP, 0, 8, 0, 0, "", "", ""},
    {"02", "52", TOKEN_TYPE_MBTOTP, 0, 6, 0, 60, "", "", ""},
    {"03", "53", TOKEN_TYPE_MBTOTP, 0, 8, 0, 60, "", "", ""},
    {"04", "54", TOKEN_TYPE_MBTOTP, 0, 6, 0, 30, "", "", ""},
    {"05", "55", TOKEN_TYPE_MBTOTP, 0, 8, 0, 30, "", "", ""},
    {"06", "56", TOKEN_TYPE_MBRV5, 0, 6, 0, 60, "OCRA-1:HOTP-SHA1-6:QN06-T1M",
     "OCRA-1:HOTP-SHA1-6:QN64-T1M", "OCRA-1:HOTP-SHA1-6:QN06"},
    {"07", "57", TOKEN_TYPE_MBRV5, 0, 8, 0, 60, "OCRA-1:HOTP-SHA1-8:QN08-T1M",
     "OCRA-1:HOTP-SHA1-8:QN64-T1M", "OCRA-1:HOTP-SHA1-8:QN08"},
};

constexpr uint32_t SEED_LEN = 10;
constexpr uint32_t MAX_EVENT_COUNTER = 999990; // (counter + 9) / 10 keeps five digits
constexpr uint32_t EXPIRY_EPOCH = 1262304000;  // 2010-01-01T00:00:00Z
constexpr uint32_t FIRST_EXPIRY = 1262390400;  // day 1
constexpr uint32_t LAST_EXPIRY = 2126217599;   // the last second of day 9998
constexpr uint32_t NO_EXPIRY = 9999;
constexpr int CIPHER_ITERATIONS = 10;
constexpr int CIPHER_KEY_LEN = 24;
constexpr uint32_t CIPHER_BLOCKS_LEN = 32;

bool suite_is(const char (&field)[65], const char *suite)
{
    return std::strncmp(field, suite, sizeof field) == 0;
}

// The values are compared as stored: an otp_len or x of 0 fits no row.
bool profile_fits(const mobile_profile &p, const pdata *rec)
{
    if (p.type != rec->type)
        return false;
    switch (p.type) {
    case TOKEN_TYPE_MBHOTP: return p.algid == rec->algid && p.otp_len == rec->otp_len;
    case TOKEN_TYPE_MBTOTP:
        return p.algid == rec->algid && p.otp_len == rec->otp_len && p.t0 == rec->t0 &&
               p.x == rec->x;
    default:
        return suite_is(rec->cr_suite, p.cr_suite) && suite_is(rec->sig_suite, p.sig_suite) &&
               suite_is(rec->ha_suite, p.ha_suite);
    }
}

const mobile_profile *fitting_profile(const pdata *rec)
{
    for (const mobile_profile &p : mobile_profiles)
        if (profile_fits(p, rec))
            return &p;
    return nullptr;
}

// Whole days from 2010-01-01 to the end of validity, 9999 for none.
uint32_t expiry_days(uint32_t death)
{
    if (death == 0 || death > LAST_EXPIRY)
        return NO_EXPIRY;
    return (death - EXPIRY_EPOCH) / 86400;
}

// value (below 10^width) as width decimal digits with leading zeros.
void put_decimal(char *p, int width, uint32_t value)
{
    for (int i = width - 1; i >= 0; i--) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The check-digit walk takes 32-bit lengths and PBKDF2 int ones.
bool bounded(const char *text)
{
    return text == nullptr || std::strlen(text) <= INT_MAX;
}

bool usable_text(const char *text)
{
    return text != nullptr && text[0] != '\0' && bounded(text);
}

uint32_t text_len(const char *text)
{
    return static_cast<uint32_t>(std::strlen(text));
}

// Columnar transposition keyed by text: its first n (<= 25) characters,
// ordered stably as signed bytes, each read off the code's column.
void transpose(const char *code, const char *text, char *out)
{
    uint32_t n = static_cast<uint32_t>(strnlen(text, ACTIVATION_CODE_LEN));
    uint8_t order[ACTIVATION_CODE_LEN];
    for (uint32_t i = 0; i < n; i++) {
        uint32_t j = i;
        signed char c = static_cast<signed char>(text[i]);
        for (; j > 0 && static_cast<signed char>(text[order[j - 1]]) > c; j--)
            order[j] = order[j - 1];
        order[j] = static_cast<uint8_t>(i);
    }
    uint32_t pos = 0;
    for (uint32_t k = 0; k < n; k++)
        for (uint32_t i = order[k]; i < ACTIVATION_CODE_LEN; i += n)
            out[pos++] = code[i];
    out[ACTIVATION_CODE_LEN] = '\0';
}

} // namespace

uint32_t activation_filler(varnok_time_t now)
{
    // glibc's rand() is random() on a 128-byte state; initstate_r on a state
    // of that size reproduces srand(seed) without touching the shared one.
    alignas(int32_t) char state[128]; // the generator works on it as int32_t words
    random_data gen;
    std::memset(&gen, 0, sizeof gen);
    initstate_r(static_cast<unsigned>(now), state, sizeof state, &gen);
    int32_t value = 0;
    random_r(&gen, &value);
    return static_cast<uint32_t>(value) % 100000;
}

int make_activation_code(const pdata *rec, const char *extra, const char *text, varnok_time_t now,
                         char *out)
{
    if (rec->sn[0] == '\0')
        return VARNOK_E_RECORD;
    // The code is a C string: a zero byte anywhere in the seed would cut it.
    if (rec->key_len != SEED_LEN || std::memchr(rec->key, 0, SEED_LEN) != nullptr)
        return VARNOK_E_KEY;
    if (rec->death >= 1 && rec->death < FIRST_EXPIRY)
        return VARNOK_E_VALIDITY;
    const mobile_profile *profile = fitting_profile(rec);
    if (profile == nullptr)
        return VARNOK_E_RECORD;
    uint32_t counter;
    if (profile->type == TOKEN_TYPE_MBHOTP) {
        uint32_t next = static_cast<uint32_t>(rec->auth_base);
        if (next > MAX_EVENT_COUNTER)
            return VARNOK_E_CARD;
        counter = (next + 9) / 10;
    } else {
        counter = activation_filler(now);
    }

    // profile (2), seed (10), expiry days (4), counter (5), "00", two check digits
    char code[ACTIVATION_CODE_SIZE];
    std::memcpy(code, extra != nullptr ? profile->code_extra : profile->code, 2);
    std::memcpy(code + 2, rec->key, SEED_LEN);
    put_decimal(code + 12, 4, expiry_days(rec->death));
    put_decimal(code + 16, 5, counter);
    std::memcpy(code + 21, "00", 2);

    luhn_state check;
    luhn_init(&check);
    if (extra != nullptr)
        luhn_update(&check, extra, text_len(extra));
    luhn_update(&check, text, text_len(text));
    luhn_update(&check, code, 23);
    code[23] = static_cast<char>('0' + luhn_final(&check));
    luhn_update(&check, code + 23, 1);
    luhn_update(&check, rec->sn, static_cast<uint32_t>(strnlen(rec->sn, sizeof rec->sn)));
    code[24] = static_cast<char>('0' + luhn_final(&check));

    transpose(code, text, out);
    secure_wipe(code, sizeof code);
    secure_wipe(&check, sizeof check);
    return VARNOK_OK;
}

int make_activation_code_cipher(const pdata *rec, const char *extra, const char *text,
                                const char *salt, varnok_time_t now, char *out)
{
    // The code, its NUL and zeros up to the pad count in the last byte.
    uint8_t blocks[CIPHER_BLOCKS_LEN] = {};
    int r = make_activation_code(rec, extra, text, now, reinterpret_cast<char *>(blocks));
    if (r != VARNOK_OK)
        return r;
    uint8_t key[CIPHER_KEY_LEN];
    pbkdf2_hmac_sha1(reinterpret_cast<const uint8_t *>(text), static_cast<int>(std::strlen(text)),
                     reinterpret_cast<const uint8_t *>(salt), static_cast<int>(std::strlen(salt)),
                     CIPHER_ITERATIONS, key, CIPHER_KEY_LEN);
    aes_context aes;
    aes_set_enc_key(&aes, key, CIPHER_KEY_LEN * 8);
    uint32_t len = ACTIVATION_CODE_LEN;
    aes_ecb_crypt_padded(&aes, AES_ENCRYPT, &len, blocks, blocks);
    int cap = ACTIVATION_CIPHER_SIZE;
    base64_encode(out, &cap, blocks, static_cast<int>(len));
    secure_wipe(blocks, sizeof blocks);
    secure_wipe(key, sizeof key);
    secure_wipe(&aes, sizeof aes);
    return VARNOK_OK;
}

int gen_ac_op(const token_primitives *, pdata *rec, const char *extra, const char *text, char *out)
{
    if (!usable_text(text) || out == nullptr || !bounded(extra))
        return VARNOK_E_OUTPUT;
    return make_activation_code(rec, extra, text, engine_clock(), out);
}

int gen_ac_cipher_op(const token_primitives *, pdata *rec, const char *extra, const char *text,
                     const char *salt, char *out)
{
    if (!usable_text(text) || out == nullptr || !usable_text(salt) || !bounded(extra))
        return VARNOK_E_OUTPUT;
    return make_activation_code_cipher(rec, extra, text, salt, engine_clock(), out);
}
