// tokenxml records: cipher words, profile lookup, and the lists and
// records that free what they hold.
#include "container_import/import_records.h"
#include "container_import/kc_model.h"
#include "container_import/tokenxml_import.h"
#include "container_import/tokenxml_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The comparison covers case, length and trailing characters, so "aes128-cbc " with its blank is
// not a match. Whatever is not a known word, null and empty included, gets 6.
TEST(TokenxmlCipherWords, ExactWordsOnly)
{
    struct Case {
        const char *word;
        int32_t kind;
    };
    const Case cases[] = {
        {"plain", 0},      {"tripledes-cbc", 1}, {"aes128-cbc", 2},
        {"aes192-cbc", 3}, {"aes256-cbc", 4},    {"rsa-1_5", 5},
        {"AES128-CBC", 6}, {"aes128", 6},        {"aes128-cbc ", 6},
        {"", 6},           {nullptr, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokenxml_cipher_kind(c.word), c.kind) << (c.word ? c.word : "(null)");
}

// strncpy leaves the last byte of specid unwritten, so an id that fills the field ends properly
// only if new_key_spec returns a zeroed record.
key_spec *spec_named(const char *id)
{
    key_spec *spec = new_key_spec();
    std::strncpy(spec->specid, id, sizeof spec->specid - 1);
    return spec;
}

TEST(TokenxmlProfiles, LookupByExactId)
{
    // The 32 characters must be found whole, and the same id plus "q" must find nothing. A lookup
    // that compared just a prefix of the field's length would fail the second check.
    const std::string long_id(32, 'p');
    key_spec_list *specs = new key_spec_list();
    specs->push_back(spec_named("hotp6"));
    // The lookup has to step over a null entry to reach the ids behind it.
    specs->push_back(nullptr);
    specs->push_back(spec_named(long_id.c_str()));
    specs->push_back(spec_named("hotp6"));
    specs->back()->otplen = 2;

    EXPECT_EQ(find_key_spec(specs, "hotp6"), (*specs)[0]); // the first of equal ids
    EXPECT_EQ(find_key_spec(specs, long_id.c_str()), (*specs)[2]);
    EXPECT_EQ(find_key_spec(specs, (long_id + "q").c_str()), nullptr);
    EXPECT_EQ(find_key_spec(specs, "HOTP6"), nullptr);
    EXPECT_EQ(find_key_spec(specs, "hotp"), nullptr);
    EXPECT_EQ(find_key_spec(specs, ""), nullptr);
    EXPECT_EQ(find_key_spec(specs, nullptr), nullptr);
    EXPECT_EQ(find_key_spec(nullptr, "hotp6"), nullptr);
    key_spec_list empty;
    EXPECT_EQ(find_key_spec(&empty, "hotp6"), nullptr);

    // The free functions take the address of the pointer and set it to null, and the null entry in
    // this list must not trouble them.
    free_key_spec_list(&specs);
    EXPECT_EQ(specs, nullptr);
}

TEST(TokenxmlRecords, FreeFunctionsAcceptNull)
{
    free_tokenxml_context(nullptr);
    tokenxml_context *context = nullptr;
    free_tokenxml_context(&context);
    free_tokenxml_token(nullptr);
    free_key_spec_list(nullptr);
    free_tokenxml_token_list(nullptr);
    EXPECT_EQ(new_tokenxml_context(nullptr), 1);

    ASSERT_EQ(new_tokenxml_context(&context), 0);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->specs->empty());
    EXPECT_TRUE(context->tokens->empty());
    free_tokenxml_context(&context);
    EXPECT_EQ(context, nullptr);

    // push_record with a null record or a null list changes nothing. The refused token still
    // belongs to the caller, which is why it is freed by itself below.
    tokenxml_token_list *tokens = new_tokenxml_token_list();
    push_record(tokens, nullptr);
    tokenxml_token *token = new_tokenxml_token();
    push_record(static_cast<tokenxml_token_list *>(nullptr), token);
    EXPECT_TRUE(tokens->empty());
    free_tokenxml_token(&token);
    EXPECT_EQ(token, nullptr);
    free_tokenxml_token_list(&tokens);
    EXPECT_EQ(tokens, nullptr);
}

} // namespace
