#include "container_export/key_profiles.h"

#include "container_import/import_conversion.h"
#include "container_import/kc_words.h"
#include "container_import/text_compare.h"
#include "engine/memory.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct profile_name {
    uint32_t kind;
    const char *id;
};

// The spelling of the ids is not regular (RV5HSM3_KPID but RV5TH_SM3_KPID), so they are listed
// here and cannot be assembled from a pattern.
const profile_name profile_names[] = {
    {ALG_HOTP, "HOTP_KPID"},
    {ALG_TOTP, "TOTP_KPID"},
    {ALG_RV5, "RV5_KPID"},
    {ALG_TOTP_SM3, "SM3TOTP_KPID"},
    {ALG_SMSOTP, "SMSOTP_KPID"},
    {ALG_RV5SM3, "RV5SM3_KPID"},
    {ALG_VXTOTP_SM3, "VXTOTPSM3_KPID"},
    {ALG_VXTOTP_SHA1, "VXTOTPSHA1_KPID"},
    {ALG_NORMALCARD, "NORMALCARD_KPID"},
    {ALG_MATRIXCARD, "MATRIXCARD_KPID"},
    {ALG_HACARD, "HACARD_KPID"},
    {ALG_RV5H, "RV5H_KPID"},
    {ALG_RV5HSM3, "RV5HSM3_KPID"},
    {ALG_RV5TH, "RV5TH_KPID"},
    {ALG_RV5THSM3, "RV5TH_SM3_KPID"},
};

// A record field that a key of a fixed kind carries as a Data value.
enum class record_field { counter, time, time_interval, number, rcounter, ccounter, row, col };

// One Data value of a fixed kind: its slot, the record field it holds, the
// profile's text, and a second text the standard set accepts (a field left
// 0 that means the profile's default); NULL for none.
struct kind_value {
    int slot;
    record_field field;
    const char *standard;
    const char *also;
};

// A kind whose profile has fixed content: the response length, the HA
// response length (0: no HA format) and the Data values, up to the first
// without a text. A record is standard when its otp_len, ha_len and these
// fields hold the profile's; otherwise its key carries the same fields.
struct fixed_kind {
    uint32_t kind;
    int32_t otp_len;
    int32_t ha_len;
    kind_value values[6];
};

using F = record_field;

// 1262304000 is 2010-01-01T00:00:00Z, where the maker's time tokens count.
// clang-format off
const fixed_kind fixed_kinds[] = {
    {ALG_HOTP, 6, 0, {{DV_COUNTER, F::counter, "0", nullptr}}},
    {ALG_TOTP, 6, 0, {{DV_TIME, F::time, "0", nullptr},
                      {DV_TIME_INTERVAL, F::time_interval, "60", "0"}}},
    {ALG_TOTP_SM3, 6, 0, {{DV_TIME, F::time, "0", nullptr},
                          {DV_TIME_INTERVAL, F::time_interval, "60", "0"}}},
    {ALG_VXTOTP_SM3, 6, 0, {{DV_TIME, F::time, "1262304000", nullptr},
                            {DV_TIME_INTERVAL, F::time_interval, "60", "0"}}},
    {ALG_VXTOTP_SHA1, 6, 0, {{DV_TIME, F::time, "1262304000", nullptr},
                             {DV_TIME_INTERVAL, F::time_interval, "60", "0"}}},
    {ALG_SMSOTP, 6, 0, {{DV_COUNTER, F::counter, "0", nullptr},
                        {DV_TIME_INTERVAL, F::time_interval, "600", "0"}}},
    {ALG_NORMALCARD, 6, 0, {{DV_COUNTER, F::counter, "1", nullptr},
                            {DV_NUMBER, F::number, "30", nullptr}}},
    {ALG_MATRIXCARD, 3, 0, {{DV_COUNTER, F::counter, "0", nullptr},
                            {DV_NUMBER, F::number, "1000", "0"},
                            {DV_RCOUNTER, F::rcounter, "8", nullptr},
                            {DV_CCOUNTER, F::ccounter, "10", nullptr},
                            {DV_ROW_START, F::row, "A", nullptr},
                            {DV_COL_START, F::col, "1", nullptr}}},
    {ALG_HACARD, 5, 3, {{DV_COUNTER, F::counter, "1", nullptr},
                        {DV_NUMBER, F::number, "30", nullptr}}},
};
// clang-format on

const fixed_kind *fixed_kind_of(uint32_t kind)
{
    for (const fixed_kind &k : fixed_kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The text of the record field as a Data value; empty for a label of 0.
std::string field_text(const pskc_record *r, record_field f)
{
    const auto label = [](unsigned char c) {
        return c != 0 ? std::string(1, static_cast<char>(c)) : std::string();
    };
    switch (f) {
    case F::counter: return std::to_string(r->counter);
    case F::time: return std::to_string(r->time);
    case F::time_interval: return std::to_string(r->time_interval);
    case F::number: return std::to_string(r->number);
    case F::rcounter: return std::to_string(r->rcounter);
    case F::ccounter: return std::to_string(r->ccounter);
    case F::row: return label(r->row_start);
    case F::col: return label(r->col_start);
    }
    return std::string();
}

// The standard parameters of a kind of the rv5 family. A mode of -1 is not
// looked at; update_modes lists the accepted update modes.
struct rv5_standard {
    uint32_t kind;
    bool timed; // time 0 and time_interval 60
    const char *cr_suite, *sig_suite, *ha_suite;
    // Both entries are compared, so a single accepted mode is given twice: {1, 1} accepts 1 alone,
    // {3, 4} accepts 3 or 4, and {0, 0} asks for no update.
    int32_t update_modes[2];
    // Compared when the record's update mode is non-zero.
    int32_t upresp_len, update_limit;
    // The mode must match exactly. Length and interval count when the record's mode is non-zero,
    // and ANY there accepts whatever the record holds. The rows with mode 2 leave the interval at
    // ANY because rv5_content writes one for mode 1 alone.
    int32_t puk_mode, puk_len, puk_interval;
    int32_t puk2_mode, puk2_len, puk2_interval;
    uint64_t max_counter; // 0: not looked at
};

constexpr int32_t ANY = -1;

// clang-format off
const rv5_standard rv5_standards[] = {
    {ALG_RV5, true, "OCRA-1:HOTP-SHA1-6:QN06-T1M", "OCRA-1:HOTP-SHA1-6:QN64-T1M",
     "OCRA-1:HOTP-SHA1-6:QN06", {0, 0}, ANY, ANY, 0, ANY, ANY, 0, ANY, ANY, 0},
    {ALG_RV5SM3, true, "OTP-SM3-6:C-QN06-T1M", "OTP-SM3-6:C-QN64-T1M", "OTP-SM3-6:QN06",
     {1, 1}, 8, 1, 1, 6, 7200, 1, 6, 1800, 0},
    {ALG_RV5H, false, "OCRA-1:HOTP-SHA1-6:C-QN06", "OCRA-1:HOTP-SHA1-6:C-QN64",
     "OCRA-1:HOTP-SHA1-6:QN06", {0, 0}, ANY, ANY, 0, ANY, ANY, 0, ANY, ANY, 0},
    {ALG_RV5HSM3, false, "OTP-SM3-6:C-QN06", "OTP-SM3-6:C-QN64", "OTP-SM3-6:QN06", {3, 4}, 12, 1,
     2, 6, ANY, 0, ANY, ANY, 0},
    {ALG_RV5TH, true, "OCRA-1:HOTP-SHA1-6:C-QN06-T1M", "OCRA-1:HOTP-SHA1-6:C-QN64-T1M",
     "OCRA-1:HOTP-SHA1-6:QN06", {0, 0}, ANY, ANY, 0, ANY, ANY, 0, ANY, ANY, 9},
    {ALG_RV5THSM3, true, "OTP-SM3-6:C-QN06-T1M", "OTP-SM3-6:C-QN64-T1M", "OTP-SM3-6:QN06",
     {3, 4}, 12, 1, 2, 6, ANY, 0, ANY, ANY, 9},
};
// clang-format on

const rv5_standard *rv5_standard_of(uint32_t kind)
{
    // The null answer for a kind outside the table is also how the public functions tell the rv5
    // family from the other kinds.
    for (const rv5_standard &s : rv5_standards)
        if (s.kind == kind)
            return &s;
    return nullptr;
}

bool matches(int32_t value, int32_t wanted)
{
    return wanted == ANY || value == wanted;
}

bool same_suite(const char *record_suite, const char *standard)
{
    // A missing suite never matches, so a record needs all three suites to be standard.
    return record_suite != nullptr && std::strcmp(record_suite, standard) == 0;
}

bool rv5_is_standard(const rv5_standard &s, const pskc_record *r)
{
    if (r->otp_len != 6 || !same_suite(r->cr_suite, s.cr_suite) ||
        !same_suite(r->sig_suite, s.sig_suite) || !same_suite(r->ha_suite, s.ha_suite))
        return false;
    // For untimed kinds time and interval go unchecked, yet rv5_content still writes both. Two
    // standard records of such a kind can therefore give profiles with different content.
    if (s.timed && (r->time != 0 || r->time_interval != 60))
        return false;
    if (r->update_mode != s.update_modes[0] && r->update_mode != s.update_modes[1])
        return false;
    // With update mode 0 any left-over length or limit is ignored, as rv5_content then writes
    // neither. The PUK tests below follow the same rule.
    if (r->update_mode != 0 &&
        (!matches(r->upresp_len, s.upresp_len) || !matches(r->update_limit, s.update_limit)))
        return false;
    if (r->puk_mode != s.puk_mode ||
        (r->puk_mode != 0 &&
         (!matches(r->puk_len, s.puk_len) || !matches(r->puk_interval, s.puk_interval))))
        return false;
    if (r->puk2_mode != s.puk2_mode ||
        (r->puk2_mode != 0 &&
         (!matches(r->puk2_len, s.puk2_len) || !matches(r->puk2_interval, s.puk2_interval))))
        return false;
    // The two rows that set this ask for exactly 9. For the other kinds any value passes, and
    // rv5_content writes it when it is non-zero.
    return s.max_counter == 0 || r->max_counter == s.max_counter;
}

bool fixed_is_standard(const pskc_record *r)
{
    const fixed_kind *k = fixed_kind_of(r->algorithm_kind);
    if (k == nullptr || r->otp_len != k->otp_len || (k->ha_len != 0 && r->ha_len != k->ha_len))
        return false;
    for (const kind_value &v : k->values) {
        if (v.standard == nullptr)
            break;
        const std::string text = field_text(r, v.field);
        if (text != v.standard && (v.also == nullptr || text != v.also))
            return false;
    }
    return true;
}

void put(data_item *item, int slot, const std::string &text)
{
    data_value *v = new_data_value();
    v->value = dup_string(text.c_str());
    // The old value is released before its pointer is overwritten, so a second put on the same
    // slot leaves the later text.
    free_data_value(&item->values[slot]);
    item->values[slot] = v;
}

void set_otp_usage(key_usage *usage, uint32_t length)
{
    // The flags are assigned, not added, so this has to run before anything that adds a flag, such
    // as set_ha_format or the PUK and update steps of rv5_content.
    usage->flags = USAGE_OTP;
    usage->response.encoding = ENC_DECIMAL;
    usage->response.length = length;
}

void set_ha_format(key_usage *usage, uint32_t length)
{
    usage->flags |= USAGE_HAOTP;
    usage->ha_response.encoding = ENC_ALPHA;
    usage->ha_response.length = length;
}

key_properties *fixed_profile(const char *id, uint32_t kind)
{
    const fixed_kind *k = fixed_kind_of(kind);
    key_properties *kp = new_key_properties();
    kp->id = dup_string(id);
    kp->algorithm_kind = kind;
    set_otp_usage(&kp->usage, k != nullptr ? static_cast<uint32_t>(k->otp_len) : 6);
    data_item *item = new_data_item();
    if (k != nullptr) {
        if (k->ha_len != 0)
            set_ha_format(&kp->usage, static_cast<uint32_t>(k->ha_len));
        for (const kind_value &v : k->values) {
            if (v.standard == nullptr)
                break;
            put(item, v.slot, v.standard);
        }
    }
    kp->data->push_back(item);
    return kp;
}

// The rv5 family's content, shared by profiles and keys.
data_item *rv5_content(const pskc_record *r, key_usage *usage, uint32_t *kind, char **cr_suite,
                       char **sig_suite, char **ha_suite)
{
    set_otp_usage(usage, static_cast<uint32_t>(r->otp_len));
    *kind = r->algorithm_kind;
    *cr_suite = dup_string(r->cr_suite);
    *sig_suite = dup_string(r->sig_suite);
    *ha_suite = dup_string(r->ha_suite);

    data_item *item = new_data_item();
    put(item, DV_TIME, std::to_string(r->time));
    put(item, DV_TIME_INTERVAL, std::to_string(r->time_interval));
    if (const char *mode = kc_word_of(puk_mode_words, static_cast<uint32_t>(r->puk_mode))) {
        usage->flags |= USAGE_UNLOCK;
        put(item, DV_PUK_MODE, mode);
        put(item, DV_PUK_LEN, std::to_string(r->puk_len));
        if (r->puk_mode == 1)
            put(item, DV_PUK_INTERVAL, std::to_string(r->puk_interval));
    }
    if (const char *mode = kc_word_of(puk_mode_words, static_cast<uint32_t>(r->puk2_mode))) {
        usage->flags |= USAGE_UNLOCK2;
        put(item, DV_PUK2_MODE, mode);
        put(item, DV_PUK2_LEN, std::to_string(r->puk2_len));
        if (r->puk2_mode == 1)
            put(item, DV_PUK2_INTERVAL, std::to_string(r->puk2_interval));
    }
    if (const char *mode = kc_word_of(update_mode_words, static_cast<uint32_t>(r->update_mode))) {
        usage->flags |= USAGE_UPDATE;
        put(item, DV_UPDATE_MODE, mode);
        put(item, DV_UPDATE_LIMIT, std::to_string(r->update_limit));
        if (r->update_mode != 2)
            put(item, DV_UP_RESP_LEN, std::to_string(r->upresp_len));
    }
    if (r->max_counter != 0)
        put(item, DV_MAX_COUNTER, std::to_string(r->max_counter));
    return item;
}

bool same_response(const response_format &a, const response_format &b)
{
    return a.encoding == b.encoding && a.length == b.length && a.check_digits == b.check_digits;
}

bool same_usage(const key_usage &a, const key_usage &b)
{
    return a.flags == b.flags && same_response(a.response, b.response) &&
           same_response(a.ha_response, b.ha_response) &&
           a.challenge.encoding == b.challenge.encoding && a.challenge.min == b.challenge.min &&
           a.challenge.max == b.challenge.max &&
           a.challenge.check_digits == b.challenge.check_digits;
}

bool same_value(const data_value *a, const data_value *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->encrypted == b->encrypted && same_text_or_both_null(a->value, b->value) &&
           same_text_or_both_null(a->value_mac, b->value_mac);
}

bool same_data(const data_list *a, const data_list *b)
{
    // A null list counts as an empty one. Items are compared position by position, so the same
    // items in another order make the lists differ.
    const std::size_t na = a != nullptr ? a->size() : 0, nb = b != nullptr ? b->size() : 0;
    if (na != nb)
        return false;
    for (std::size_t i = 0; i < na; i++) {
        const data_item *x = (*a)[i], *y = (*b)[i];
        // Two null entries at one position are equal and are skipped before the slots are read; a
        // null against an item is a difference.
        if (x == nullptr || y == nullptr) {
            if (x != y)
                return false;
            continue;
        }
        for (int slot = 0; slot < DATA_VALUE_COUNT; slot++)
            if (!same_value(x->values[slot], y->values[slot]))
                return false;
    }
    return true;
}

} // namespace

const char *key_profile_id(uint32_t kind)
{
    for (const profile_name &p : profile_names)
        if (p.kind == kind)
            return p.id;
    return nullptr;
}

bool has_standard_parameters(const pskc_record *r)
{
    if (r == nullptr)
        return false;
    // The fixed profiles carry no suite: a record whose hash its suite
    // names keeps the suite on its own key.
    if (kind_hash_from_suite(r->algorithm_kind) && r->cr_suite != nullptr && r->cr_suite[0] != '\0')
        return false;
    const rv5_standard *s = rv5_standard_of(r->algorithm_kind);
    return s != nullptr ? rv5_is_standard(*s, r) : fixed_is_standard(r);
}

key_properties *make_key_profile(const char *id, const pskc_record *r)
{
    // The rv5 check leaves some values open, for instance update mode 3 or 4, so the profile has
    // to be filled from the record and not from the kind alone.
    if (rv5_standard_of(r->algorithm_kind) != nullptr)
        return record_to_key_properties(id, r);
    return fixed_profile(id, r->algorithm_kind);
}

bool same_profile_content(const key_properties *a, const key_properties *b)
{
    return a->algorithm_kind == b->algorithm_kind && same_usage(a->usage, b->usage) &&
           same_text_or_both_null(a->cr_suite, b->cr_suite) &&
           same_text_or_both_null(a->sig_suite, b->sig_suite) &&
           same_text_or_both_null(a->ha_suite, b->ha_suite) && same_data(a->data, b->data);
}

key_properties *record_to_key_properties(const char *id, const pskc_record *r)
{
    key_properties *kp = new_key_properties();
    kp->id = dup_string(id);
    kp->data->push_back(rv5_content(r, &kp->usage, &kp->algorithm_kind, &kp->cr_suite,
                                    &kp->sig_suite, &kp->ha_suite));
    return kp;
}

data_item *record_to_key_data(pskc_key *key, const pskc_record *r)
{
    // rv5_content overwrites these pointers, so the old texts are freed first. The record's suites
    // must not be the key's own pointers, since they are copied after this.
    std::free(key->cr_suite);
    std::free(key->sig_suite);
    std::free(key->ha_suite);
    return rv5_content(r, &key->usage, &key->algorithm_kind, &key->cr_suite, &key->sig_suite,
                       &key->ha_suite);
}

data_item *record_to_own_values(pskc_key *key, const pskc_record *r)
{
    if (rv5_standard_of(r->algorithm_kind) != nullptr)
        return record_to_key_data(key, r);
    data_item *item = new_data_item();
    const fixed_kind *k = fixed_kind_of(r->algorithm_kind);
    if (k == nullptr)
        return item;
    for (const kind_value &v : k->values) {
        if (v.standard == nullptr)
            break;
        const std::string text = field_text(r, v.field);
        if (!text.empty())
            put(item, v.slot, text);
    }
    if (k->ha_len != 0)
        set_ha_format(&key->usage, static_cast<uint32_t>(r->ha_len));
    if (kind_hash_from_suite(r->algorithm_kind)) {
        std::free(key->cr_suite);
        key->cr_suite = dup_string(r->cr_suite);
    }
    return item;
}
