// Key-container generation under hostile input: identifiers with white
// space inside, values that look like template markup, a generation whose
// key file's place holds a file it must not replace, a regeneration killed
// midway, what a failed tokenxml generation leaves of its input, and
// documents longer than the import reads.
#include "container_export/generator_common.h"
#include "container_export/pskc_generator.h"
#include "container_export/pskc_template.h"
#include "container_export/pskc_writer.h"
#include "container_export/tokenxml_generator.h"
#include "container_export/tokenxml_writer.h"
#include "container_import/import_api.h"
#include "container_import/import_records.h"
#include "container_import/kc_model.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_import.h"
#include "container_import/tokenxml_records.h"
#include "utlib/vedov.h"

#include "child_process.h"
#include "pskc_output_checks.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const char SECRET20[] = "3132333435363738393031323334353637383930";

// The three ways a generator writes a container.
enum class Writer { pskc_draft, pskc_rfc6030, tokenxml };

const char *name_of(Writer w)
{
    switch (w) {
    case Writer::pskc_draft: return "draft PSKC";
    case Writer::pskc_rfc6030: return "RFC 6030 PSKC";
    default: return "tokenxml";
    }
}

// HOTP import records with the given serials.
struct Records {
    pskc_record_list list;
    explicit Records(const std::vector<std::string> &serials = {})
    {
        for (const std::string &s : serials) {
            pskc_record *r = new_pskc_record();
            r->algorithm_kind = ALG_HOTP;
            r->serial = strdup(s.c_str());
            r->secret = strdup(SECRET20);
            r->otp_len = 6;
            push_record(&list, r);
        }
    }
    ~Records() { clear_pskc_record_list(&list); }
    Records(const Records &) = delete;
    Records &operator=(const Records &) = delete;
};

// HOTP tokens of the tokenxml generator, their serials set byte for byte
// (a serial of the field's full size has no NUL).
struct Tokens {
    std::vector<tokenxml_token *> list;
    explicit Tokens(const std::vector<std::string> &serials = {})
    {
        for (const std::string &s : serials) {
            tokenxml_token *t = new_tokenxml_token();
            std::memcpy(t->sn, s.data(), std::min(s.size(), sizeof t->sn));
            t->seed = strdup(SECRET20);
            t->spec.algid = static_cast<int32_t>(ALG_HOTP);
            t->spec.otplen = 6;
            list.push_back(t);
        }
    }
    ~Tokens()
    {
        for (tokenxml_token *t : list)
            free_tokenxml_token(&t);
    }
    Tokens(const Tokens &) = delete;
    Tokens &operator=(const Tokens &) = delete;
};

// Generates a container of HOTP tokens with these serials under protection
// type, then reads the serials back with the import (under the generated
// key file where there is one).
int generate(Writer w, const std::string &path, unsigned type,
             const std::vector<std::string> &serials)
{
    if (w == Writer::tokenxml) {
        Tokens tokens(serials);
        return generate_tokenxml(path.c_str(), type, nullptr, &tokens.list, 1, 0, 0xFFFFFFFFu);
    }
    Records records(serials);
    return generate_pskc(path.c_str(), type, nullptr, &records.list,
                         w == Writer::pskc_rfc6030 ? 1 : 0, 0, 0xFFFFFFFFu);
}

std::vector<std::string> serials_read_back(Writer w, const std::string &path, int *rc)
{
    pskc_record_list list;
    *rc = w == Writer::tokenxml
              ? read_tokenxml_records(path.c_str(), nullptr, nullptr, &list, 0, 0xFFFFFFFFu)
              : read_pskc_records(path.c_str(), nullptr, nullptr, &list, 0, 0xFFFFFFFFu, nullptr,
                                  nullptr, nullptr, nullptr);
    std::vector<std::string> serials;
    for (const pskc_record *r : list)
        serials.emplace_back(r->serial != nullptr ? r->serial : "");
    clear_pskc_record_list(&list);
    return serials;
}

// Expects the container at path to read back as serials.
void expect_read_back(Writer w, const std::string &path, const std::vector<std::string> &serials)
{
    int rc = -1;
    EXPECT_EQ(serials_read_back(w, path, &rc), serials);
    EXPECT_EQ(rc, KC_OK);
}

const Writer writers[] = {Writer::pskc_draft, Writer::pskc_rfc6030, Writer::tokenxml};

// A writer and a protection type under which the generator makes a key
// (types 1-4) or password (6-9) file.
struct Protection {
    Writer writer;
    unsigned type;
};

const Protection key_file_protections[] = {
    {Writer::pskc_draft, 1}, {Writer::pskc_rfc6030, 4}, {Writer::pskc_rfc6030, 7},
    {Writer::tokenxml, 2},   {Writer::tokenxml, 9},
};

// Generates into a new directory and expects the same serials back.
void expect_serials_read_back(Writer w, unsigned type, const std::vector<std::string> &serials)
{
    SCOPED_TRACE(name_of(w));
    ScratchDir dir("export_hostile");
    const std::string path = dir.path("tokens.xml");
    ASSERT_EQ(generate(w, path, type, serials), KC_OK);
    expect_read_back(w, path, serials);
    // The peers' parser and schema check agree where they are installed.
    if (tool_present("xmllint")) {
        EXPECT_TRUE(xmllint_accepts(path));
    }
    if (w == Writer::pskc_rfc6030 && tool_present("pskctool")) {
        EXPECT_TRUE(pskctool_accepts(path));
    }
}

// A parser turns a tab or line break of an attribute value into a blank and
// a carriage return of element text into a line feed: unless they go in as
// character references, two tokens "A\tB" and "A B" read back as one serial.
TEST(ExportHostile, WhiteSpaceInsideSerialsReadsBackAsWritten)
{
    const std::vector<std::string> serials = {"A B", "A\tB", "A\nB", "A\rB", "A\r\nB", "A \t\r\nB"};
    for (Writer w : writers)
        expect_serials_read_back(w, 0, serials);
}

// Values are data: markup in a variable or a cell is copied, never read as
// a directive of the template.
TEST(ExportHostile, TemplateMarkupInValuesIsCopiedLiterally)
{
    const std::string markup = "([$w])([#IF 1])x([#ELSE])y([#ENDIF])([#FOR $t])([#ENDFOR])"
                               "([.$f])([%CURSOR])([%DATE])%TIME([ ])])([";
    utlib::Vedov v;
    v.set_clock([] { return std::time_t{0}; });
    v.templet("<([$v])>([#FOR $t])<([.$f])>([#ENDFOR])");
    v.set_var("v", markup);
    v.set_var("w", "LEAKED");
    v.table("t", "f", nullptr);
    v.set_row("t", markup.c_str(), nullptr);
    EXPECT_EQ(v.output_string(), "<" + markup + "><" + markup + ">");
    EXPECT_TRUE(v.errors().empty());

    // Through both template writers, under a key whose name the template
    // would print for "([$keyname])".
    const std::vector<std::string> serials = {"([$keyname])", "([#FOR $key_pack_list])S1",
                                              "S2([#ENDFOR])([#ENDIF])", "([.$tk_key])%DATE"};
    for (Writer w : {Writer::pskc_rfc6030, Writer::tokenxml})
        expect_serials_read_back(w, 2, serials);
}

// The file at a generated key file's place may be another container's key.
// A generation that fails must leave it as it was (a link stays the same
// link), and so must one at a path where no container opens with it; once
// the place is free, one that succeeds leaves nothing else behind.
TEST(ExportHostile, FailedGenerationLeavesTheKeyFileItFound)
{
    for (const Protection &c : key_file_protections) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(name_of(c.writer)) + ", type " + std::to_string(c.type) +
                         (link ? ", a link" : ", a file"));
            ScratchDir dir("export_hostile");
            const std::string key = dir.path("tokens_KEY.bin");
            const std::string target = dir.make_file("target", "what the link names", 0644);
            if (link)
                ASSERT_EQ(symlink("target", key.c_str()), 0);
            else
                dir.make_file("tokens_KEY.bin", "the key of an earlier container", 0640);
            // The container cannot replace the directory at its path.
            ASSERT_EQ(mkdir(dir.path("tokens").c_str(), 0700), 0);

            EXPECT_NE(generate(c.writer, dir.path("tokens"), c.type, {"S1"}), KC_OK);
            EXPECT_EQ(dir.names(),
                      (std::vector<std::string>{"target", "tokens", "tokens_KEY.bin"}));
            if (link) {
                char named[64] = {};
                EXPECT_EQ(readlink(key.c_str(), named, sizeof named - 1), 6);
                EXPECT_STREQ(named, "target");
            } else {
                EXPECT_EQ(ScratchDir::content_of(key), "the key of an earlier container");
                EXPECT_EQ(ScratchDir::mode_of(key), 0640u);
            }
            EXPECT_EQ(ScratchDir::content_of(target), "what the link names");

            // Nor does one that could write the container: no container at
            // the path opens with that file, so it may be another's key.
            ASSERT_EQ(rmdir(dir.path("tokens").c_str()), 0);
            EXPECT_EQ(generate(c.writer, dir.path("tokens"), c.type, {"S1"}), KC_KEY_PLACE_TAKEN);
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"target", "tokens_KEY.bin"}));
            if (!link) {
                EXPECT_EQ(ScratchDir::content_of(key), "the key of an earlier container");
            }
            EXPECT_EQ(ScratchDir::mode_of(key), link ? 0777u : 0640u);

            ASSERT_EQ(unlink(key.c_str()), 0);
            ASSERT_EQ(generate(c.writer, dir.path("tokens"), c.type, {"S1"}), KC_OK);
            EXPECT_EQ(dir.names(),
                      (std::vector<std::string>{"target", "tokens", "tokens_KEY.bin"}));
            EXPECT_EQ(ScratchDir::mode_of(key), 0600u);
            EXPECT_NE(ScratchDir::content_of(key), "the key of an earlier container");
            EXPECT_EQ(ScratchDir::content_of(target), "what the link names");
            expect_read_back(c.writer, dir.path("tokens"), {"S1"});
        }
    }
}

// Names that differ only after their last dot give one key-file name: a
// generation replaces the file there only when it is the key of the
// container it rewrites, and otherwise writes nothing at all.
TEST(ExportHostile, GeneratedKeyFileNeverReplacesAnotherContainersKey)
{
    enum class Before { own_pair, other_container, unprotected_at_path, key_gone, directory };
    const struct {
        const char *what;
        Before before;
        int rc;
    } cases[] = {
        {"the container at the path and its key", Before::own_pair, KC_OK},
        {"another container's key", Before::other_container, KC_KEY_PLACE_TAKEN},
        {"an unprotected container at the path", Before::unprotected_at_path, KC_KEY_PLACE_TAKEN},
        {"a container at the path whose key was replaced", Before::key_gone, KC_KEY_PLACE_TAKEN},
        {"a directory", Before::directory, KC_KEY_PLACE_TAKEN},
    };
    for (const Protection &p : key_file_protections) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(name_of(p.writer)) + ", type " + std::to_string(p.type) +
                         ": " + c.what);
            ScratchDir dir("export_hostile");
            const std::string other = dir.path("batch.pskcxml");
            const std::string path = dir.path("batch.xml");
            const std::string key = dir.path("batch_KEY.bin");
            switch (c.before) {
            case Before::own_pair:
                ASSERT_EQ(generate(p.writer, path, p.type, {"X0"}), KC_OK);
                break;
            case Before::unprotected_at_path:
                ASSERT_EQ(generate(p.writer, path, 0, {"X0"}), KC_OK);
                [[fallthrough]];
            case Before::other_container:
                ASSERT_EQ(generate(p.writer, other, p.type, {"P1"}), KC_OK);
                break;
            case Before::key_gone:
                ASSERT_EQ(generate(p.writer, path, p.type, {"X0"}), KC_OK);
                ASSERT_EQ(rename(key.c_str(), dir.path("elsewhere").c_str()), 0);
                ASSERT_EQ(generate(p.writer, other, p.type, {"P1"}), KC_OK);
                break;
            case Before::directory: ASSERT_EQ(mkdir(key.c_str(), 0700), 0); break;
            }
            const std::vector<std::string> names = dir.names();
            const bool directory = c.before == Before::directory;
            const std::string key_bytes = directory ? "" : ScratchDir::content_of(key);

            EXPECT_EQ(generate(p.writer, path, p.type, {"X1"}), c.rc);
            EXPECT_EQ(dir.names(), names);
            if (c.rc == KC_OK) {
                EXPECT_NE(ScratchDir::content_of(key), key_bytes);
                expect_read_back(p.writer, path, {"X1"});
                continue;
            }
            if (!directory) {
                EXPECT_EQ(ScratchDir::content_of(key), key_bytes);
                expect_read_back(p.writer, other, {"P1"});
            }
            if (c.before == Before::unprotected_at_path)
                expect_read_back(p.writer, path, {"X0"});
        }
    }
}

// After a kill between the two renames of a regeneration: the staged
// container that opens with the key in place and holds serials goes to
// path, and every other staged file is removed. False when none is there.
bool finish_staged_container(Writer w, const ScratchDir &dir, const std::string &path,
                             const std::vector<std::string> &serials)
{
    std::string staged;
    for (const std::string &name : dir.names()) {
        if (name.rfind(".tmp-", 0) != 0)
            continue;
        int rc = -1;
        if (staged.empty() && serials_read_back(w, dir.path(name), &rc) == serials && rc == KC_OK)
            staged = dir.path(name);
    }
    if (staged.empty() || std::rename(staged.c_str(), path.c_str()) != 0)
        return false;
    for (const std::string &name : dir.names())
        if (name.rfind(".tmp-", 0) == 0)
            std::remove(dir.path(name).c_str());
    return true;
}

// A regeneration killed at any moment leaves at the path a container that
// opens with the key or password file beside it: the old pair or the new
// one, and every file there for the owner alone. The kills are spread over
// twice the time a whole regeneration of 1,000 tokens takes here, so that
// they find it at work in every step and some find it done. Only a kill
// between the two renames leaves the old container beside the new key,
// with the new container staged whole: that moment is finished by hand.
TEST(ExportHostile, KilledRegenerationLeavesAPairThatOpens)
{
    const Protection cases[] = {
        {Writer::pskc_draft, 1},
        {Writer::pskc_rfc6030, 8},
        {Writer::tokenxml, 3},
        {Writer::tokenxml, 6},
    };
    enum { TOKENS = 1000, KILLS = 10 };
    const auto serials_of = [](int run) {
        std::vector<std::string> serials;
        for (int i = 0; i < TOKENS; ++i)
            serials.push_back("R" + std::to_string(run) + "-" + std::to_string(i));
        return serials;
    };
    for (const Protection &c : cases) {
        SCOPED_TRACE(std::string(name_of(c.writer)) + ", type " + std::to_string(c.type));
        ScratchDir dir("export_hostile");
        const std::string path = dir.path("tokens.xml");
        ASSERT_EQ(generate(c.writer, path, c.type, serials_of(0)), KC_OK);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(generate(c.writer, path, c.type, serials_of(1)), KC_OK);
        const long long whole = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();

        std::vector<std::string> standing = serials_of(1);
        for (int k = 0; k < KILLS; ++k) {
            const std::vector<std::string> next = serials_of(k + 2);
            const bool killed = killed_in_child([&] { generate(c.writer, path, c.type, next); },
                                                whole * (2 * k + 1) / KILLS);
            SCOPED_TRACE(std::string(killed ? "killed" : "not killed") + " after " +
                         std::to_string(2 * k + 1) + "/" + std::to_string(KILLS) + " of a run");
            int rc = -1;
            std::vector<std::string> back = serials_read_back(c.writer, path, &rc);
            if (rc != KC_OK && killed) {
                // The one moment the pair is split: killed between the two
                // renames, the new key in place and the new container still
                // staged whole beside it. Finish it as an operator would.
                ASSERT_TRUE(finish_staged_container(c.writer, dir, path, next));
                back = serials_read_back(c.writer, path, &rc);
            }
            ASSERT_EQ(rc, KC_OK);
            ASSERT_TRUE(back == standing || back == next);
            standing = back;
            for (const std::string &name : dir.names())
                EXPECT_EQ(ScratchDir::mode_of(dir.path(name)), 0600u) << name;
        }
        // What stands is a pair that the next regeneration rewrites.
        ASSERT_EQ(generate(c.writer, path, c.type, {"LAST"}), KC_OK);
        expect_read_back(c.writer, path, {"LAST"});
    }
}

// A tokenxml generation that fails hands its input back as it was: the
// profile names it wrote into empty specids go again.
TEST(ExportHostile, FailedTokenxmlGenerationLeavesTheInputAsItWas)
{
    const struct {
        const char *what;
        const char *container; // under the scratch directory
        std::vector<std::string> serials;
        int rc;
    } cases[] = {
        {"container is a directory", "sub", {"S1", "S2"}, KC_FILE_WRITE},
        {"a later serial XML cannot carry", "c.xml", {"S1", "S\x01"}, KC_TEXT_UNWRITABLE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("export_hostile");
        ASSERT_EQ(mkdir(dir.path("sub").c_str(), 0700), 0);
        Tokens tokens(c.serials);
        EXPECT_EQ(
            generate_tokenxml(dir.path(c.container).c_str(), 0, nullptr, &tokens.list, 0, 0, 100),
            c.rc);
        for (const tokenxml_token *t : tokens.list) {
            EXPECT_STREQ(t->spec.specid, "");
            EXPECT_STREQ(t->seed, SECRET20);
        }
    }
}

// A serial that fills the whole field is cut to the field's length, and a
// character that the cut would split goes whole, as the writer does it.
TEST(ExportHostile, TokenxmlSerialCutWithoutSplittingACharacter)
{
    const std::string a30(30, 'A'), a31(31, 'A'), a32(32, 'A');
    const struct {
        std::string given; // 33 bytes: no NUL
        std::string written;
    } cases[] = {
        {a30 + "\xE2\x82\xAC", a30},
        {a31 + "\xC3\xA9", a31},
        {a32 + "B", a32},
        {"\xE4\xB8\xAD" + a30, "\xE4\xB8\xAD" + std::string(29, 'A')},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.given.size(), sizeof tokenxml_token{}.sn);
        ScratchDir dir("export_hostile");
        const std::string path = dir.path("tokens.xml");
        ASSERT_EQ(generate(Writer::tokenxml, path, 0, {c.given}), KC_OK) << c.written;
        int rc = -1;
        EXPECT_EQ(serials_read_back(Writer::tokenxml, path, &rc),
                  std::vector<std::string>{c.written});
        EXPECT_EQ(rc, KC_OK);
    }
}

// A document longer than the bound is refused before the file is touched:
// what lay at the path stays. One exactly as long as the bound is written.
// The writers' own bound, the import's cap on a document (256 MiB), is too
// much to write in a test; a smaller one shows the check.
TEST(ExportHostile, DocumentsLongerThanTheBoundAreNotWritten)
{
    Records records({"S1", "S2", "S3"});
    key_container *kc = nullptr;
    ASSERT_EQ(new_key_container(&kc), KC_OK);
    for (const pskc_record *r : records.list)
        kc->devices->push_back(build_key_package(kc, r));
    Tokens tokens({"S1", "S2", "S3"});
    tokenxml_context *context = nullptr;
    ASSERT_EQ(new_tokenxml_context(&context), KC_OK);
    for (tokenxml_token *t : tokens.list)
        context->tokens->push_back(prepare_export_token(context, t));

    const struct {
        Writer writer;
        std::function<int(const std::string &, std::size_t)> write;
    } cases[] = {
        {Writer::pskc_draft, [&](const std::string &p,
                                 std::size_t max) { return write_pskc_file(kc, p.c_str(), max); }},
        {Writer::pskc_rfc6030,
         [&](const std::string &p, std::size_t max) {
             return write_pskc_template(kc, p.c_str(), max);
         }},
        {Writer::tokenxml,
         [&](const std::string &p, std::size_t max) {
             return write_tokenxml(context, p.c_str(), max);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(name_of(c.writer));
        ScratchDir dir("export_hostile");
        const std::string path = dir.path("tokens.xml");
        ASSERT_EQ(c.write(path, XML_MAX_DOCUMENT), KC_OK);
        const std::string document = ScratchDir::content_of(path);
        ASSERT_FALSE(document.empty());

        dir.make_file("tokens.xml", "an earlier container", 0640);
        EXPECT_EQ(c.write(path, document.size() - 1), KC_DOCUMENT_TOO_LARGE);
        EXPECT_EQ(c.write(path, 0), KC_DOCUMENT_TOO_LARGE);
        EXPECT_EQ(ScratchDir::content_of(path), "an earlier container");
        EXPECT_EQ(ScratchDir::mode_of(path), 0640u);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"tokens.xml"});

        EXPECT_EQ(c.write(path, document.size()), KC_OK);
        EXPECT_EQ(ScratchDir::content_of(path).size(), document.size());
    }
    free_key_container(&kc);
    free_tokenxml_context(&context);
}

} // namespace
