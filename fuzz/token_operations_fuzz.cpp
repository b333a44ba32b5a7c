// Every exported token operation on any record a stored text can hold, with
// any inputs. The fixed part comes from the input, is made storable by an
// encode and decode round (as every real record is), and then one operation
// runs with outputs of exactly the documented sizes, so that a write past
// them faults. The record must encode again afterwards.
#include "engine/record_cipher_key.h"
#include "varnok.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t FIXED_PART = offsetof(pdata, text_area);
// Windows stay small so that one input runs in milliseconds; the search
// arithmetic is the same at any size.
constexpr uint32_t WINDOW_LIMIT = 300;

const unsigned char fuzz_record_key[16] = {'f', 'u', 'z', 'z', '-', 'r', 'e', 'c',
                                           'o', 'r', 'd', '-', 'k', 'e', 'y', '!'};

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// Cuts the input into NUL-separated pieces; missing pieces are empty.
struct pieces {
    std::string part[5];
    pieces(const uint8_t *data, std::size_t size)
    {
        int k = 0;
        for (std::size_t i = 0; i < size && k < 5; i++) {
            if (data[i] == 0)
                k++;
            else
                part[k].push_back(static_cast<char>(data[i]));
        }
    }
};

// A heap buffer of exactly n bytes, so that the sanitizer sees an overrun.
struct exact_buffer {
    char *p;
    explicit exact_buffer(std::size_t n) : p(static_cast<char *>(std::calloc(n, 1)))
    {
        require(p != nullptr);
    }
    ~exact_buffer() { std::free(p); }
    exact_buffer(const exact_buffer &) = delete;
    exact_buffer &operator=(const exact_buffer &) = delete;
};

int run_operation(unsigned op, varnok_time_t now, pdata *rec, const pieces &in)
{
    const char *a = in.part[0].c_str(), *b = in.part[1].c_str(), *c = in.part[2].c_str(),
               *d = in.part[3].c_str();
    const unsigned char *ua = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *uc = reinterpret_cast<const unsigned char *>(c);
    const int la = static_cast<int>(in.part[0].size()), lc = static_cast<int>(in.part[2].size());
    switch (op % 17) {
    case 0: return check_password(now, rec, a, b);
    case 1: {
        exact_buffer out(rec->otp_len >= 1 && rec->otp_len <= 10 ? rec->otp_len + 1 : 7);
        return genotp(now, rec, out.p);
    }
    case 2: return resynch_token(now, rec, a);
    case 3: return resynch2_token(now, rec, a, b);
    case 4: return check_chpass(now, rec, a, b, c);
    case 5: {
        exact_buffer out(16);
        return gen_chpass(now, rec, out.p, c);
    }
    case 6: {
        exact_buffer out(16);
        return get_puk(rec, c, out.p);
    }
    case 7: {
        exact_buffer out(16);
        return get_puk2(rec, c, out.p);
    }
    case 8: {
        exact_buffer out(rec->upresp_len + 1 > 16 ? rec->upresp_len + 1 : 16);
        return gen_hacode(rec, c, out.p);
    }
    case 9: {
        exact_buffer out(65);
        return gen_chlg(rec, out.p);
    }
    case 10: return check_sigpass(now, rec, a, b, c);
    case 11: {
        exact_buffer out(16);
        return gen_sigpass(now, rec, out.p, c);
    }
    case 12: {
        exact_buffer out(65);
        return update_key(rec, a, c, out.p);
    }
    case 13: return check_chap_pass(now, rec, uc, lc, ua, la);
    case 14: {
        unsigned char hash[16], session[16];
        return check_mschap_pass(now, rec, la & 1, uc, lc, ua, la, hash, session);
    }
    case 15: {
        exact_buffer out(26);
        return gen_ac(rec, d, c, out.p);
    }
    default: {
        exact_buffer out(45);
        return gen_ac_cipher(rec, d, c, b, out.p);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool keyed = set_key(fuzz_record_key) == VARNOK_OK;
    require(keyed);
    // type, operation, 8 bytes of time, then the fixed part and the inputs.
    if (size < 10)
        return 0;
    const unsigned type = data[0] % 24, op = data[1];
    uint64_t t = 0;
    for (int i = 0; i < 8; i++)
        t = t << 8 | data[2 + i];
    const varnok_time_t now = static_cast<varnok_time_t>(t >> 24); // up to ~2^40 s
    data += 10;
    size -= 10;

    pdata *rec = static_cast<pdata *>(std::calloc(1, sizeof(pdata)));
    require(rec != nullptr);
    const std::size_t fixed = size < FIXED_PART ? size : FIXED_PART;
    std::memcpy(rec, data, fixed);
    rec->type = type;
    if (rec->key_len > 64)
        rec->key_len %= 65;
    if (rec->k2_len > 64)
        rec->k2_len %= 65;
    compute_key_check_value(rec->key, static_cast<int>(rec->key_len), rec->key_chk);
    compute_key_check_value(rec->k2, static_cast<int>(rec->k2_len), rec->k2_chk);
    if (encode_pdata(rec) != VARNOK_OK || decode_pdata(rec) != VARNOK_OK) {
        std::free(rec);
        return 0;
    }
    rec->auth_wnd %= WINDOW_LIMIT;
    rec->medium_wnd %= WINDOW_LIMIT;
    rec->sync_wnd %= WINDOW_LIMIT;
    rec->cr_auth_wnd %= WINDOW_LIMIT;

    const pieces in(data + fixed, size - fixed);
    const int rc = run_operation(op, now, rec, in);
    require(rc >= 0 && (rc <= 24 || rc == VARNOK_RESYNC_NEXT) && rc != 8);
    require(encode_pdata(rec) == VARNOK_OK);
    std::free(rec);
    return 0;
}
