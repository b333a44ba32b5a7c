// decode_pdata on any text area; every accepted record must encode, decode
// again to the same fixed part, and encode to the same text.
#include "varnok.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t FIXED_PART = offsetof(pdata, text_area);

const unsigned char fuzz_record_key[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool keyed = set_key(fuzz_record_key) == VARNOK_OK;
    require(keyed);

    // An input of 1025 bytes or more fills the text area with no room for a
    // NUL, unless it holds one itself.
    pdata *rec = static_cast<pdata *>(std::malloc(sizeof(pdata)));
    require(rec != nullptr);
    std::memset(rec, 0, sizeof(pdata));
    std::memcpy(rec->text_area, data, size < sizeof rec->text_area ? size : sizeof rec->text_area);

    int rc = decode_pdata(rec);
    require(rc == VARNOK_OK || rc == VARNOK_E_RECORD || rc == VARNOK_E_KEY);
    if (rc == VARNOK_OK) {
        require(encode_pdata(rec) == VARNOK_OK);
        pdata *again = static_cast<pdata *>(std::malloc(sizeof(pdata)));
        require(again != nullptr);
        std::memcpy(again, rec, sizeof(pdata));
        require(decode_pdata(again) == VARNOK_OK);
        require(std::memcmp(again, rec, FIXED_PART) == 0);
        require(encode_pdata(again) == VARNOK_OK);
        require(std::strcmp(again->text_area, rec->text_area) == 0);
        std::free(again);
    }
    std::free(rec);
    return 0;
}
