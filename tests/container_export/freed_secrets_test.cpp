// No copy of a secret is left in memory that the template engine or a
// container writer gives back. The binary replaces the global operator new
// and delete; while a scan is armed, every block is searched for the
// secret's texts just before it is released. (Blocks of the C allocator
// are not watched: the model's texts are wiped where they are freed.)
#include "container_export/generator_common.h"
#include "container_export/pskc_generator.h"
#include "container_export/pskc_template.h"
#include "container_export/pskc_writer.h"
#include "container_export/tokenxml_generator.h"
#include "container_export/tokenxml_writer.h"
#include "container_import/import_records.h"
#include "container_import/kc_model.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_records.h"
#include "utlib/vedov.h"
#include "utlib/wiped_strings.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <string.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The texts searched for; set before a scan is armed, never changed while
// it runs, so the hook needs no allocation of its own.
struct Scan {
    const char *markers[4] = {};
    std::size_t lengths[4] = {};
    bool armed = false;
    int blocks_with_secret = 0;
};

Scan scan;

// Each block starts zeroed behind a header that keeps its size, so a scan
// sees exactly what was written into the block and nothing an earlier user
// of the memory left there.
constexpr std::size_t HEADER = alignof(std::max_align_t);

void *allocate(std::size_t n) noexcept
{
    unsigned char *p = static_cast<unsigned char *>(std::calloc(1, HEADER + n));
    if (p == nullptr)
        return nullptr;
    std::memcpy(p, &n, sizeof n);
    return p + HEADER;
}

void *allocate_or_throw(std::size_t n)
{
    void *p = allocate(n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void release(void *p) noexcept
{
    if (p == nullptr)
        return;
    unsigned char *block = static_cast<unsigned char *>(p) - HEADER;
    std::size_t n;
    std::memcpy(&n, block, sizeof n);
    if (scan.armed) {
        for (int i = 0; i < 4; ++i) {
            if (memmem(p, n, scan.markers[i], scan.lengths[i]) != nullptr) {
                ++scan.blocks_with_secret;
                break;
            }
        }
    }
    std::free(block);
}

} // namespace

void *operator new(std::size_t n)
{
    return allocate_or_throw(n);
}
void *operator new[](std::size_t n)
{
    return allocate_or_throw(n);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept
{
    return allocate(n);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept
{
    return allocate(n);
}
void operator delete(void *p) noexcept
{
    release(p);
}
void operator delete[](void *p) noexcept
{
    release(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    release(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    release(p);
}

namespace {

// A 30-byte secret in the three forms a generation handles: the bytes, the
// hexadecimal text of the record, the base64 text of a mode-0 container
// (independently computed). Each marker is long enough to be found in no
// other text.
const char SECRET_BYTES[] = "Vq7#kP2@xR9!mZ4$wL6^tB1&nC8*hJ";
const char SECRET_HEX[] = "567137236B503240785239216D5A3424774C365E744231266E43382A684A";
const char SECRET_BASE64[] = "VnE3I2tQMkB4UjkhbVo0JHdMNl50QjEmbkM4KmhK";
// A value short enough to live inside its string object. Moved elsewhere,
// such a string keeps all but its first byte, which is what is looked for.
const char SHORT_SECRET[] = "Qs7!vK2#pZ";

// Counts the blocks released with a secret in them while it lives.
class SecretScan {
public:
    SecretScan()
    {
        const char *texts[] = {SECRET_BYTES, SECRET_HEX, SECRET_BASE64, SHORT_SECRET + 1};
        for (int i = 0; i < 4; ++i) {
            scan.markers[i] = texts[i];
            scan.lengths[i] = std::strlen(texts[i]);
        }
        scan.blocks_with_secret = 0;
        scan.armed = true;
    }
    ~SecretScan() { scan.armed = false; }
    SecretScan(const SecretScan &) = delete;
    SecretScan &operator=(const SecretScan &) = delete;

    int found() const { return scan.blocks_with_secret; }
};

// The scan itself, and the string helpers: a buffer left behind when a
// string grows counts as much as the last one.
TEST(FreedSecrets, ReleasedBuffersThatHoldTheSecret)
{
    const std::string more(100, '-');
    const struct {
        const char *name;
        void (*use)(const std::string &more);
        int found;
    } cases[] = {
        {"released as it is", [](const std::string &) { std::string copy(SECRET_BASE64); }, 1},
        {"grown twice, released",
         [](const std::string &m) {
             std::string copy(SECRET_BASE64);
             copy += m;
             copy += m;
         },
         3},
        {"wiped",
         [](const std::string &) {
             std::string copy(SECRET_BASE64);
             wipe_string(copy);
         },
         0},
        {"grown by append_wiping, wiped",
         [](const std::string &m) {
             std::string copy(SECRET_BASE64);
             append_wiping(copy, m);
             append_wiping(copy, copy);
             const std::size_t half = std::strlen(SECRET_BASE64) + m.size();
             EXPECT_EQ(copy.size(), 2 * half);
             EXPECT_EQ(copy.compare(half, std::strlen(SECRET_BASE64), SECRET_BASE64), 0);
             wipe_string(copy);
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SecretScan s;
        c.use(more);
        EXPECT_EQ(s.found(), c.found);
    }
}

// Every way the engine lets go of a value: overwritten, removed, cleared,
// its table redefined or dropped, its row removed, rendered, destroyed.
TEST(FreedSecrets, TemplateEngineWipesEveryValueItLetsGo)
{
    ScratchDir dir("freed_secrets");
    // The caller's own copy of the secret text, wiped before it goes.
    std::string secret = std::string(SECRET_BASE64) + "\n";
    const char *const cell = secret.c_str();
    // Longer than any buffer a value had: an overwrite must reallocate.
    const std::string longer(200, '-');
    {
        SecretScan s;
        {
            utlib::Vedov v;
            v.templet("<([$k])>([#FOR $t])[([.$a])|([.$b])]([#IF .$a==.$b])=([#ENDIF])"
                      "([#ENDFOR])([#FOR $u])([.$c])([#ENDFOR])([#FOR $s])([.$x])([#ENDFOR])");
            v.set_var("k", secret);
            v.set_var("k2", secret);
            v.set_var("k2", longer);
            v.set_var("k3", secret);
            v.unset_var("k3");
            v.table("t", "a", "b", nullptr);
            for (int i = 0; i < 40; ++i)
                v.set_row("t", cell, cell, nullptr);
            v.format_row("t", "%s, %s", cell, cell);
            v.set("t", 2, "a", longer);
            v.unset_row("t", 3);
            v.table("s", "x", "y", "z", nullptr);
            v.set_row("s", SHORT_SECRET, SHORT_SECRET, SHORT_SECRET, nullptr);
            v.format_row("s", "%s,%s,%s", SHORT_SECRET, SHORT_SECRET, SHORT_SECRET);
            v.sort_table("t", "a", 1);
            v.table("u", "c", nullptr);
            v.set_row("u", cell, nullptr);
            v.table("old", "c", nullptr);
            v.set_row("old", cell, nullptr);
            v.table("old", "c", nullptr);
            v.table("dropped", "c", nullptr);
            v.set_row("dropped", cell, nullptr);
            v.drop_table("dropped");
            ASSERT_TRUE(v.output(dir.path("out.txt"), 1, 0600));
            // A trailer longer than the room the rendered text has spare.
            for (int i = 0; i < 300; ++i)
                v.table("padding" + std::to_string(i), nullptr);
            ASSERT_TRUE(v.output(dir.path("trailer.txt"), 0, 0600));
            std::string text = v.output_string();
            EXPECT_NE(text.find(secret), std::string::npos);
            EXPECT_NE(text.find(SHORT_SECRET), std::string::npos);
            wipe_string(text);

            utlib::Vedov copy(v);
            copy.clear();
            utlib::Vedov assigned;
            assigned.set_var("k", secret);
            assigned = v;
        }
        wipe_string(secret);
        EXPECT_EQ(s.found(), 0);
    }
}

pskc_record *hotp_record()
{
    pskc_record *r = new_pskc_record();
    r->algorithm_kind = ALG_HOTP;
    r->serial = strdup("S1");
    r->secret = strdup(SECRET_HEX);
    r->otp_len = 6;
    return r;
}

tokenxml_token *hotp_token()
{
    tokenxml_token *t = new_tokenxml_token();
    std::memcpy(t->sn, "S1", 3);
    t->seed = strdup(SECRET_HEX);
    t->spec.algid = static_cast<int32_t>(ALG_HOTP);
    t->spec.otplen = 6;
    return t;
}

// A container without protection holds the secret as base64 text; none of
// the writers' texts keeps it once the call is over.
TEST(FreedSecrets, GeneratorsWipeTheirDocuments)
{
    const struct {
        const char *name;
        int form; // 0 draft PSKC, 1 RFC 6030 PSKC, 2 tokenxml
    } cases[] = {{"draft PSKC", 0}, {"RFC 6030 PSKC", 1}, {"tokenxml", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("freed_secrets");
        const std::string path = dir.path("tokens.xml");
        pskc_record_list records;
        std::vector<tokenxml_token *> tokens;
        for (int i = 0; i < 50; ++i) {
            push_record(&records, hotp_record());
            tokens.push_back(hotp_token());
        }
        int rc = -1;
        int found = -1;
        {
            SecretScan s;
            rc = c.form == 2 ? generate_tokenxml(path.c_str(), 0, nullptr, &tokens, 0, 0, 100)
                             : generate_pskc(path.c_str(), 0, nullptr, &records, c.form, 0, 100);
            found = s.found();
        }
        EXPECT_EQ(rc, KC_OK);
        EXPECT_EQ(found, 0);
        EXPECT_NE(ScratchDir::content_of(path).find(SECRET_BASE64), std::string::npos);
        clear_pskc_record_list(&records);
        for (tokenxml_token *t : tokens)
            free_tokenxml_token(&t);
    }
}

// A writer that refuses the document, halfway through it or once it is
// whole, leaves no copy either.
TEST(FreedSecrets, RefusedDocumentsAreWipedToo)
{
    key_container *kc = nullptr;
    ASSERT_EQ(new_key_container(&kc), KC_OK);
    tokenxml_context *context = nullptr;
    new_tokenxml_context(&context);
    for (int i = 0; i < 50; ++i) {
        pskc_record *r = hotp_record();
        kc->devices->push_back(build_key_package(kc, r));
        free_pskc_record(&r);
        tokenxml_token *t = hotp_token();
        context->tokens->push_back(prepare_export_token(context, t));
        free_tokenxml_token(&t);
    }
    key_container *halfway = nullptr;
    ASSERT_EQ(new_key_container(&halfway), KC_OK);
    for (int i = 0; i < 2; ++i) {
        pskc_record *r = hotp_record();
        halfway->devices->push_back(build_key_package(halfway, r));
        free_pskc_record(&r);
    }
    // A key without Id stops the document after the first device.
    pskc_key *second = (*halfway->devices)[1]->keys->front();
    std::free(second->id);
    second->id = nullptr;

    ScratchDir dir("freed_secrets");
    const std::string path = dir.path("tokens.xml");
    const struct {
        const char *name;
        std::function<int()> write;
        int rc;
    } cases[] = {
        {"draft PSKC halfway", [&] { return write_pskc_file(halfway, path.c_str()); }, KC_BAD_KEY},
        {"draft PSKC too large", [&] { return write_pskc_file(kc, path.c_str(), 100); },
         KC_DOCUMENT_TOO_LARGE},
        {"RFC 6030 PSKC too large", [&] { return write_pskc_template(kc, path.c_str(), 100); },
         KC_DOCUMENT_TOO_LARGE},
        {"tokenxml too large", [&] { return write_tokenxml(context, path.c_str(), 100); },
         KC_DOCUMENT_TOO_LARGE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int rc = -1;
        int found = -1;
        {
            SecretScan s;
            rc = c.write();
            found = s.found();
        }
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(found, 0);
        EXPECT_TRUE(dir.names().empty());
    }
    free_key_container(&halfway);
    free_key_container(&kc);
    free_tokenxml_context(&context);
}

} // namespace
