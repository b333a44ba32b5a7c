// The RFC 6070 case with 16,777,216 iterations: too slow for the sanitizer
// run, hence its own (slow) binary.
#include "algorithms/pbkdf2.h"
#include "hex_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Pbkdf2HmacSha1Slow, Rfc6070SixteenMillionIterations)
{
    const std::string pw = "password", salt = "salt";
    uint8_t out[20];
    ASSERT_EQ(pbkdf2_hmac_sha1(reinterpret_cast<const uint8_t *>(pw.data()), 8,
                               reinterpret_cast<const uint8_t *>(salt.data()), 4, 16777216, out,
                               20),
              0);
    EXPECT_EQ(to_hex(out, 20), "eefe3d61cd4da4e4e9945b3d6ba2158c2634e984");
}

} // namespace
