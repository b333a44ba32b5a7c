// Key containers edited the way a forger or a damaged transfer would edit
// them, read through the PSKC and tokenxml readers: none may be taken as a
// good container. Cipher texts under the keys named in each case were made
// with the openssl command line:
//   printf 'forged secret!' | openssl enc -des-ede3-cbc -nosalt -K <key> -iv 0001020304050607
//   printf 'forged secret!' | openssl enc -aes-256-cbc -nosalt -K <key> -iv 000102...0f
// with the initialisation vector put in front before base64, and RSA ones
// to the test certificate with
//   printf '\x00\x01\x02' |
//       openssl pkeyutl -encrypt -certin -inkey rsa-cert.pem -pkeyopt rsa_padding_mode:pkcs1
#include "pskc_test_files.h"
#include "tokenxml_documents.h"

#include "container_export/generator_common.h"
#include "container_export/pskc_generator.h"
#include "container_export/tokenxml_generator.h"
#include "container_import/import_api.h"
#include "container_import/pskc_documents.h"
#include "container_import/result_codes.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
// "forged secret!" under AES-128 with the RFC 6030 pre-shared key, under
// AES-128 with 16 zero bytes, and under AES-256 with that key and 16 zero
// bytes after it.
constexpr const char *aes128_under_psk = "AAECAwQFBgcICQoLDA0OD5J5whK6spjfjnqoeihwnE4=";
constexpr const char *aes128_under_zero_key = "AAECAwQFBgcICQoLDA0OD2Du8qBroCZNq+gDTkxNxLw=";
constexpr const char *aes256_under_padded_psk = "AAECAwQFBgcICQoLDA0OD7INz+lwelrelSBlF63UmVg=";
// The bytes 00 01 02 to the test certificate's RSA key.
constexpr const char *rsa_000102 =
    "pnNTNUF+OGVmLZ2f3RPygkiPMzQX6N0/zDzyhm9phLamqKjpM7JwAX1tfI1AAtE+akwj6LdPrxKn1cMllUp4aNXX2HQWgC"
    "BOnt4lSbwZ6HGk+khF3eo+zy2Y87NwKDAcLwHVCqcc7FY37QK6M09K4d0LbI4OGRaWn/0CW2UgyYzN3k4VaRtOtZXp/JX"
    "moeb0f0K6q50xQ/GFpOAYjwcAP1RTBM7QH5NpN1lmJION4tlr/ZgfVTaTty25ScazVzEqUIRBqnko4rQUkTRrK7i9CW7JF"
    "T2tou9CHzfgvmaoEWVo2tv1fJmPOGAeZDcn8j/OF/LLPN4Y5quEMY2BF/7NkA==";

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
        for (const char *name : {"psk-3des.key", "psk-aes256.key"})
            dir.write(name, file_text(tokenxml_dir + name));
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
    const std::string mackey = file_text(tokenxml_dir + "psk-mackey.xml");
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
        // the MAC it promises is left out of the second token
        {"a certificate after the second token's seed, its MAC gone",
         replaced(mackey, "<macvalue>FJmTqPndYArTRvPiUKbbEEQGFoo=</macvalue></seed>",
                  "</seed><cert>AAAA</cert>"),
         nullptr, 36, 66, nullptr},
        // what stays allowed: every token under the key it was loaded for
        {"the pre-shared key fixture", psk, nullptr, 0, 0, hotp_secret},
        {"the private-key fixture", rsa, rsa_key.c_str(), 0, 0, hotp_secret},
        {"the MAC-key fixture", mackey, nullptr, 0, 0, hotp_secret},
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

std::string key_package(const char *id, const std::string &secret)
{
    return "<KeyPackage><Key Id=\"" + std::string(id) +
           "\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\"><Data><Secret>" + secret +
           "</Secret></Data></Key></KeyPackage>\n";
}

std::string encrypted(const char *cipher, const char *value)
{
    return "<EncryptedValue><xenc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#" +
           std::string(cipher) + "\"/><xenc:CipherData><xenc:CipherValue>" + value +
           "</xenc:CipherValue></xenc:CipherData></EncryptedValue>";
}

std::string rfc6030_container(const std::string &body)
{
    return "<?xml version=\"1.0\"?>\n<KeyContainer Version=\"1.0\" "
           "xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\" "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
           "xmlns:xenc=\"http://www.w3.org/2001/04/xmlenc#\">\n" +
           body + "</KeyContainer>\n";
}

// The import loads the container key at the first package and keeps it. A
// container whose protection (key, cipher, MAC) is named again after a
// package would have its later values opened with key bytes no file gave,
// or imported without the MAC it promises afterwards; the schema puts
// EncryptionKey and MACMethod before every KeyPackage.
TEST(ImportHostile, PskcProtectionNamedAfterAPackage)
{
    const std::string psk_key =
        "<EncryptionKey><ds:KeyName>Pre-shared-key</ds:KeyName></EncryptionKey>\n";
    const std::string certificate = [] {
        const std::string pem = file_text(keys_dir + "rsa-cert.pem");
        std::string b64;
        std::istringstream lines(pem);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("-----", 0) != 0)
                b64 += line;
        return b64;
    }();
    const std::string rsa_key = "<EncryptionKey><ds:X509Data><ds:X509Certificate>" + certificate +
                                "</ds:X509Certificate></ds:X509Data></EncryptionKey>\n";
    const std::string good = encrypted("aes128-cbc", aes128_under_psk);
    const std::string private_key = keys_dir + "rsa-key.pem";
    const char *forged = "666F726765642073656372657421";
    struct Case {
        const char *what;
        std::string body;
        const char *key_path;
        int code;
        std::size_t records; // imported before the read ended
        const char *first;   // secret of the first record
    };
    const Case cases[] = {
        {"the same cipher for every package",
         psk_key + key_package("1", good) + key_package("2", good), nullptr, KC_OK, 2, forged},
        {"a cipher with a longer key after the first package",
         psk_key + key_package("1", good) +
             key_package("2", encrypted("aes256-cbc", aes256_under_padded_psk)),
         nullptr, KC_BAD_ENC_METHOD, 1, forged},
        {"a key name after a package under the private key",
         rsa_key + key_package("1", encrypted("rsa-1_5", rsa_000102)) + psk_key +
             key_package("2", encrypted("aes128-cbc", aes128_under_zero_key)),
         private_key.c_str(), KC_NEST_ENCRYPTION_KEY, 1, "000102"},
        {"a MAC method after the packages",
         psk_key + key_package("1", good) +
             "<MACMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#hmac-sha1\"/>\n",
         nullptr, KC_BAD_MAC_ALGORITHM, 1, forged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        dir.write("Pre-shared-key", file_text(pskc_data("rfc6030/Pre-shared-key")));
        const std::string path = dir.write("c.pskcxml", rfc6030_container(c.body));
        pskc_record_list *list = new_record_list();
        EXPECT_EQ(import_key_file(path.c_str(), c.key_path, nullptr, list, 0, 0xFFFFFFFFu), c.code);
        EXPECT_EQ(list->size(), c.records);
        for (const pskc_record *r : *list)
            EXPECT_STREQ(r->secret, r->serial[0] == '1' ? c.first : forged);
        free_pskc_record_list(&list);
    }

    // A first package without encrypted values names no cipher for a later
    // one to differ from.
    scratch_dir dir;
    const std::string path = dir.write(
        "c.pskcxml", rfc6030_container(rsa_key + key_package("1", "<PlainValue>AAEC</PlainValue>") +
                                       key_package("2", encrypted("rsa-1_5", "AAEC"))));
    Container container;
    EXPECT_EQ(read_pskc_file_plain(path.c_str(), container.kc), KC_OK);
}

// A secret the forger knows ("1234"), planted in the clear.
constexpr const char *planted = "MTIzNA==";

// The markup with every element name given the namespace prefix p.
std::string prefixed(const std::string &xml, const std::string &p)
{
    std::string out;
    for (std::size_t i = 0; i < xml.size(); i++) {
        out += xml[i];
        if (xml[i] != '<')
            continue;
        if (i + 1 < xml.size() && xml[i + 1] == '/')
            out += xml[++i];
        out += p;
    }
    return out;
}

// text with everything from the first begin to the end of the next end
// replaced by to.
std::string replaced_span(const std::string &text, const std::string &begin, const std::string &end,
                          const std::string &to)
{
    const std::size_t from = text.find(begin);
    const std::size_t stop = text.find(end, from);
    EXPECT_TRUE(from != std::string::npos && stop != std::string::npos) << begin << end;
    if (from == std::string::npos || stop == std::string::npos)
        return text;
    return text.substr(0, from) + to + text.substr(stop + end.size());
}

std::string plain_value(const std::string &p)
{
    return prefixed("<PlainValue>" + std::string(planted) + "</PlainValue>", p);
}

// An RFC 6030 package and a draft device whose HOTP secret is in the clear.
std::string plain_package(const std::string &p)
{
    return prefixed("<KeyPackage><Key Id=\"FORGED\" "
                    "Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\"><Data><Secret>",
                    p) +
           plain_value(p) + prefixed("</Secret></Data></Key></KeyPackage>", p);
}

std::string plain_device()
{
    return "<Device><Key KeyId=\"FORGED\" "
           "KeyAlgorithm=\"urn:ietf:params:xml:ns:keyprov:pskc#hotp\"><Data><Secret>" +
           plain_value("") + "</Secret></Data></Key></Device>";
}

struct PskcCase {
    std::string what;
    std::string text;
    std::string key_path; // empty: the file the container names, beside it
    int code;             // of import_key_file
    const char *secret;   // of the first record, when the import succeeds
    const char *key_secret = nullptr;
};

// Reads each text as a container in dir: import_key_file answers the code,
// and init_pskc refuses the whole container whenever that is not 0.
void expect_imports(const scratch_dir &dir, const std::vector<PskcCase> &cases)
{
    for (const PskcCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("c.pskcxml", c.text);
        const char *key = c.key_path.empty() ? nullptr : c.key_path.c_str();
        pskc_record_list *list = new_record_list();
        EXPECT_EQ(import_key_file(path.c_str(), key, c.key_secret, list, 0, 0xFFFFFFFFu), c.code);
        if (c.code == KC_OK && !list->empty()) {
            EXPECT_STREQ(list->front()->secret, c.secret);
        }
        free_pskc_record_list(&list);
        void *handle = nullptr;
        unsigned count = 0;
        EXPECT_EQ(init_pskc(path.c_str(), key, c.key_secret, &handle, &count),
                  c.code == KC_OK ? VARNOK_OK : VARNOK_E_IMPORT);
        EXPECT_EQ(handle == nullptr, c.code != KC_OK);
        if (handle != nullptr)
            uninit_pskc(handle);
    }
}

// The container as it is, and with a second value planted beside the
// Secret's own (open is the start tag of that value, p the prefix of the
// document's PSKC elements).
std::vector<PskcCase> value_forgeries(const std::string &text, const std::string &p,
                                      const std::string &open, const std::string &key_path)
{
    const std::string secret = prefixed("<Secret>", p);
    const std::string secret_end = prefixed("</Secret>", p);
    const std::string planted_secret = secret + plain_value(p) + secret_end;
    const std::string data = prefixed("<Data>", p);
    const std::string data_end = prefixed("</Data>", p);
    return {
        {"as it is", text, key_path, KC_OK, hotp_secret},
        {"a PlainValue after the Secret's value",
         replaced(text, secret_end, plain_value(p) + secret_end), key_path, KC_NEST_VALUE, nullptr},
        {"a PlainValue before the Secret's value", replaced(text, open, plain_value(p) + open),
         key_path, KC_NEST_VALUE, nullptr},
        {"a second Secret after the first", replaced(text, secret_end, secret_end + planted_secret),
         key_path, KC_NEST_DATA, nullptr},
        {"a second Secret before the first", replaced(text, secret, planted_secret + secret),
         key_path, KC_NEST_DATA, nullptr},
        // only the first Data is read
        {"a second Data after the first",
         replaced(text, data_end, data_end + data + planted_secret + data_end), key_path,
         KC_NEST_DATA, nullptr},
        {"an empty Data before the first", replaced(text, data, data + data_end + data), key_path,
         KC_NEST_DATA, nullptr},
    };
}

// A scratch directory holding the key and password files of RFC 6030's
// figures.
void add_figure_keys(const scratch_dir &dir)
{
    for (const char *name : {"Pre-shared-key", "My Password 1"})
        dir.write(name, file_text(pskc_data(std::string("rfc6030/") + name)));
}

const std::string figure6 = file_text(pskc_data("rfc6030/figure6.pskcxml"));
const std::string figure7 = file_text(pskc_data("rfc6030/figure7.pskcxml"));
const std::string rsa_hotp =
    file_text(std::string(VARNOK_TESTDATA_DIR) + "/import/rsa-hotp.pskcxml");
const std::string draft_hotp =
    file_text(std::string(VARNOK_TESTDATA_DIR) + "/import/draft-hotp.pskcxml");
const std::string private_key = keys_dir + "rsa-key.pem";

// A value element holds one value, a Data one element for each value, and
// a key one Data: a PlainValue beside the MAC-checked EncryptedValue of a
// Secret, or a second Secret, would otherwise become the token's secret by
// its place in the document, and the values of a second Data would be lost.
TEST(ImportHostile, PskcValueGivenTwice)
{
    scratch_dir dir;
    add_figure_keys(dir);
    const struct {
        const char *what;
        const std::string &text;
        const char *prefix;
        const char *open;
        std::string key_path;
    } fixtures[] = {
        {"pre-shared key", figure6, "", "<EncryptedValue", ""},
        {"password", figure7, "pskc:", "<pskc:EncryptedValue", ""},
        {"private key", rsa_hotp, "", "<EncryptedValue", private_key},
        {"draft, in the clear", draft_hotp, "", "<PlainValue", ""},
    };
    for (const auto &f : fixtures) {
        SCOPED_TRACE(f.what);
        expect_imports(dir, value_forgeries(f.text, f.prefix, f.open, f.key_path));
    }
}

// One rule for every protection and both dialects: when the caller gives
// key material, or the container names a key, a Secret in the clear is
// refused wherever its package stands, and so is a package that brings
// none. Plain numbers beside protected secrets, and plain containers read
// without key material, still import.
TEST(ImportHostile, PskcSecretInTheClearWhereAKeyIsExpected)
{
    scratch_dir dir;
    add_figure_keys(dir);
    const std::string psk = pskc_data("rfc6030/Pre-shared-key");
    const std::string figure3 = file_text(pskc_data("rfc6030/figure3.pskcxml"));
    const std::string package_end = "</KeyPackage>";
    const std::string package = "<KeyPackage>";
    const std::string package7_end = "</pskc:KeyPackage>";
    const std::string package7 = "<pskc:KeyPackage>";
    // Figure 6 with its EncryptionKey and MACMethod gone and the Secret in
    // the clear: what a forger sends to a caller who keeps the key file.
    const std::string stripped =
        replaced_span(replaced_span(figure6, "<EncryptionKey>", "</MACMethod>", ""),
                      "<EncryptedValue>", "</ValueMAC>", plain_value(""));
    std::vector<PskcCase> cases = {
        {"pre-shared key, a later package",
         replaced(figure6, package_end, package_end + plain_package("")), "", KC_MODE_UNSUPPORTED,
         nullptr},
        {"pre-shared key given, a later package",
         replaced(figure6, package_end, package_end + plain_package("")), psk, KC_MODE_UNSUPPORTED,
         nullptr},
        {"pre-shared key, the first package",
         replaced(figure6, package, plain_package("") + package), "", KC_MODE_UNSUPPORTED, nullptr},
        {"password, a later package",
         replaced(figure7, package7_end, package7_end + plain_package("pskc:")), "",
         KC_MODE_UNSUPPORTED, nullptr},
        {"password, the first package",
         replaced(figure7, package7, plain_package("pskc:") + package7), "", KC_MODE_UNSUPPORTED,
         nullptr},
        {"private key, a later package",
         replaced(rsa_hotp, package_end, package_end + plain_package("")), private_key,
         KC_MODE_UNSUPPORTED, nullptr},
        {"private key, the first package", replaced(rsa_hotp, package, plain_package("") + package),
         private_key, KC_MODE_UNSUPPORTED, nullptr},
        {"protection stripped, the key file given", stripped, psk, KC_MODE_UNSUPPORTED, nullptr},
        // A secret left out would give the empty key, whose codes are known.
        {"pre-shared key, the Secret left out", replaced_span(figure6, "<Secret>", "</Secret>", ""),
         "", KC_MODE_UNSUPPORTED, nullptr},
        {"pre-shared key, an empty Data first", replaced(figure6, "<Data>", "<Data></Data><Data>"),
         "", KC_NEST_DATA, nullptr},
        {"password, the Secret left out",
         replaced_span(figure7, "<pskc:Secret>", "</pskc:Secret>", ""), "", KC_MODE_UNSUPPORTED,
         nullptr},
        {"private key, the Secret left out", replaced_span(rsa_hotp, "<Secret>", "</Secret>", ""),
         private_key, KC_MODE_UNSUPPORTED, nullptr},
        {"a plain container without Secret, with a key file",
         replaced_span(figure3, "<Secret>", "</Secret>", ""), psk, KC_MODE_UNSUPPORTED, nullptr},
        {"a plain container with a key file", figure3, psk, KC_MODE_UNSUPPORTED, nullptr},
        {"a draft plain container with a key file", draft_hotp, psk, KC_MODE_UNSUPPORTED, nullptr},
        {"a plain container with a pass phrase", figure3, "", KC_MODE_UNSUPPORTED, nullptr,
         "fixture-pass"},
        // what stays as it was
        {"protection stripped, no key material", stripped, "", KC_OK, "31323334"},
        {"a plain container", figure3, "", KC_OK, hotp_secret},
        {"a plain container without Secret", replaced_span(figure3, "<Secret>", "</Secret>", ""),
         "", KC_OK, nullptr},
        {"plain Counter beside the encrypted Secret", figure6, psk, KC_OK, hotp_secret},
    };
    expect_imports(dir, cases);
}

// The same for tokenxml: a value directly under its token (outside any
// seed) is held in the clear, which the token's protection mode, set only
// by a seed, did not tell; so is a token read before the container names
// its key.
TEST(ImportHostile, TokenxmlSecretInTheClearWhereAKeyIsExpected)
{
    const std::string psk = file_text(tokenxml_dir + "psk.xml");
    const std::string pbe = file_text(tokenxml_dir + "pbe.xml");
    const std::string rsa = file_text(tokenxml_dir + "rsa.xml");
    const std::string mackey = file_text(tokenxml_dir + "psk-mackey.xml");
    const std::string plain = file_text(tokenxml_dir + "plain.xml");
    const std::string password = tokenxml_dir + "pbe.password";
    const std::string key_file = tokenxml_dir + "psk-3des.key";
    const std::string outside = "</seed><value>" + std::string(planted) + "</value>";
    const std::string value_only = "<value>" + std::string(planted) + "</value>";
    const std::string plain_token = token("FORGED", value_only);
    const TokenxmlCase cases[] = {
        {"pre-shared key, a value outside its seed", replaced(psk, "</seed>", outside), nullptr, 36,
         66, nullptr},
        {"password, a value outside its seed", replaced(pbe, "</seed>", outside), password.c_str(),
         36, 66, nullptr},
        {"private key, a value outside its seed", replaced(rsa, "</seed>", outside),
         private_key.c_str(), 36, 66, nullptr},
        {"MAC key, a value outside its seed", replaced(mackey, "</seed>", outside), nullptr, 36, 66,
         nullptr},
        {"pre-shared key, a later token without seed",
         replaced(psk, "</tokenlist>", plain_token + "</tokenlist>"), nullptr, 36, 66, nullptr},
        {"a token before the container names its key",
         replaced(psk, "<encryptionkey",
                  "<tokenlist>" + plain_token + "</tokenlist><encryptionkey"),
         nullptr, 36, 66, nullptr},
        {"a key named after the tokens",
         replaced(plain, "</tokenlist>",
                  "</tokenlist><encryptionkey cipher=\"tripledes-cbc\"><keyname>psk-3des.key"
                  "</keyname></encryptionkey>"),
         nullptr, 36, 66, nullptr},
        {"a plain container with a key file", plain, key_file.c_str(), 36, 66, nullptr},
        {"pre-shared key, a token without seed", replaced_span(psk, "<seed", "</seed>", ""),
         nullptr, 36, 66, nullptr},
        // what stays as it was
        {"a plain container", plain, nullptr, 0, 0, hotp_secret},
        {"a plain container, a value outside its seed",
         replaced(plain, "</seed>", "</seed><value>AAEC</value>"), nullptr, 0, 0, "000102"},
    };
    expect_reads(cases, std::size(cases));
}

// One HOTP record with the RFC 4226 secret, for the generators.
pskc_record *hotp_record()
{
    pskc_record *r = new_pskc_record();
    r->algorithm_kind = ALG_HOTP;
    r->serial = strdup("GEN-1");
    r->secret = strdup(hotp_secret);
    r->otp_len = 6;
    r->counter = 5;
    return r;
}

// What our own generators write, under each protection they offer, forged
// the same ways.
TEST(ImportHostile, ForgedGeneratedContainers)
{
    const std::string certificate = keys_dir + "rsa-cert.pem";
    const struct {
        const char *what;
        unsigned type;
        int rfc6030;
    } pskc_kinds[] = {
        {"draft, pre-shared key", 1, 0},    {"draft, private key", 5, 0},
        {"RFC 6030, pre-shared key", 2, 1}, {"RFC 6030, password", 7, 1},
        {"RFC 6030, private key", 5, 1},
    };
    for (const auto &k : pskc_kinds) {
        SCOPED_TRACE(k.what);
        scratch_dir dir;
        pskc_record_list *records = new_record_list();
        push_record(records, hotp_record());
        const std::string generated = dir.file("gen.pskcxml");
        ASSERT_EQ(generate_pskc(generated.c_str(), k.type,
                                k.type == 5 ? certificate.c_str() : nullptr, records, k.rfc6030, 0,
                                1),
                  KC_OK);
        free_pskc_record_list(&records);
        const std::string text = file_text(generated);
        const std::string key_path = k.type == 5 ? private_key : "";
        std::vector<PskcCase> cases = value_forgeries(text, "", "<EncryptedValue", key_path);
        const std::string end = k.rfc6030 != 0 ? "</KeyPackage>" : "</Device>";
        cases.push_back(
            {"a later package in the clear",
             replaced(text, end, end + (k.rfc6030 != 0 ? plain_package("") : plain_device())),
             key_path, KC_MODE_UNSUPPORTED, nullptr});
        expect_imports(dir, cases);
    }

    for (unsigned type : {1u, 7u, 5u, 0u}) {
        SCOPED_TRACE("tokenxml type " + std::to_string(type));
        scratch_dir dir;
        std::vector<tokenxml_token *> tokens{new_tokenxml_token()};
        std::strcpy(tokens[0]->sn, "GEN-1");
        tokens[0]->seed = strdup(hotp_secret);
        tokens[0]->spec.algid = ALG_HOTP;
        tokens[0]->spec.otplen = 6;
        const std::string generated = dir.file("gen.xml");
        const int rc = generate_tokenxml(
            generated.c_str(), type, type == 5 ? certificate.c_str() : nullptr, &tokens, 1, 0, 1);
        free_tokenxml_token(&tokens[0]);
        ASSERT_EQ(rc, KC_OK);
        const std::string text = file_text(generated);
        const std::string key_path = type == 5   ? private_key
                                     : type == 0 ? ""
                                                 : dir.file(key_file_name(generated.c_str()));
        const char *key = key_path.empty() ? nullptr : key_path.c_str();
        // A plain container is forged by reading it with key material.
        const TokenxmlCase cases[] = {
            {"as it is", text, key, 0, 0, hotp_secret},
            type == 0
                ? TokenxmlCase{"read with key material", text, private_key.c_str(), 36, 66, nullptr}
                : TokenxmlCase{"a value outside its seed",
                               replaced(text, "</seed>",
                                        "</seed><value>" + std::string(planted) + "</value>"),
                               key, 36, 66, nullptr},
        };
        expect_reads(cases, std::size(cases));
    }
}

} // namespace
