#include "engine/record_codec.h"

#include "algorithms/base64.h"
#include "algorithms/crc16.h"
#include "algorithms/secure_memory.h"
#include "engine/record_cipher_key.h"
#include "engine/record_vocabulary.h"
#include "engine/copy_text_field.h"

#include <cstddef>
#include <cstring>

namespace {

// The binary record is one table of fields, read and written in its order.
enum field_kind : uint8_t {
    FIELD_INT,       // `size` big-endian bytes: the low bits of a u32/i32 (u64 for size 8)
    FIELD_TEXT,      // length byte, then at most `size` characters
    FIELD_KEY,       // length byte, then at most 64 key bytes under RC4; offset of the length
    FIELD_KEY_CHECK, // the key's 2 check bytes as stored; offset of the key's length
    FIELD_LIFETIME,  // seconds divided by 30, in one byte
};

struct field_spec {
    field_kind kind;
    uint8_t size;
    uint16_t offset;
    // A FIELD_INT whose value must fit its `size` bytes: cut, it would come
    // back as another type, algorithm, state or time step. The other narrow
    // ones keep their low bits: windows and counts (65536 becomes 0, the
    // default) and the PUK words (16 bits used).
    bool whole;
};

struct field_run {
    const field_spec *fields;
    int count;
};

// A key field is its length (u32), then 64 key bytes, then 2 check bytes.
enum { KEY_MAX = TOKEN_KEY_MAX, KEY_BYTES_AT = 4, KEY_CHECK_AT = KEY_BYTES_AT + KEY_MAX };
static_assert(offsetof(pdata, key) == offsetof(pdata, key_len) + KEY_BYTES_AT, "key layout");
static_assert(offsetof(pdata, key_chk) == offsetof(pdata, key_len) + KEY_CHECK_AT, "key layout");
static_assert(offsetof(pdata, k2) == offsetof(pdata, k2_len) + KEY_BYTES_AT, "k2 layout");
static_assert(offsetof(pdata, k2_chk) == offsetof(pdata, k2_len) + KEY_CHECK_AT, "k2 layout");

// Checked against the record: an integer fits its field (8 bytes only for
// a u64), a text's maximum leaves room for its NUL.
template <std::size_t FieldSize, int Bytes>
constexpr uint8_t int_width()
{
    static_assert(Bytes <= static_cast<int>(FieldSize) && (Bytes == 8) == (FieldSize == 8),
                  "integer width");
    return Bytes;
}

// A u32 kept whole in fewer bytes, so that its value can be checked
// against them.
template <std::size_t FieldSize, int Bytes>
constexpr uint8_t whole_width()
{
    static_assert(FieldSize == 4 && Bytes < 4, "whole width");
    return Bytes;
}

template <std::size_t FieldSize, int Max>
constexpr uint8_t text_max()
{
    static_assert(Max < static_cast<int>(FieldSize), "text width");
    return Max;
}

#define INT(name, bytes)                                                                           \
    {                                                                                              \
        FIELD_INT, int_width<sizeof(pdata::name), bytes>(), offsetof(pdata, name), false           \
    }
#define WHOLE(name, bytes)                                                                         \
    {                                                                                              \
        FIELD_INT, whole_width<sizeof(pdata::name), bytes>(), offsetof(pdata, name), true          \
    }
#define TEXT(name, max)                                                                            \
    {                                                                                              \
        FIELD_TEXT, text_max<sizeof(pdata::name), max>(), offsetof(pdata, name), false             \
    }
#define LIFETIME(name)                                                                             \
    {                                                                                              \
        FIELD_LIFETIME, int_width<sizeof(pdata::name), 1>(), offsetof(pdata, name), false          \
    }
#define KEY(len_name)                                                                              \
    {FIELD_KEY, KEY_MAX, offsetof(pdata, len_name), false},                                        \
    {                                                                                              \
        FIELD_KEY_CHECK, KEY_CHECK_VALUE_LEN, offsetof(pdata, len_name), false                     \
    }

constexpr field_spec serial_field[] = {TEXT(sn, 32)};
constexpr field_spec key_fields[] = {KEY(key_len)};
constexpr field_spec login_fields[] = {TEXT(uid, 32), TEXT(pin, 32)};

// Shared by both layouts: type to drft_time.
constexpr field_spec common_fields[] = {
    WHOLE(type, 1),        WHOLE(otp_len, 1), WHOLE(algid, 1),    INT(t0, 4),
    WHOLE(x, 2),           INT(auth_wnd, 2),  INT(medium_wnd, 2), INT(sync_wnd, 2),
    INT(adj_period, 4),    INT(birth, 4),     INT(death, 4),      INT(max_repeat, 2),
    INT(lock_interval, 4), WHOLE(st1, 1),     WHOLE(st2, 1),      WHOLE(st3, 1),
    INT(drift, 4),         INT(lock_time, 4), INT(login_err, 2),  INT(auth_base, 8),
    INT(last_succ, 4),     INT(drft_time, 4),
};

constexpr field_spec tail_fields[] = {
    INT(cr_auth_wnd, 2), INT(cr_tmbase, 8),   INT(cr_base, 8),         WHOLE(upresp_len, 1),
    WHOLE(st_new, 1),    KEY(k2_len),         INT(puk_itv, 2),         INT(puk2_itv, 2),
    TEXT(cr_suite, 64),  TEXT(sig_suite, 64), TEXT(ha_suite, 64),      LIFETIME(otp_lifecycle),
    INT(set_otp, 4),     TEXT(otp, 10),       LIFETIME(chp_lifecycle), INT(set_chp, 4),
    TEXT(chp, 10),       TEXT(chlg, 64),
};

#undef INT
#undef WHOLE
#undef TEXT
#undef LIFETIME
#undef KEY

template <int N>
constexpr field_run run(const field_spec (&fields)[N])
{
    return {fields, N};
}

constexpr field_run current_layout[] = {run(serial_field), run(key_fields), run(login_fields),
                                        run(common_fields), run(tail_fields)};

enum : uint8_t { VERSION_HIGH = 0x81, VERSION_LOW = 0x00, CURRENT_LAYOUT_MIN = 0x80 };
enum { VERSION_LEN = 2, CRC_LEN = 2, OLDER_SKIPPED = 20 };

// Bytes of a field: fixed ones, and a length byte plus up to `size` for the
// others (`most` selects the upper bound).
constexpr int field_bytes(const field_spec &f, bool most)
{
    switch (f.kind) {
    case FIELD_TEXT:
    case FIELD_KEY: return 1 + (most ? f.size : 0);
    default: return f.size;
    }
}

constexpr int current_layout_bytes(bool most)
{
    int n = VERSION_LEN + CRC_LEN;
    for (const field_run &r : current_layout)
        for (int i = 0; i < r.count; i++)
            n += field_bytes(r.fields[i], most);
    return n;
}

enum { RECORD_MIN = 115, RECORD_MAX = 615, DECODE_AREA = 768 };
enum : std::size_t { FIXED_PART = offsetof(pdata, text_area) };
static_assert(current_layout_bytes(false) == RECORD_MIN, "shortest record");
static_assert(current_layout_bytes(true) == RECORD_MAX, "longest record");
static_assert(4 * ((RECORD_MAX + 2) / 3) + 1 <= VARNOK_TEXT_AREA_SIZE, "any record fits");
static_assert(DECODE_AREA == (VARNOK_TEXT_AREA_SIZE - 1) * 3 / 4, "1024 characters fit");

uint8_t *at(pdata *rec, uint16_t offset)
{
    return reinterpret_cast<uint8_t *>(rec) + offset;
}

uint32_t get_u32(const pdata *rec, uint16_t offset)
{
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(rec) + offset, sizeof v);
    return v;
}

// ---- writing ----------------------------------------------------------

struct writer {
    uint8_t *p;
};

template <int Bytes>
void put_be_n(writer &w, uint64_t v)
{
    for (int i = Bytes - 1; i >= 0; i--)
        *w.p++ = static_cast<uint8_t>(v >> (8 * i));
}

// The widths the tables use, each with its unrolled store.
void put_be(writer &w, uint64_t v, int bytes)
{
    switch (bytes) {
    case 1: put_be_n<1>(w, v); break;
    case 2: put_be_n<2>(w, v); break;
    case 4: put_be_n<4>(w, v); break;
    case 8: put_be_n<8>(w, v); break;
    default:
        for (int i = bytes - 1; i >= 0; i--)
            *w.p++ = static_cast<uint8_t>(v >> (8 * i));
    }
}

void put_bytes(writer &w, const void *src, std::size_t n)
{
    *w.p++ = static_cast<uint8_t>(n);
    std::memcpy(w.p, src, n);
    w.p += n;
}

void put_field(writer &w, pdata *rec, const field_spec &f)
{
    uint8_t *field = at(rec, f.offset);
    switch (f.kind) {
    case FIELD_INT:
        if (f.size == 8) {
            uint64_t v;
            std::memcpy(&v, field, sizeof v);
            put_be(w, v, 8);
        } else {
            put_be(w, get_u32(rec, f.offset), f.size);
        }
        break;
    case FIELD_TEXT: {
        const char *text = reinterpret_cast<const char *>(field);
        put_bytes(w, text, strnlen(text, f.size));
        break;
    }
    case FIELD_KEY: {
        uint32_t len = get_u32(rec, f.offset);
        put_bytes(w, field + KEY_BYTES_AT, len);
        if (len != 0)
            rc4_record_cipher(w.p - len, static_cast<int>(len));
        break;
    }
    case FIELD_KEY_CHECK:
        std::memcpy(w.p, field + KEY_CHECK_AT, KEY_CHECK_VALUE_LEN);
        w.p += KEY_CHECK_VALUE_LEN;
        break;
    case FIELD_LIFETIME: put_be(w, get_u32(rec, f.offset) / 30, 1); break;
    }
}

// ---- reading ----------------------------------------------------------

struct reader {
    const uint8_t *p;
    const uint8_t *end;
};

bool take(reader &r, int n, const uint8_t **out)
{
    if (r.end - r.p < n)
        return false;
    *out = r.p;
    r.p += n;
    return true;
}

// A length byte of at most max, then that many bytes.
bool take_counted(reader &r, int max, const uint8_t **out, int *len)
{
    const uint8_t *count;
    if (!take(r, 1, &count) || *count > max || !take(r, *count, out))
        return false;
    *len = *count;
    return true;
}

// 0, or 1 for a field that is too long or runs past the end, or 14 for a
// key whose check value does not match.
int get_field(reader &r, pdata *rec, const field_spec &f)
{
    uint8_t *field = at(rec, f.offset);
    const uint8_t *src;
    int len;
    switch (f.kind) {
    case FIELD_INT: {
        if (!take(r, f.size, &src))
            return VARNOK_E_RECORD;
        uint64_t v = 0;
        for (int i = 0; i < f.size; i++)
            v = v << 8 | src[i];
        if (f.size == 8) {
            std::memcpy(field, &v, sizeof v);
        } else {
            uint32_t v32 = static_cast<uint32_t>(v);
            std::memcpy(field, &v32, sizeof v32);
        }
        return VARNOK_OK;
    }
    case FIELD_TEXT:
        if (!take_counted(r, f.size, &src, &len))
            return VARNOK_E_RECORD;
        // A NUL inside the stored bytes ends the text there.
        copy_text_field(reinterpret_cast<char *>(field), static_cast<std::size_t>(len) + 1,
                        reinterpret_cast<const char *>(src));
        return VARNOK_OK;
    case FIELD_KEY: {
        if (!take_counted(r, f.size, &src, &len))
            return VARNOK_E_RECORD;
        uint32_t len32 = static_cast<uint32_t>(len);
        std::memcpy(field, &len32, sizeof len32);
        std::memcpy(field + KEY_BYTES_AT, src, static_cast<std::size_t>(len));
        return VARNOK_OK;
    }
    case FIELD_KEY_CHECK: {
        if (!take(r, KEY_CHECK_VALUE_LEN, &src))
            return VARNOK_E_RECORD;
        std::memcpy(field + KEY_CHECK_AT, src, KEY_CHECK_VALUE_LEN);
        // An empty key keeps its check bytes unexamined.
        int key_len = static_cast<int>(get_u32(rec, f.offset));
        if (key_len != 0 && decipher_key_field(field + KEY_BYTES_AT, key_len, src) != 0)
            return VARNOK_E_KEY;
        return VARNOK_OK;
    }
    case FIELD_LIFETIME: {
        if (!take(r, 1, &src))
            return VARNOK_E_RECORD;
        uint32_t seconds = src[0] * 30u;
        std::memcpy(field, &seconds, sizeof seconds);
        return VARNOK_OK;
    }
    }
    return VARNOK_E_RECORD;
}

int get_run(reader &r, pdata *rec, const field_run &run)
{
    for (int i = 0; i < run.count; i++) {
        int rc = get_field(r, rec, run.fields[i]);
        if (rc != VARNOK_OK)
            return rc;
    }
    return VARNOK_OK;
}

int decode_current(reader r, pdata *rec)
{
    for (const field_run &run : current_layout) {
        int rc = get_run(r, rec, run);
        if (rc != VARNOK_OK)
            return rc;
    }
    return VARNOK_OK;
}

// No version, no CRC: sn, key, 20 bytes nobody reads, uid, pin, then the
// common fields.  The key's check value is computed, not read.
int decode_older(reader r, pdata *rec)
{
    int rc = get_field(r, rec, serial_field[0]);
    if (rc == VARNOK_OK)
        rc = get_field(r, rec, key_fields[0]);
    if (rc != VARNOK_OK)
        return rc;
    if (rec->key_len == 0)
        return VARNOK_E_KEY;
    const uint8_t *skipped;
    if (!take(r, OLDER_SKIPPED, &skipped))
        return VARNOK_E_RECORD;
    decipher_key_field(rec->key, static_cast<int>(rec->key_len), nullptr);
    compute_key_check_value(rec->key, static_cast<int>(rec->key_len), rec->key_chk);
    rc = get_run(r, rec, run(login_fields));
    if (rc == VARNOK_OK)
        rc = get_run(r, rec, run(common_fields));
    return rc;
}

// Clears the fixed part and reads one layout into it.  A failure leaves it
// cleared, so no half-read record (or deciphered key) stays behind.
int read_layout(int (*layout)(reader, pdata *), reader r, pdata *rec)
{
    std::memset(rec, 0, FIXED_PART);
    int rc = layout(r, rec);
    if (rc != VARNOK_OK)
        secure_wipe(rec, FIXED_PART);
    return rc;
}

int decode_binary(const uint8_t *buf, int n, pdata *rec)
{
    if (n == 0)
        return VARNOK_E_RECORD;
    if (buf[0] < CURRENT_LAYOUT_MIN)
        return read_layout(decode_older, reader{buf, buf + n}, rec);
    if (n < VERSION_LEN + 1)
        return VARNOK_E_RECORD;
    int body = n - CRC_LEN;
    if (crc16(buf, body) != (buf[body] << 8 | buf[body + 1]))
        return VARNOK_E_RECORD;
    if (buf[0] != VERSION_HIGH || buf[1] != VERSION_LOW)
        return VARNOK_E_RECORD;
    return read_layout(decode_current, reader{buf + VERSION_LEN, buf + body}, rec);
}

} // namespace

int encode_token_record(pdata *rec, char *text, int capacity)
{
    if (rec == nullptr || text == nullptr || capacity <= 0)
        return VARNOK_E_RECORD;
    if (rec->key_len > KEY_MAX)
        rec->key_len = KEY_MAX;
    if (rec->k2_len > KEY_MAX)
        rec->k2_len = KEY_MAX;

    // Holds the PIN in plain: wiped before return.
    uint8_t buf[RECORD_MAX];
    writer w{buf};
    put_be(w, VERSION_HIGH, 1);
    put_be(w, VERSION_LOW, 1);
    for (const field_run &r : current_layout)
        for (int i = 0; i < r.count; i++)
            put_field(w, rec, r.fields[i]);
    int n = static_cast<int>(w.p - buf);
    put_be(w, crc16(buf, n), CRC_LEN);
    n += CRC_LEN;

    int text_len = capacity;
    int rc = base64_encode(text, &text_len, buf, n) == 0 ? VARNOK_OK : VARNOK_E_RECORD;
    secure_wipe(buf, sizeof buf);
    return rc;
}

int decode_token_record(const char *text, pdata *rec)
{
    if (text == nullptr || rec == nullptr)
        return VARNOK_E_RECORD;
    // Never past a text area, whether or not it holds a NUL.
    std::size_t text_len = strnlen(text, VARNOK_TEXT_AREA_SIZE);
    if (text_len == 0 || text_len >= VARNOK_TEXT_AREA_SIZE)
        return VARNOK_E_RECORD;

    // Holds the PIN and the enciphered keys: wiped before return.
    uint8_t buf[DECODE_AREA];
    int n = DECODE_AREA;
    int rc = VARNOK_E_RECORD;
    if (base64_decode(buf, &n, text, static_cast<int>(text_len)) == 0)
        rc = decode_binary(buf, n, rec);
    secure_wipe(buf, sizeof buf);
    return rc;
}

namespace {

// A key field whose check value does not match its key under the current
// record-cipher key would give a text that never decodes again. A length
// beyond the field is cut by the encoder: the bytes it keeps are checked.
bool key_field_consistent(const uint8_t *key, uint32_t len, const uint8_t *check)
{
    uint32_t kept = len > TOKEN_KEY_MAX ? TOKEN_KEY_MAX : len;
    return kept == 0 || key_check_matches(key, static_cast<int>(kept), check);
}

} // namespace

bool record_fields_fit(const pdata *rec)
{
    for (const field_run &r : current_layout)
        for (int i = 0; i < r.count; i++) {
            const field_spec &f = r.fields[i];
            if (f.whole && (get_u32(rec, f.offset) >> (8 * f.size)) != 0)
                return false;
        }
    return true;
}

extern "C" int encode_pdata(pdata *rec)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    // The caller keeps its old text rather than one that cannot be read, or
    // one that reads back as another token.
    if (!key_field_consistent(rec->key, rec->key_len, rec->key_chk) ||
        !key_field_consistent(rec->k2, rec->k2_len, rec->k2_chk))
        return VARNOK_E_KEY;
    if (!record_fields_fit(rec))
        return VARNOK_E_RECORD;
    return encode_token_record(rec, rec->text_area, VARNOK_TEXT_AREA_SIZE);
}

extern "C" int decode_pdata(pdata *rec)
{
    if (rec == nullptr)
        return VARNOK_E_RECORD;
    return decode_token_record(rec->text_area, rec);
}
