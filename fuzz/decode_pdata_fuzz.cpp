// decode_pdata on any text area; every accepted record must encode, decode
// again to the same fixed part, and encode to the same text.
//
// An input that starts with a NUL byte (as a text, merely empty) is a binary
// record instead: it gets a valid CRC when it claims the current layout and
// is base64-encoded here, so that mutations reach the fields behind the CRC.
#include "algorithms/base64.h"
#include "algorithms/crc16.h"
#include "varnok.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t FIXED_PART = offsetof(pdata, text_area);
constexpr std::size_t DECODE_AREA = 768;

const unsigned char fuzz_record_key[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void require(bool ok)
{
    if (!ok)
        std::abort();
}

void put_binary_record(pdata *rec, const uint8_t *data, std::size_t size)
{
    uint8_t bytes[DECODE_AREA];
    std::size_t n = size < DECODE_AREA - 2 ? size : DECODE_AREA - 2;
    std::memcpy(bytes, data, n);
    if (n > 0 && bytes[0] >= 0x80) {
        uint16_t crc = crc16(bytes, static_cast<int>(n));
        bytes[n++] = static_cast<uint8_t>(crc >> 8);
        bytes[n++] = static_cast<uint8_t>(crc);
    }
    int len = VARNOK_TEXT_AREA_SIZE;
    if (n > 0)
        require(base64_encode(rec->text_area, &len, bytes, static_cast<int>(n)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool keyed = set_key(fuzz_record_key) == VARNOK_OK;
    require(keyed);

    // Exactly one record, so that a read past it faults.  A text input of
    // 1025 bytes or more fills the text area with no room for a NUL.
    pdata *rec = static_cast<pdata *>(std::malloc(sizeof(pdata)));
    require(rec != nullptr);
    std::memset(rec, 0, sizeof(pdata));
    if (size > 0 && data[0] == 0)
        put_binary_record(rec, data + 1, size - 1);
    else
        std::memcpy(rec->text_area, data,
                    size < VARNOK_TEXT_AREA_SIZE ? size : VARNOK_TEXT_AREA_SIZE);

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
