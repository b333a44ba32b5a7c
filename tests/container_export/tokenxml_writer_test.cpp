// The tokenxml writer: its template text, the rows of both tables, the
// protection part of each mode, escaping, refusals, and containers that the
// tokenxml import reads back as written.
#include "container_export/tokenxml_writer.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_import.h"

#include "golden_text.h"
#include "pskc_output_checks.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// A context that releases itself.
struct Context {
    tokenxml_context *c = nullptr;
    Context() { new_tokenxml_context(&c); }
    ~Context() { free_tokenxml_context(&c); }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    tokenxml_context *operator->() const { return c; }
};

// A token that the context owns.
tokenxml_token *add_token(tokenxml_context *c, const char *sn, const char *specid,
                          const char *value, const char *mac = nullptr, int physicaltype = 0)
{
    tokenxml_token *t = new_tokenxml_token();
    std::strncpy(t->sn, sn, sizeof t->sn - 1);
    std::strncpy(t->spec.specid, specid, sizeof t->spec.specid - 1);
    t->seed = value != nullptr ? strdup(value) : nullptr;
    t->macvalue = mac != nullptr ? strdup(mac) : nullptr;
    t->physicaltype = physicaltype;
    t->protection_mode = c->protection.mode;
    c->tokens->push_back(t);
    return t;
}

key_spec *add_spec(tokenxml_context *c, const char *id)
{
    key_spec *s = new_key_spec();
    std::strncpy(s->specid, id, sizeof s->specid - 1);
    c->specs->push_back(s);
    return s;
}

std::size_t occurrences(const std::string &text, const std::string &piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

const Row &only_row(const utlib::Vedov &engine, const char *table)
{
    return engine.tables().at(table).rows.at(0);
}

// Each record imported from path (plain containers), in document order.
struct Records {
    pskc_record_list list;
    int rc;
    explicit Records(const std::string &path)
        : rc(read_tokenxml_records(path.c_str(), nullptr, nullptr, &list, 0, 0xFFFFFFFFu))
    {
    }
    ~Records() { clear_pskc_record_list(&list); }
};

const char IF_MACKEY[] = "([#IF $mack_cipher_value])";
const char END_MACKEY[] = "([#ENDIF])";

TEST(TokenxmlTemplate, PinnedTextAndItsConditionalMacKey)
{
    const std::string text(tokenxml_template, tokenxml_template_size);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.size(), 4662 + 2 * (std::strlen(IF_MACKEY) + std::strlen(END_MACKEY)));

    // Without the directives around the two mackey elements the text is the
    // 4662 bytes whose SHA-256 an independent script computed.
    std::string bare = text;
    const struct {
        const char *directive;
        const char *before; // what follows it
    } inserted[] = {{IF_MACKEY, "   <mackey"}, {END_MACKEY, "   ([#ELSIF"}};
    for (const auto &d : inserted) {
        const std::string piece = std::string(d.directive) + d.before;
        int found = 0;
        for (std::size_t at; (at = bare.find(piece)) != std::string::npos; ++found)
            bare.erase(at, std::strlen(d.directive));
        EXPECT_EQ(found, 2) << d.directive;
    }
    EXPECT_EQ(bare.size(), 4662u);
    EXPECT_EQ(sha256_hex(bare), "a9324e3bb9a0329f8cf73742c1b0415b8890d5603236d6f68e1c4748e9079ab2");
}

TEST(TokenxmlTemplate, CipherNames)
{
    const struct {
        int kind;
        const char *name;
    } cases[] = {
        {0, "plain"},      {1, "tripledes-cbc"}, {2, "aes128-cbc"}, {3, "aes192-cbc"},
        {4, "aes256-cbc"}, {5, "rsa-1_5"},       {6, "plain"},      {-1, "plain"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(tokenxml_cipher_name(c.kind), c.name) << c.kind;
}

TEST(TokenxmlTemplate, TokenTableRepeatsTheProfileFields)
{
    EXPECT_STREQ(key_spec_fields[0], "specid");
    EXPECT_STREQ(key_spec_fields[KEY_SPEC_FIELD_COUNT - 1], "atid");
    const char *const head[] = {"sn",     "specid",   "physicaltype", "enc_uri", "tk_key",
                                "tk_mac", "tk_birth", "tk_death",     "usespec"};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_STREQ(key_pack_fields[i], head[i]);
    for (std::size_t i = 1; i < KEY_SPEC_FIELD_COUNT; ++i)
        EXPECT_STREQ(key_pack_fields[8 + i], key_spec_fields[i]) << i;
}

TEST(TokenxmlRows, ProfileRowFormats)
{
    key_spec s{};
    std::strcpy(s.specid, "RV5_01_KPID");
    s.tokentype = 2;
    s.algid = 0;
    s.otplen = 6;
    s.begintime = -5;
    s.intervaltime = 60;
    s.maxcounter = -1;
    std::strcpy(s.signsuite, "OCRA-1:HOTP-SHA1-6:QN64-T1M");
    std::strcpy(s.cvssuite, "OCRA-1:HOTP-SHA1-6:QN06");
    std::strcpy(s.crsuite, "OCRA-1:HOTP-SHA1-6:QN06-T1M");
    s.initauthnum = -1; // written as the unsigned 64-bit value
    s.maxauthcnt = 30;
    s.halen = 3;
    s.haformat = 1;
    s.cardrow = 8;
    s.cardcol = 10;
    std::strcpy(s.rowstart, "A");
    std::strcpy(s.colstart, "1");
    s.lifetime = 300;
    s.updatemode = 1;
    s.updatelimit = 1;
    s.updateresplen = 8;
    s.puk1mode = 1;
    s.puk1len = 6;
    s.puk1itv = 7200;
    s.puk2mode = 2;
    s.puk2len = 8;
    s.puk2itv = 1800;
    s.atid = 7;

    utlib::Vedov engine;
    define_tokenxml_tables(engine);
    ASSERT_EQ(add_key_spec_row(engine, &s), KC_OK);
    const Row want = {"RV5_01_KPID",
                      "2",
                      "0",
                      "6",
                      "-5",
                      "60",
                      "-1",
                      "OCRA-1:HOTP-SHA1-6:QN64-T1M",
                      "OCRA-1:HOTP-SHA1-6:QN06",
                      "OCRA-1:HOTP-SHA1-6:QN06-T1M",
                      "18446744073709551615",
                      "30",
                      "3",
                      "1",
                      "8",
                      "10",
                      "A",
                      "1",
                      "300",
                      "1",
                      "1",
                      "8",
                      "1",
                      "6",
                      "7200",
                      "2",
                      "8",
                      "1800",
                      "7"};
    EXPECT_EQ(only_row(engine, "key_spec_list"), want);
}

TEST(TokenxmlRows, NullProfileGivesZerosAndEmptyTexts)
{
    utlib::Vedov engine;
    define_tokenxml_tables(engine);
    ASSERT_EQ(add_key_spec_row(engine, nullptr), KC_OK);
    Row want(KEY_SPEC_FIELD_COUNT, "0");
    for (const char *text :
         {"specid", "signsuite", "cvssuite", "crsuite", "initauthnum", "rowstart", "colstart"})
        want[static_cast<std::size_t>(engine.field_index("key_spec_list", text))] = "";
    EXPECT_EQ(only_row(engine, "key_spec_list"), want);
}

TEST(TokenxmlRows, FixedFieldsCutWithoutSplittingACharacter)
{
    const struct {
        std::string content; // fills the whole field, no NUL
        std::string written;
    } cases[] = {
        {std::string(33, 'x'), std::string(32, 'x')},
        {std::string(31, 'a') + "\xC3\xA9", std::string(31, 'a')},
        {std::string(30, 'a') + "\xE2\x82\xAC", std::string(30, 'a')},
        {std::string(29, 'a') + "\xE2\x82\xAC" + "b", std::string(29, 'a') + "\xE2\x82\xAC"},
    };
    for (const auto &c : cases) {
        key_spec s{};
        ASSERT_EQ(c.content.size(), sizeof s.specid);
        std::memcpy(s.specid, c.content.data(), sizeof s.specid);
        utlib::Vedov engine;
        define_tokenxml_tables(engine);
        ASSERT_EQ(add_key_spec_row(engine, &s), KC_OK);
        EXPECT_EQ(only_row(engine, "key_spec_list")[0], c.written);
    }
}

TEST(TokenxmlRows, TokenRowWithProfileOrOwnParameters)
{
    Context ctx;
    tokenxml_token *ref = add_token(ctx.c, "SN1", "HOTP01_KPID", "MTIz", "bWFj", 1);
    ref->birth = 1262304000;
    ref->spec.otplen = 8; // a referring token's own block is not written
    tokenxml_token *own = add_token(ctx.c, "SN2", "", nullptr);
    own->spec.otplen = 8;
    own->spec.initauthnum = 42;
    own->death = 2147483647;

    utlib::Vedov engine;
    define_tokenxml_tables(engine);
    ASSERT_EQ(add_key_pack_row(engine, "aes128-cbc", ref), KC_OK);
    ASSERT_EQ(add_key_pack_row(engine, "aes128-cbc", own), KC_OK);
    const auto &rows = engine.tables().at("key_pack_list").rows;
    ASSERT_EQ(rows.size(), 2u);

    Row want_ref = {"SN1",  "HOTP01_KPID",          "1", "aes128-cbc", "MTIz",
                    "bWFj", "2010-01-01T00:00:00Z", "",  "1"};
    want_ref.resize(KEY_PACK_FIELD_COUNT);
    EXPECT_EQ(rows[0], want_ref);

    Row want_own = {"SN2", "nospec", "0", "aes128-cbc", "", "", "", "2038-01-19T03:14:07Z", "0"};
    Row params;
    {
        utlib::Vedov spec_engine;
        define_tokenxml_tables(spec_engine);
        ASSERT_EQ(add_key_spec_row(spec_engine, &own->spec), KC_OK);
        params = only_row(spec_engine, "key_spec_list");
    }
    want_own.insert(want_own.end(), params.begin() + 1, params.end());
    EXPECT_EQ(rows[1], want_own);
    EXPECT_EQ(rows[1][static_cast<std::size_t>(engine.field_index("key_pack_list", "otplen"))],
              "8");
}

TEST(TokenxmlRows, TextsEscapedOrRefused)
{
    const struct {
        const char *sn;
        int rc;
        const char *written;
    } cases[] = {
        {"a<b>&\"c'", KC_OK, "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"\xE2\x82\xAC-1", KC_OK, "\xE2\x82\xAC-1"},
        {"tab\tok", KC_OK, "tab&#9;ok"},
        {"bell\x07", KC_TEXT_UNWRITABLE, nullptr},
        {"latin1-\xE9", KC_TEXT_UNWRITABLE, nullptr},
        {"overlong-\xC0\xAF", KC_TEXT_UNWRITABLE, nullptr},
        {"surrogate-\xED\xA0\x80", KC_TEXT_UNWRITABLE, nullptr},
        {"nonchar-\xEF\xBF\xBF", KC_TEXT_UNWRITABLE, nullptr},
        {"cut-\xE2\x82", KC_TEXT_UNWRITABLE, nullptr},
    };
    for (const auto &c : cases) {
        Context ctx;
        tokenxml_token *t = add_token(ctx.c, c.sn, "P", "MTIz");
        utlib::Vedov engine;
        define_tokenxml_tables(engine);
        EXPECT_EQ(add_key_pack_row(engine, "plain", t), c.rc) << c.sn;
        const auto &rows = engine.tables().at("key_pack_list").rows;
        if (c.written == nullptr) {
            EXPECT_TRUE(rows.empty()) << c.sn;
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0], c.written);
        }
    }
}

class TokenxmlWrite : public ::testing::Test {
protected:
    ScratchDir dir{"tokenxml_writer"};
};

TEST_F(TokenxmlWrite, RefusalsWriteNothing)
{
    EXPECT_EQ(write_tokenxml(nullptr, dir.path("a.xml").c_str()), KC_NO_RECORD);
    const struct {
        const char *what;
        const char *version;
        int32_t mode;
        const char *sn;
        bool missing_dir;
        int rc;
    } cases[] = {
        {"version 1.0.0", "1.0.0", 0, "SN", false, KC_BAD_VERSION},
        {"version x", "x", 0, "SN", false, KC_BAD_VERSION},
        {"mode 127", "1.0", PROTECT_INVALID, "SN", false, KC_MODE_UNSUPPORTED},
        {"mode 4", "1.0", 4, "SN", false, KC_MODE_UNSUPPORTED},
        {"mode -1", "1.0", -1, "SN", false, KC_MODE_UNSUPPORTED},
        {"control character", "1.0", 0, "S\x1bN", false, KC_TEXT_UNWRITABLE},
        {"no serial number", "1.0", 0, "", false, KC_NO_DEVICE},
        {"no directory", "1.0", 0, "SN", true, KC_FILE_WRITE},
    };
    for (const auto &c : cases) {
        Context ctx;
        add_spec(ctx.c, "P");
        std::strcpy(ctx->version, c.version);
        ctx->protection.mode = c.mode;
        add_token(ctx.c, c.sn, "", "MTIz");
        const std::string path = c.missing_dir ? dir.path("none/a.xml") : dir.path("a.xml");
        EXPECT_EQ(write_tokenxml(ctx.c, path.c_str()), c.rc) << c.what;
        EXPECT_EQ(write_tokenxml(ctx.c, nullptr), KC_NO_PATH);
        EXPECT_EQ(write_tokenxml(ctx.c, ""), KC_NO_PATH);
        EXPECT_TRUE(dir.names().empty()) << c.what;
    }

    // What the reader refuses is not written either.
    for (const char *id : {static_cast<const char *>(""), static_cast<const char *>(nullptr)}) {
        Context ctx;
        if (id != nullptr)
            add_spec(ctx.c, id);
        else
            ctx->specs->push_back(nullptr);
        EXPECT_EQ(write_tokenxml(ctx.c, dir.path("a.xml").c_str()), KC_NO_PROPERTIES_ID);
    }
    Context ctx;
    ctx->tokens->push_back(nullptr);
    EXPECT_EQ(write_tokenxml(ctx.c, dir.path("a.xml").c_str()), KC_NO_DEVICE);
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(TokenxmlWrite, PlainContainerReadsBack)
{
    Context ctx;
    ctx->protection.mode = PROTECT_NONE;
    ctx->protection.cipher = CIPHER_NONE;
    key_spec *profile = add_spec(ctx.c, "HOTP01_KPID");
    profile->otplen = 6;
    profile->initauthnum = 4294967297LL;
    add_token(ctx.c, "A-1", "HOTP01_KPID", "AauL/w==", "aWdub3JlZA=="); // 01 AB 8B FF
    tokenxml_token *own = add_token(ctx.c, "B-2", "", "AQID");
    own->spec.tokentype = 1;
    own->spec.otplen = 8;
    own->spec.begintime = 100;
    own->spec.intervaltime = 30;
    own->birth = 1262304000;

    const std::string path = dir.path("plain.xml");
    UmaskScope open_umask(0);
    ASSERT_EQ(write_tokenxml(ctx.c, path.c_str()), KC_OK);
    EXPECT_STREQ(ctx->version, "1.0");
    EXPECT_EQ(ScratchDir::mode_of(path), 0600u);

    const std::string text = ScratchDir::content_of(path);
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tokenxml version=\"1.0\">\n", 0),
        0u);
    EXPECT_EQ(text.find("<encryptionkey"), std::string::npos);
    EXPECT_EQ(text.find("<mackey"), std::string::npos);
    EXPECT_EQ(text.find("<macvalue"), std::string::npos);
    EXPECT_EQ(occurrences(text, "<seed cipher=\"plain\">"), 2u);
    EXPECT_EQ(occurrences(text, "<spec id="), 1u);
    EXPECT_EQ(occurrences(text, "<otplen>"), 2u); // the profile's and B-2's own

    Records back(path);
    ASSERT_EQ(back.rc, KC_OK);
    ASSERT_EQ(back.list.size(), 2u);
    EXPECT_STREQ(back.list[0]->serial, "A-1");
    EXPECT_STREQ(back.list[0]->secret, "01AB8BFF");
    EXPECT_EQ(back.list[0]->algorithm_kind, ALG_HOTP);
    EXPECT_EQ(back.list[0]->otp_len, 6);
    EXPECT_EQ(back.list[0]->counter, 4294967297ULL);
    EXPECT_STREQ(back.list[1]->serial, "B-2");
    EXPECT_STREQ(back.list[1]->secret, "010203");
    EXPECT_EQ(back.list[1]->algorithm_kind, ALG_TOTP);
    EXPECT_EQ(back.list[1]->otp_len, 8);
    EXPECT_EQ(back.list[1]->time, 100);
    EXPECT_EQ(back.list[1]->time_interval, 30);
    EXPECT_EQ(back.list[1]->birth, 1262304000u);
}

TEST_F(TokenxmlWrite, ProtectionPartByMode)
{
    const struct {
        int32_t mode;
        int32_t cipher;
        const char *mackey;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    } cases[] = {
        {PROTECT_PSK,
         CIPHER_AES128_CBC,
         nullptr,
         {"<encryptionkey type=\"symmetric\" cipher=\"aes128-cbc\">",
          "<keyname>k_KEY.bin</keyname>", "<macvalue>bWFj</macvalue>",
          "<seed cipher=\"aes128-cbc\">"},
         {"<mackey", "<salt>", "<cert>"}},
        {PROTECT_PSK,
         CIPHER_TRIPLEDES_CBC,
         "TUFDS0VZ",
         {"<encryptionkey type=\"symmetric\" cipher=\"tripledes-cbc\">",
          "<mackey cipher=\"tripledes-cbc\">\n       TUFDS0VZ   </mackey>"},
         {"<salt>", "<cert>"}},
        {PROTECT_PASSWORD,
         CIPHER_AES256_CBC,
         nullptr,
         {"<encryptionkey type = \"pbe\" cipher=\"aes256-cbc\">", "<keyname>k_KEY.bin</keyname>",
          "<salt>c2FsdA==</salt>", "<iterationcount>1000</iterationcount>",
          "<keylength>32</keylength>", "<macvalue>bWFj</macvalue>"},
         {"<mackey", "<cert>"}},
        {PROTECT_PASSWORD,
         CIPHER_AES192_CBC,
         "TUFDS0VZ",
         {"<keylength>24</keylength>", "<mackey cipher=\"aes192-cbc\">"},
         {"<cert>"}},
        {PROTECT_PUBLIC_KEY,
         CIPHER_RSA_1_5,
         nullptr,
         {"<encryptionkey type=\"asymmetric\" cipher=\"rsa-1_5\">",
          "<cert>\n           Q0VSVA==\n       </cert>", "<seed cipher=\"rsa-1_5\">"},
         {"<mackey", "<macvalue>", "<keyname>"}},
    };
    for (const auto &c : cases) {
        Context ctx;
        ctx->protection.mode = c.mode;
        ctx->protection.cipher = c.cipher;
        ctx->protection.key_name = strdup("k_KEY.bin");
        ctx->protection.salt = strdup("c2FsdA==");
        ctx->protection.iterations = 1000;
        ctx->protection.certificate = strdup("Q0VSVA==");
        ctx->mackey = c.mackey != nullptr ? strdup(c.mackey) : nullptr;
        add_token(ctx.c, "SN", "", "Y2lwaGVy", "bWFj");
        const std::string path = dir.path("p.xml");
        ASSERT_EQ(write_tokenxml(ctx.c, path.c_str()), KC_OK) << c.mode;
        const std::string text = ScratchDir::content_of(path);
        for (const char *piece : c.present)
            EXPECT_NE(text.find(piece), std::string::npos) << c.mode << " lacks " << piece;
        for (const char *piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << c.mode << " has " << piece;
        if (tool_present("xmllint")) {
            EXPECT_TRUE(xmllint_accepts(path));
        }
    }
}

TEST_F(TokenxmlWrite, MobileTokenCarriesASeedFactorCopy)
{
    Context ctx;
    ctx->protection.mode = PROTECT_PSK;
    ctx->protection.cipher = CIPHER_AES128_CBC;
    ctx->protection.key_name = strdup("k.bin");
    add_token(ctx.c, "PHONE", "", "VkFMVUU=", "TUFD", 1);
    add_token(ctx.c, "FOB", "", "T1RIRVI=", "TUFD2", 0);
    const std::string path = dir.path("m.xml");
    ASSERT_EQ(write_tokenxml(ctx.c, path.c_str()), KC_OK);
    const std::string text = ScratchDir::content_of(path);
    EXPECT_EQ(occurrences(text, "<seedfactor cipher=\"aes128-cbc\">"), 1u);
    EXPECT_EQ(occurrences(text, "<value>VkFMVUU=</value>"), 2u);
    EXPECT_EQ(occurrences(text, "<macvalue>TUFD</macvalue>"), 2u);
    EXPECT_EQ(occurrences(text, "<value>T1RIRVI=</value>"), 1u);
    const std::size_t factor = text.find("<seedfactor");
    EXPECT_LT(text.find("PHONE"), factor);
    EXPECT_GT(text.find("FOB"), factor);
}

// A hostile serial, escaped, reads back as it was; xmllint agrees that
// every mode's document is well-formed.
TEST_F(TokenxmlWrite, HostileSerialsWellFormedInEveryMode)
{
    SKIP_WITHOUT_TOOL("xmllint", "libxml2-utils");
    const char *const serials[] = {"<token sn=\"x\">", "a&b;&amp;", "]]><!--", "'\"'\"",
                                   "\xE4\xB8\xAD\xE6\x96\x87"};
    for (int32_t mode = PROTECT_NONE; mode <= PROTECT_PUBLIC_KEY; ++mode) {
        Context ctx;
        ctx->protection.mode = mode;
        ctx->protection.cipher = mode == PROTECT_NONE ? CIPHER_NONE : CIPHER_AES128_CBC;
        ctx->protection.key_name = strdup("<k>&.bin");
        ctx->protection.salt = strdup("c2FsdA==");
        ctx->protection.certificate = strdup("Q0VSVA==");
        add_spec(ctx.c, "\"<P>\"");
        for (const char *sn : serials)
            add_token(ctx.c, sn, "\"<P>\"", "AQID", "bWFj", 1);
        const std::string path = dir.path("h.xml");
        ASSERT_EQ(write_tokenxml(ctx.c, path.c_str()), KC_OK) << mode;
        EXPECT_TRUE(xmllint_accepts(path)) << mode;
        if (mode == PROTECT_NONE) {
            Records back(path);
            ASSERT_EQ(back.rc, KC_OK);
            ASSERT_EQ(back.list.size(), std::size(serials));
            for (std::size_t i = 0; i < std::size(serials); ++i)
                EXPECT_STREQ(back.list[i]->serial, serials[i]);
        }
    }
}

} // namespace
