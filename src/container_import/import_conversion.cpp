#include "container_import/import_conversion.h"

#include "algorithms/hex.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/otp_digits.h"
#include "algorithms/secure_memory.h"
#include "container_import/kc_model.h"
#include "engine/copy_text_field.h"
#include "engine/record_cipher_key.h"
#include "engine/record_codec.h"
#include "engine/record_vocabulary.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

namespace {

// Which parameter groups of the import record a kind carries over, and
// how it reads otp_len and the suite.
enum : unsigned {
    COUNTER = 1u << 0,    // event counter: auth_base = counter
    TIME = 1u << 1,       // t0, x, drift
    CR = 1u << 2,         // suites, PUK words, key update, counter window
    CARD = 1u << 3,       // x = number, t0 = auth_base = first index
    MATRIX = 1u << 4,     // card geometry and first labels
    HA_CARD = 1u << 5,    // upresp_len = HA code length
    OTP_LENGTH = 1u << 6, // otp_len: characters of the OTPs check_password takes
    SUITE_HASH = 1u << 7, // the suite names the HMAC hash (RFC 6030 HOTP and TOTP)
};

struct kind_row {
    uint32_t kind;
    uint32_t type;
    uint32_t mobile_type; // type of a mobile-phone token of this kind
    uint32_t algid;
    unsigned groups;
};

// The matrix card alone reads otp_len as the digits of one cell, and its
// responses join the cells a challenge asks for.
constexpr kind_row kind_rows[] = {
    {ALG_HOTP, TOKEN_TYPE_HOTP, TOKEN_TYPE_MBHOTP, HASH_ID_SHA1, COUNTER | OTP_LENGTH | SUITE_HASH},
    {ALG_TOTP, TOKEN_TYPE_TOTP, TOKEN_TYPE_MBTOTP, HASH_ID_SHA1, TIME | OTP_LENGTH | SUITE_HASH},
    {ALG_RV5, TOKEN_TYPE_RV5, TOKEN_TYPE_MBRV5, HASH_ID_SHA1, TIME | CR | OTP_LENGTH},
    {ALG_TOTP_SM3, TOKEN_TYPE_TOTPSM3, TOKEN_TYPE_TOTPSM3, HASH_ID_SM3, TIME | OTP_LENGTH},
    {ALG_SMSOTP, TOKEN_TYPE_SMSOTP, TOKEN_TYPE_SMSOTP, HASH_ID_SHA1, TIME | OTP_LENGTH},
    {ALG_RV5SM3, TOKEN_TYPE_RV5SM3, TOKEN_TYPE_RV5SM3, HASH_ID_SM3, TIME | CR | OTP_LENGTH},
    {ALG_VXTOTP_SM3, TOKEN_TYPE_VXTOTP_SM3, TOKEN_TYPE_VXTOTP_SM3, HASH_ID_SM3, TIME | OTP_LENGTH},
    {ALG_VXTOTP_SHA1, TOKEN_TYPE_VXTOTP_SHA1, TOKEN_TYPE_VXTOTP_SHA1, HASH_ID_SHA1,
     TIME | OTP_LENGTH},
    {ALG_NORMALCARD, TOKEN_TYPE_NORMALCD, TOKEN_TYPE_NORMALCD, HASH_ID_SHA1, CARD | OTP_LENGTH},
    {ALG_MATRIXCARD, TOKEN_TYPE_MATRIXCD, TOKEN_TYPE_MATRIXCD, HASH_ID_SHA1, CARD | MATRIX},
    {ALG_HACARD, TOKEN_TYPE_HACD, TOKEN_TYPE_HACD, HASH_ID_SHA1, CARD | HA_CARD | OTP_LENGTH},
    {ALG_RV5H, TOKEN_TYPE_RV5H, TOKEN_TYPE_RV5H, HASH_ID_SHA1, CR | OTP_LENGTH},
    {ALG_RV5HSM3, TOKEN_TYPE_RV5HSM3, TOKEN_TYPE_RV5HSM3, HASH_ID_SM3, CR | OTP_LENGTH},
    {ALG_RV5TH, TOKEN_TYPE_RV5TH, TOKEN_TYPE_RV5TH, HASH_ID_SHA1, TIME | CR | OTP_LENGTH},
    {ALG_RV5THSM3, TOKEN_TYPE_RV5TH_SM3, TOKEN_TYPE_RV5TH_SM3, HASH_ID_SM3, TIME | CR | OTP_LENGTH},
    {ALG_RV5TH_SM3_KDZ, TOKEN_TYPE_RV5TH_SM3_KDZ, TOKEN_TYPE_RV5TH_SM3_KDZ, HASH_ID_SM3,
     TIME | CR | OTP_LENGTH},
};

const kind_row *find_kind(uint32_t kind)
{
    for (const kind_row &row : kind_rows)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

struct suite_hash {
    const char *suite;
    uint32_t algid;
};

// The Suite words of RFC 6030's HOTP and TOTP profiles.
constexpr suite_hash suite_hashes[] = {
    {"HMAC-SHA1", HASH_ID_SHA1},
    {"HMAC-SHA256", HASH_ID_SHA256},
    {"HMAC-SHA512", HASH_ID_SHA512},
};

// The hash a suite names, letter case ignored; no suite is SHA-1. false
// for any other text.
bool hash_of_suite(const char *suite, uint32_t *algid)
{
    if (suite == nullptr || suite[0] == '\0') {
        *algid = HASH_ID_SHA1;
        return true;
    }
    for (const suite_hash &h : suite_hashes)
        if (strcasecmp(suite, h.suite) == 0) {
            *algid = h.algid;
            return true;
        }
    return false;
}

// Whether the OTPs genotp makes for this otp_len are of a length that
// check_password takes (a length the stored text cannot keep is refused
// with the other fields that must stay whole).
bool verifiable_otp_length(int32_t otp_len)
{
    const uint32_t digits = otp_digit_count(static_cast<uint32_t>(otp_len));
    return digits >= PASSWORD_LEN_MIN && digits <= PASSWORD_LEN_MAX;
}

// Whether the record's fields are what its kind can use: a cut serial could
// name another token; codes of another encoding or length, or of another
// hash than the suite names, are OTPs nobody could log in with. algid is
// the kind's hash, or the one its suite names.
bool record_fits(const kind_row &row, const pskc_record *r, uint32_t *algid)
{
    *algid = row.algid;
    if (r->unfit != 0 || r->response_encoding != ENC_DECIMAL)
        return false; // every kind makes decimal codes
    if (r->serial != nullptr && std::strlen(r->serial) >= sizeof(pdata::sn))
        return false;
    if ((row.groups & OTP_LENGTH) && !verifiable_otp_length(r->otp_len))
        return false;
    return !(row.groups & SUITE_HASH) || hash_of_suite(r->cr_suite, algid);
}

enum { PUK_MODE_TIME = 1, PUK_MODE_CR = 2 };

// A PUK word: kind in bits 12-15, digits in bits 8-11, minutes a time-based
// code stays the same in bits 0-7. A word without a mode but with an
// interval is time-based, with the OTP length when no PUK length is given.
uint32_t puk_word(int32_t mode, int32_t len, int32_t interval, int32_t otp_len)
{
    const uint32_t minutes = static_cast<uint32_t>(interval / 60) & 0xFF;
    if (mode == PUK_MODE_TIME)
        return 0x1000 + ((static_cast<uint32_t>(len) << 8) & 0xF00) + minutes;
    if (mode == PUK_MODE_CR)
        return 0x2000 + ((static_cast<uint32_t>(len) << 8) & 0xF00);
    if (interval != 0) {
        const int32_t digits = len != 0 ? len : otp_len;
        return 0x1000 + ((static_cast<uint32_t>(digits) << 8) & 0xF00) + minutes;
    }
    return 0;
}

enum { UPDATE_TOKEN_1 = 2, UPDATE_LIMITED = 1, ST_NEW_ONE_TIME = 0x08 };

// The key-update word (method in bits 4-7, one-time flag in bit 3) and the
// response length that goes with it; token-1 has no response.
void set_update_method(const pskc_record *r, pdata *rec)
{
    const uint32_t one_time = r->update_limit == UPDATE_LIMITED ? ST_NEW_ONE_TIME : 0;
    switch (r->update_mode) {
    case 1:
    case 3:
    case 4:
    case 5:
        rec->st_new = static_cast<uint32_t>(r->update_mode) * 16 + one_time;
        rec->upresp_len = static_cast<uint32_t>(r->upresp_len);
        break;
    case UPDATE_TOKEN_1: rec->st_new = 0x20 + one_time; break;
    default: break;
    }
}

} // namespace

bool kind_hash_from_suite(uint32_t kind)
{
    const kind_row *row = find_kind(kind);
    return row != nullptr && (row->groups & SUITE_HASH) != 0;
}

int convert_import_record(const pskc_record *r, pdata *rec)
{
    std::memset(rec, 0, sizeof *rec);
    const kind_row *row = find_kind(r->algorithm_kind);
    if (row == nullptr)
        return VARNOK_E_UNSUPPORTED;
    // A longer secret cut to fit would be another HMAC key: wrong OTPs.
    const std::size_t secret_len = r->secret != nullptr ? std::strlen(r->secret) : 0;
    uint32_t algid = 0;
    if (secret_len > 2 * TOKEN_KEY_MAX || !record_fits(*row, r, &algid))
        return VARNOK_E_UNSUPPORTED;

    rec->type = r->mobile == 1 ? row->mobile_type : row->type;
    rec->algid = algid;
    if (row->groups & COUNTER)
        rec->auth_base = r->counter; // OTPs the token already gave stay spent
    if (row->groups & TIME) {
        rec->t0 = static_cast<uint32_t>(r->time);
        rec->x = static_cast<uint32_t>(r->time_interval);
        rec->drift = r->time_drift;
    }
    if (row->groups & CARD) {
        rec->x = static_cast<uint32_t>(r->number);
        rec->t0 = static_cast<uint32_t>(r->counter);
        rec->auth_base = rec->t0;
    }
    if (row->groups & MATRIX) {
        rec->puk_itv = (static_cast<uint32_t>(r->ccounter) & 0xFF) * 256 +
                       (static_cast<uint32_t>(r->rcounter) & 0xFF);
        rec->puk2_itv = (r->row_start & 0x7Fu) * 256 + (r->col_start & 0x7Fu);
    }
    if (row->groups & HA_CARD)
        rec->upresp_len = static_cast<uint32_t>(r->ha_len);
    if (row->groups & CR) {
        copy_text_field(rec->cr_suite, sizeof rec->cr_suite, r->cr_suite);
        copy_text_field(rec->sig_suite, sizeof rec->sig_suite, r->sig_suite);
        copy_text_field(rec->ha_suite, sizeof rec->ha_suite, r->ha_suite);
        rec->puk_itv = puk_word(r->puk_mode, r->puk_len, r->puk_interval, r->otp_len);
        rec->puk2_itv = puk_word(r->puk2_mode, r->puk2_len, r->puk2_interval, r->otp_len);
        set_update_method(r, rec);
        if (r->max_counter != 0)
            rec->cr_auth_wnd = static_cast<uint32_t>(r->max_counter);
    }

    rec->birth = r->birth;
    rec->death = r->death;
    rec->otp_len = static_cast<uint32_t>(r->otp_len);
    rec->max_repeat = 10;
    rec->lock_interval = 0xFFFFFFFF;
    if (secret_len != 0) {
        uint32_t key_len = TOKEN_KEY_MAX;
        hex_to_bin(r->secret, static_cast<uint32_t>(secret_len), rec->key, &key_len);
        rec->key_len = key_len;
        compute_key_check_value(rec->key, static_cast<int>(key_len), rec->key_chk);
    }
    copy_text_field(rec->sn, sizeof rec->sn, r->serial);
    // A time step or length the text cannot keep would come back as another
    // token.
    if (!record_fields_fit(rec)) {
        secure_wipe(rec, sizeof *rec);
        return VARNOK_E_UNSUPPORTED;
    }

    // Every field has a bounded width, so the text always fits its area.
    encode_token_record(rec, rec->text_area, sizeof rec->text_area);
    return VARNOK_OK;
}
