// RC4 against RFC 6229 and the classic published triples.
#include "algorithms/rc4.h"
#include "hex_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// RC4 XORs its stream into the buffer, so enciphering zeros leaves the bare key stream. Each call
// starts again at stream position 0, and len must not be negative because it is cast to an
// unsigned size.
std::vector<uint8_t> keystream(const std::vector<uint8_t> &key, int len)
{
    std::vector<uint8_t> buf(static_cast<std::size_t>(len), 0);
    rc4(key.data(), static_cast<int>(key.size()), buf.data(), len);
    return buf;
}

TEST(Rc4, Rfc6229KeyStream)
{
    struct Case {
        const char *key;
        int offset;
        const char *stream;
    };
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
        {"0102030405060708090a0b0c0d0e0f10", 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
    };
    for (const Case &c : cases) {
        // RC4 cannot seek, so the stream is produced from the start and its last 16 bytes are
        // kept: offset 4096 generates 4112 bytes.
        std::vector<uint8_t> ks = keystream(from_hex(c.key), c.offset + 16);
        std::vector<uint8_t> at(ks.begin() + c.offset, ks.end());
        EXPECT_EQ(at, from_hex(c.stream)) << c.key << " @" << c.offset;
    }
}

TEST(Rc4, ClassicTriples)
{
    struct Case {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> key = bytes_of(c.key), buf = bytes_of(c.plain);
        // The buffer is enciphered in place, so it holds the ciphertext that the second call
        // starts from.
        rc4(key.data(), static_cast<int>(key.size()), buf.data(), static_cast<int>(buf.size()));
        EXPECT_EQ(buf, from_hex(c.cipher)) << c.key;
        // The same call deciphers.
        rc4(key.data(), static_cast<int>(key.size()), buf.data(), static_cast<int>(buf.size()));
        // Works because rc4 sets up the key again on each call: the same stream is XORed twice and
        // cancels out.
        EXPECT_EQ(buf, bytes_of(c.plain)) << c.key;
    }
}

TEST(Rc4, ContextCarriesThePositionAcrossCalls)
{
    const std::vector<uint8_t> key = from_hex("0102030405");
    rc4_context ctx;
    rc4_init(&ctx, key.data(), 5);
    std::vector<uint8_t> split(40, 0);
    // Pieces of 13 and 27 bytes make up the 40. If the second call restarted the stream, bytes 13
    // onwards would differ from the one-shot result.
    rc4_crypt(&ctx, split.data(), 13);
    rc4_crypt(&ctx, split.data() + 13, 27);
    EXPECT_EQ(split, keystream(key, 40));
}

TEST(Rc4, MissingKeyLeavesDataAsItIs)
{
    const std::vector<uint8_t> plain = bytes_of("attack at dawn");
    const uint8_t key[1] = {7};
    // The key pointer is valid here, so the length alone has to stop the call; the null key
    // further down tests the opposite case with a valid length.
    for (int key_len : {0, -1, -1000}) {
        std::vector<uint8_t> buf = plain;
        rc4(key, key_len, buf.data(), static_cast<int>(buf.size()));
        EXPECT_EQ(buf, plain) << key_len;
    }
    std::vector<uint8_t> buf = plain;
    rc4(nullptr, 5, buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(buf, plain);
}

TEST(Rc4, NonPositiveLengthTouchesNothing)
{
    const uint8_t key[] = {1, 2, 3};
    uint8_t buf[4] = {9, 9, 9, 9};
    // The key is valid, so just the data length is at stake. A length of -5 taken as unsigned
    // would run far past these four bytes.
    rc4(key, 3, buf, 0);
    rc4(key, 3, buf, -5);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), std::vector<uint8_t>(4, 9));
}

} // namespace
