// Key containers edited the way a forger or a damaged transfer would edit
// them, read through the PSKC and tokenxml readers: none may be taken as a
// good container.
#include "tokenxml_documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string tokenxml_dir = std::string(VARNOK_TESTDATA_DIR) + "/tokenxml/";

constexpr const char *hotp_secret = "3132333435363738393031323334353637383930";

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// text with its first occurrence of from replaced by to.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

struct TokenxmlCase {
    const char *what;
    std::string text;
    const char *key_path; // nullptr: the key name beside the container
    int code;             // of the read
    int import_error;     // of the failing token, when code is 36
    const char *secret;   // of the first token, when the read succeeds
};

void expect_reads(const TokenxmlCase *cases, std::size_t n)
{
    for (std::size_t i = 0; i < n; i++) {
        const TokenxmlCase &c = cases[i];
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("psk-3des.key", file_text(tokenxml_dir + "psk-3des.key"));
        tokenxml_read r;
        read_tokenxml(r, dir.write("c.xml", c.text), c.key_path);
        EXPECT_EQ(r.code, c.code);
        if (c.code == 36) {
            EXPECT_EQ(r.import_error, c.import_error);
        }
        if (c.code == 0) {
            ASSERT_GE(r.size(), 1u);
            EXPECT_STREQ(r[0].secret, c.secret);
        }
    }
}

// The cipher word that says how a value is held is the one on the seed
// element around that value, not the one of whichever seed started last.
TEST(ImportHostile, TokenxmlCipherWordOfTheValuesOwnSeed)
{
    const std::string plain = file_text(tokenxml_dir + "plain.xml");
    const std::string first_seed = "<seed cipher=\"plain\">";
    const std::string first_end = "</macvalue></seed>";
    const TokenxmlCase cases[] = {
        {"cipher text followed by an empty plain seedfactor",
         replaced(replaced(plain, first_seed, "<seed cipher=\"aes128-cbc\">"), first_end,
                  first_end + "<seedfactor cipher=\"plain\"/>"),
         nullptr, 36, 19, nullptr},
        {"a plain value followed by an empty enciphered seedfactor",
         replaced(plain, first_end, first_end + "<seedfactor cipher=\"aes128-cbc\"/>"), nullptr, 0,
         0, hotp_secret},
    };
    expect_reads(cases, std::size(cases));
}

} // namespace
