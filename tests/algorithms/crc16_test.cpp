// CRC-16/XMODEM against its check value and a bitwise reference, on the
// portable code and on carry-less multiplication.
#include "algorithms/crc16.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

const uint8_t *bytes(const char *s)
{
    return reinterpret_cast<const uint8_t *>(s);
}

// The textbook shift-register form of the polynomial 0x1021.
uint16_t crc16_bitwise(const uint8_t *data, std::size_t n, uint16_t crc)
{
    for (std::size_t k = 0; k < n; k++) {
        crc = static_cast<uint16_t>(crc ^ (data[k] << 8));
        for (int i = 0; i < 8; i++)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::vector<uint8_t> random_bytes(std::mt19937 &rng, std::size_t n)
{
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Each test runs once on the portable code and once on carry-less
// multiplication (skipped where the processor lacks it).
class Crc16 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (GetParam() && !crc16_clmul_supported())
            GTEST_SKIP() << "no carry-less multiplication on this processor";
        ASSERT_EQ(GetParam(), crc16_clmul_select(GetParam()));
    }
    void TearDown() override { crc16_clmul_select(1); }
};

INSTANTIATE_TEST_SUITE_P(Paths, Crc16, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &path) {
                             return std::string(path.param ? "clmul" : "portable");
                         });

TEST_P(Crc16, CheckValue)
{
    EXPECT_EQ(crc16(bytes("123456789"), 9), 0x31C3);
}

TEST_P(Crc16, ContinuesAcrossCalls)
{
    uint16_t head = crc16(bytes("12345"), 5);
    EXPECT_EQ(crc16_update(bytes("6789"), 4, head), 0x31C3);
}

TEST_P(Crc16, NonPositiveLengthKeepsTheValue)
{
    EXPECT_EQ(crc16_update(bytes("x"), 0, 0x1234), 0x1234);
    EXPECT_EQ(crc16_update(bytes("x"), -7, 0x1234), 0x1234);
    EXPECT_EQ(crc16(nullptr, 3), 0);
}

// Each length in its own exactly sized buffer, so a read past the end
// shows under the address sanitizer.
TEST_P(Crc16, MatchesBitwiseReferenceOnEveryLength)
{
    std::mt19937 rng(1);
    for (int len = 0; len <= 600; len++) {
        const std::vector<uint8_t> data = random_bytes(rng, static_cast<std::size_t>(len));
        EXPECT_EQ(crc16(data.data(), len), crc16_bitwise(data.data(), data.size(), 0)) << len;
    }
}

TEST_P(Crc16, MatchesBitwiseReferenceOnEveryByte)
{
    for (int b = 0; b < 256; b++) {
        const uint8_t one[1] = {static_cast<uint8_t>(b)};
        EXPECT_EQ(crc16(one, 1), crc16_bitwise(one, 1, 0)) << b;
        const std::vector<uint8_t> two{0x5a, static_cast<uint8_t>(b)};
        EXPECT_EQ(crc16(two.data(), 2), crc16_bitwise(two.data(), 2, 0)) << b;
    }
}

// The register value a call starts from, on lengths around the 16-byte
// blocks and the 64-byte groups of four.
TEST_P(Crc16, ContinuesFromAnyRegisterValue)
{
    const uint16_t registers[] = {0x0000, 0x0001, 0x00ff, 0x8000, 0xff00, 0xffff, 0x1d0f, 0x31c3};
    const int lengths[] = {1,  2,  3,  14, 15,  16,  17,  31,  32,
                           33, 63, 64, 65, 127, 128, 129, 290, 600};
    std::mt19937 rng(2);
    for (int len : lengths) {
        const std::vector<uint8_t> data = random_bytes(rng, static_cast<std::size_t>(len));
        for (uint16_t reg : registers)
            EXPECT_EQ(crc16_update(data.data(), len, reg),
                      crc16_bitwise(data.data(), data.size(), reg))
                << len << " from " << reg;
        uint16_t reg = static_cast<uint16_t>(rng());
        EXPECT_EQ(crc16_update(data.data(), len, reg), crc16_bitwise(data.data(), data.size(), reg))
            << len << " from " << reg;
    }
}

// The data cut at random places, the register carried from piece to piece;
// the pieces start at every alignment.
TEST_P(Crc16, AnySplitGivesTheSameValue)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 300; round++) {
        const std::size_t len = rng() % 601;
        const std::vector<uint8_t> data = random_bytes(rng, len);
        const uint16_t start = static_cast<uint16_t>(round % 3 == 0 ? 0 : rng());
        uint16_t crc = start;
        std::size_t at = 0;
        while (at < len) {
            // Mostly short pieces, some past a 64-byte group.
            std::size_t piece = rng() % 4 == 0 ? rng() % 200 : rng() % 20;
            if (piece > len - at)
                piece = len - at;
            crc = crc16_update(data.data() + at, static_cast<int>(piece), crc);
            at += piece;
        }
        EXPECT_EQ(crc, crc16_bitwise(data.data(), len, start)) << len << " round " << round;
    }
}

} // namespace
