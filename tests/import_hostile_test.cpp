// Key containers edited the way a forger or a damaged transfer would edit
// them, read through the PSKC and tokenxml readers: none may be taken as a
// good container. Cipher texts under the keys named in each case were made
// with the openssl command line:
//   printf 'forged secret!' | openssl enc -des-ede3-cbc -nosalt -K <key> -iv 0001020304050607
//   printf 'forged secret!' | openssl enc -aes-256-cbc -nosalt -K <key> -iv 000102...0f
// with the initialisation vector put in front before base64.
#include "tokenxml_documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string tokenxml_dir = std::string(VARNOK_TESTDATA_DIR) + "/tokenxml/";
const std::string keys_dir = std::string(VARNOK_TESTDATA_DIR) + "/keys/";

constexpr const char *hotp_secret = "3132333435363738393031323334353637383930";

// "forged secret!" under triple-DES with a key of 24 zero bytes: what a
// container key that was never loaded holds.
constexpr const char *forged_under_zero_key = "AAECAwQFBgeq0IUQEt0wzuGd90//OFRy";
// "forged secret!" under AES-256 with the 24 bytes of psk-3des.key and 8
// zero bytes after them.
constexpr const char *forged_under_padded_key = "AAECAwQFBgcICQoLDA0ODwuEDhVKRtJakVibkp1W+eU=";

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

std::string token(const char *sn, const std::string &seeds)
{
    return "<token sn=\"" + std::string(sn) + "\" specid=\"hotp6\" physicaltype=\"0\">" + seeds +
           "</token>\n";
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

// A container names its protection before its tokens; one that names
// another protection, or a cipher with another key length, once the
// container key is loaded must not have its later secrets opened with key
// bytes that were never read from any file.
TEST(ImportHostile, TokenxmlProtectionChangedAfterTheKeyIsLoaded)
{
    const std::string rsa = file_text(tokenxml_dir + "rsa.xml");
    const std::string psk = file_text(tokenxml_dir + "psk.xml");
    const std::string rsa_key = keys_dir + "rsa-key.pem";
    const std::string forged_3des = "<seed cipher=\"tripledes-cbc\"><value>" +
                                    std::string(forged_under_zero_key) + "</value></seed>";
    const std::string forged_aes256 = "<seed cipher=\"aes256-cbc\"><value>" +
                                      std::string(forged_under_padded_key) + "</value></seed>";
    const TokenxmlCase cases[] = {
        {"a key name after the private key is loaded",
         replaced(rsa, "</tokenlist>",
                  "<keyname>psk-3des.key</keyname>" + token("FORGED", forged_3des) +
                      "</tokenlist>"),
         rsa_key.c_str(), 36, 66, nullptr},
        {"a seed whose cipher needs a longer key than the one loaded",
         replaced(psk, "</tokenlist>", token("FORGED", forged_aes256) + "</tokenlist>"), nullptr,
         36, 7, nullptr},
        // what stays allowed: every token under the key it was loaded for
        {"the pre-shared key fixture", psk, nullptr, 0, 0, hotp_secret},
        {"the private-key fixture", rsa, rsa_key.c_str(), 0, 0, hotp_secret},
    };
    expect_reads(cases, std::size(cases));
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
