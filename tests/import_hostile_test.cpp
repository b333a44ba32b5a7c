// Key containers edited the way a forger or a damaged transfer would edit
// them, read through the PSKC and tokenxml readers: none may be taken as a
// good container. Cipher texts under the keys named in each case were made
// with the openssl command line:
//   printf 'forged secret!' | openssl enc -des-ede3-cbc -nosalt -K <key> -iv 0001020304050607
//   printf 'forged secret!' | openssl enc -aes-256-cbc -nosalt -K <key> -iv 000102...0f
// with the initialisation vector put in front before base64.
#include "pskc_test_files.h"
#include "tokenxml_documents.h"

#include "container_import/import_api.h"
#include "container_import/pskc_documents.h"
#include "container_import/result_codes.h"
#include "varnok.h"

#include <gtest/gtest.h>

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
         rsa_key + key_package("1", "<PlainValue>AAEC</PlainValue>") + psk_key +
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

std::string plain_value(const std::string &p)
{
    return prefixed("<PlainValue>" + std::string(planted) + "</PlainValue>", p);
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

// A value element holds one value, and a Data one element for each value:
// a PlainValue beside the MAC-checked EncryptedValue of a Secret, or a
// second Secret, would otherwise become the token's secret by its place in
// the document.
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

} // namespace
