/*
 * Reads a tokenxml container by handling its XML elements as they start and end. Start handlers
 * open a token or spec in the reader, and end handlers fill it from the element text, while
 * protection settings gather in the context that the reader borrows. When a token ends, end_token
 * hands it to the callback, which for read_tokenxml_file is import_token working on the run's
 * state. Document order matters: a seed takes the protection mode known when it starts, and a
 * token is imported with what was read before its end. Handlers return 0, or -1 with the reason in
 * the reader's error.
 */
#include "container_import/tokenxml_reader.h"

#include "container_import/container_file.h"
#include "container_import/kc_words.h"
#include "container_import/key_protection.h"
#include "container_import/pskc_dates.h"
#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"
#include "container_import/tokenxml_import.h"
#include "engine/memory.h"
#include "utlib/strings.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t sms_otp_type = 19;
constexpr int32_t mobile_phone = 1;

trimmed attribute(const char **attributes, const char *name)
{
    return trim_view(xml_attr_find(attributes, name));
}

// Copies at most size - 1 bytes of the view and a NUL into a fixed field.
void copy_view(char *field, std::size_t size, trimmed text)
{
    // The size must be at least 1, or size - 1 would wrap. A 40-byte text in a 32-byte field
    // leaves 31 bytes and a NUL. Zeroing the whole rest also clears what a longer earlier text
    // left behind.
    const std::size_t n = text.len < size - 1 ? text.len : size - 1;
    std::memcpy(field, text.begin, n);
    std::memset(field + n, 0, size - n);
}

// The trimmed text as a new heap text; NULL when it is empty.
char *dup_view(trimmed text)
{
    // The copy belongs to the caller. Callers rely on NULL for an empty text, which then reads as
    // a value that is not there.
    return dup_bytes(text.begin, text.len);
}

// Puts text, which the slot takes over, in place of the slot's text; that
// one may be a secret, so it is wiped first.
void take_text(char **slot, char *text)
{
    free_wiped_text(slot);
    *slot = text;
}

// A number of the field's width, wholly decimal; an empty text is 0. One
// that strtol would read in part, or wrap, would import another token.
bool decimal_number(trimmed text, int64_t max, bool negatives, int64_t *out)
{
    *out = 0;
    // Signs and blanks alone do not make a number: "+" is refused, as is "12x". A refused text
    // leaves *out at 0, since parse_signed_decimal writes only on success.
    return text.len == 0 || parse_signed_decimal(text, max, negatives, out);
}

// Takes -2147483648 to 2147483647, so the cast loses nothing; "2147483648" is refused instead of
// wrapping to a negative number. On failure *out keeps its value, unlike in decimal_number.
bool decimal_i32(trimmed text, int32_t *out)
{
    int64_t v = 0;
    if (!decimal_number(text, INT32_MAX, true, &v))
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Returns the -1 that a handler passes on to the XML reader, so that callers can write return
// fail(...).
int fail(tokenxml_reader *reader, int code)
{
    reader->error = code;
    return -1;
}

// Ties an element id to its field in key_spec. NULL is an ordinary answer: tokenxml_end_element
// passes over such elements.
const tokenxml_parameter *find_parameter(int32_t id)
{
    for (const tokenxml_parameter &p : tokenxml_parameters) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

// false for a number that is not one (the field keeps what it held).
bool set_parameter(key_spec *spec, const tokenxml_parameter &p, trimmed text)
{
    // The table gives the field's place as a byte offset, so one function fills every kind of
    // field. The offset, size and kind of a row must match the member in key_spec, as the writes
    // below trust them.
    auto *field = reinterpret_cast<unsigned char *>(spec) + p.offset;
    switch (p.kind) {
    case tokenxml_field_kind::text: copy_view(reinterpret_cast<char *>(field), p.size, text); break;
    // An empty text becomes a view of length 0, which clears the field; a longer one keeps just
    // its first character.
    case tokenxml_field_kind::one_char:
        copy_view(reinterpret_cast<char *>(field), p.size, {text.begin, text.len > 0 ? 1u : 0u});
        break;
    case tokenxml_field_kind::lifetime:
        // An SMS one-time password's lifetime is its time step.
        if (spec->tokentype == sms_otp_type)
            return decimal_i32(text, &spec->intervaltime);
        break;
    case tokenxml_field_kind::i32: {
        int32_t v = 0;
        if (!decimal_i32(text, &v))
            return false;
        // Parsed into a local first, so a refused number leaves the field alone; memcpy then
        // stores it through the byte pointer.
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case tokenxml_field_kind::i64: {
        // The first counter value: never below 0.
        int64_t v = 0;
        if (!decimal_number(text, INT64_MAX, false, &v))
            return false;
        std::memcpy(field, &v, sizeof v);
        break;
    }
    }
    return true;
}

// Clears the pointer as well, so dropping twice is harmless and a later parameter finds no open
// spec.
void drop_spec(tokenxml_reader *reader)
{
    std::free(reader->spec);
    reader->spec = nullptr;
}

void drop_token(tokenxml_reader *reader)
{
    free_tokenxml_token(&reader->token);
}

int start_token(tokenxml_reader *reader, const char **attributes)
{
    // A token that starts inside another replaces it.
    drop_token(reader);
    drop_spec(reader);
    // Every token gets a fresh spec beside it, which collects parameters written directly inside
    // the token. end_token uses it only if the token's specid is TOKENXML_NOSPEC.
    reader->token = new_tokenxml_token();
    reader->spec = new_key_spec();
    const trimmed sn = attribute(attributes, "sn");
    const trimmed physicaltype = attribute(attributes, "physicaltype");
    // Both attributes are required. When both are missing, the serial number is the one reported.
    if (sn.len == 0 || physicaltype.len == 0) {
        drop_token(reader);
        drop_spec(reader);
        return fail(reader, sn.len == 0 ? KC_NO_TOKEN_SERIAL : KC_NO_PHYSICAL_TYPE);
    }
    // A cut serial could name another token, or end inside a character.
    copy_view(reader->token->sn, sizeof reader->token->sn, sn);
    // A text of exactly the field's size is already cut, because the NUL takes the last byte. The
    // token is still read, but marked unfit.
    if (sn.len >= sizeof reader->token->sn)
        reader->token->unfit = 1;
    copy_view(reader->token->spec.specid, sizeof reader->token->spec.specid,
              attribute(attributes, "specid"));
    // The token stays in the reader on this failure and is released with it.
    if (!decimal_i32(physicaltype, &reader->token->physicaltype))
        return fail(reader, KC_BAD_NUMBER_VALUE);
    return 0;
}

// A mobile-phone token keeps the secret of its seedfactor; any other token
// the last one read.
bool counts_for_token(const tokenxml_reader *reader, int32_t element_id)
{
    // For a mobile-phone token a value under a plain seed element is ignored, whichever of the two
    // comes first. For the others each value replaces the one before.
    return reader->token->physicaltype != mobile_phone || element_id == tokenxml_seedfactor;
}

// Remembers cipher and mode in the reader for the value element that follows inside the seed. The
// mode is the one set so far, so a keyname, salt or cert that comes later does not change this
// seed. The shared cipher is overwritten as well, because the secret is opened with the context's
// protection.
void start_seed(tokenxml_reader *reader, const char **attributes)
{
    const trimmed word = attribute(attributes, "cipher");
    // A seed without a cipher word holds its value in the clear.
    const int32_t cipher = word.len == 0
                               ? static_cast<int32_t>(CIPHER_NONE)
                               : tokenxml_cipher_kind(std::string(word.begin, word.len).c_str());
    kc_protection &prot = reader->context->protection;
    prot.cipher = cipher;
    reader->seed_cipher = cipher;
    reader->seed_mode = prot.mode;
}

// Closes the open token: settles its spec, asks the callback, then either keeps the token in the
// context or frees it. Without a callback the token is simply kept.
int end_token(tokenxml_reader *reader)
{
    tokenxml_token *token = reader->token;
    if (token == nullptr)
        return fail(reader, KC_NOT_OF_KIND);
    // A token that names a real profile keeps only the specid here; import_token looks the profile
    // up among the context's specs, so the profile has to come earlier in the file.
    if (std::strcmp(token->spec.specid, TOKENXML_NOSPEC) == 0 && reader->spec != nullptr) {
        // The parameters were read into a spec without a name, so the name is put in before the
        // whole spec is copied over the token's.
        copy_view(reader->spec->specid, sizeof reader->spec->specid,
                  {TOKENXML_NOSPEC, sizeof TOKENXML_NOSPEC - 1});
        token->spec = *reader->spec;
    }
    const tokenxml::callback_pair *cb = reader->callback;
    if (cb != nullptr && cb->function != nullptr) {
        const int answer = cb->function(cb->user, reader->context, token);
        // The callback's own reason is not known here; import_token leaves it in run->error, and
        // the reader records just that it was stopped.
        if (answer == PACKAGE_STOP) {
            drop_token(reader);
            return fail(reader, KC_CALLBACK_STOPPED);
        }
        if (answer == PACKAGE_DROP) {
            drop_token(reader);
            drop_spec(reader);
            return 0;
        }
    }
    // The context's list takes the token over. Clearing the reader's pointer keeps drop_token from
    // freeing it when the next token starts or the reader is released.
    reader->context->tokens->push_back(token);
    reader->token = nullptr;
    drop_spec(reader);
    return 0;
}

// Handles the texts that describe how the container is protected. The elements themselves choose
// the mode: keyname, salt and cert each set their own, and the last one read wins, while the
// others leave the mode alone.
int end_protection_text(tokenxml_reader *reader, int32_t id, trimmed text)
{
    // An empty text is refused before the switch, so a named element never changes the mode
    // without giving its value.
    if (text.len == 0)
        return fail(reader, KC_EMPTY_KEY_TEXT);
    kc_protection &prot = reader->context->protection;
    switch (id) {
    case tokenxml_mackey: take_text(&reader->context->mackey, dup_view(text)); break;
    case tokenxml_keyname:
        prot.mode = PROTECT_PSK;
        take_text(&prot.key_name, dup_view(text));
        break;
    case tokenxml_salt:
        prot.mode = PROTECT_PASSWORD;
        take_text(&prot.salt, dup_view(text));
        break;
    case tokenxml_iterationcount: {
        const std::string digits(text.begin, text.len);
        // strtoul alone would accept "-1" or "10x", so the digit test is needed too. A number too
        // long for unsigned long comes back as ULONG_MAX and meets the upper bound. The string
        // copy cuts off trailing blanks, which the digit test would refuse.
        const unsigned long n = std::strtoul(digits.c_str(), nullptr, 10);
        // 0, like none, means the default count (at the derivation).
        if (!is_decimal_text(digits.c_str()) || n > KC_MAX_ITERATIONS)
            return fail(reader, KC_BAD_ITERATION_COUNT);
        prot.iterations = static_cast<uint32_t>(n);
        break;
    }
    case tokenxml_keylength:
        prot.key_length = static_cast<uint32_t>(std::strtoul(text.begin, nullptr, 10));
        break;
    case tokenxml_cert:
        prot.mode = PROTECT_PUBLIC_KEY;
        take_text(&prot.certificate, dup_view(text));
        break;
    default: break;
    }
    return 0;
}

// Gives import_token the shape of a package callback; user must be the run that was set along with
// it.
int call_import(void *user, tokenxml_context *context, tokenxml_token *token)
{
    return import_token(static_cast<tokenxml_import_context *>(user), context, token);
}

} // namespace

// Gives the same answer for whatever it is passed. Elements out of place are caught in the
// handlers instead, such as a value with no open token.
int tokenxml_validator(void *, int32_t, int32_t)
{
    return 0;
}

// Opens what an element needs before its children arrive. Elements that matter only for their text
// fall to the default and are handled at their end.
int tokenxml_start_element(void *user, const xml_element_def *entry, const char **attributes)
{
    auto *reader = static_cast<tokenxml_reader *>(user);
    switch (entry->id) {
    case tokenxml_root: {
        const char *version = xml_attr_find(attributes, "version");
        // Only a missing attribute is refused; the version is stored untrimmed and cut to the
        // field, and its value is not checked.
        if (version == nullptr)
            return fail(reader, KC_BAD_VERSION);
        copy_view(reader->context->version, sizeof reader->context->version,
                  {version, std::strlen(version)});
        return 0;
    }
    case tokenxml_encryptionkey: {
        const trimmed cipher = attribute(attributes, "cipher");
        // The cipher word is required here, while start_seed reads a missing one as a value in the
        // clear.
        if (cipher.len == 0)
            return fail(reader, KC_NO_CIPHER_WORD);
        reader->context->protection.cipher =
            tokenxml_cipher_kind(std::string(cipher.begin, cipher.len).c_str());
        return 0;
    }
    case tokenxml_seed:
    case tokenxml_seedfactor: start_seed(reader, attributes); return 0;
    case tokenxml_spec: {
        const trimmed id = attribute(attributes, "id");
        if (id.len == 0)
            return fail(reader, KC_NO_SPEC_ID);
        // A spec still open is thrown away, so an unfinished one never reaches the context's list.
        drop_spec(reader);
        reader->spec = new_key_spec();
        copy_view(reader->spec->specid, sizeof reader->spec->specid, id);
        return 0;
    }
    case tokenxml_token_element: return start_token(reader, attributes);
    default: return 0;
    }
}

// Puts the finished text of an element where it belongs. Protection texts go to the context,
// secrets and dates to the open token, and the remaining known elements to the open spec through
// the parameter table.
int tokenxml_end_element(void *user, const xml_element_def *entry, const char *text)
{
    auto *reader = static_cast<tokenxml_reader *>(user);
    const int32_t id = entry->id;
    switch (id) {
    case tokenxml_mackey:
    case tokenxml_keyname:
    case tokenxml_salt:
    case tokenxml_iterationcount:
    case tokenxml_keylength:
    case tokenxml_cert: return end_protection_text(reader, id, trim_view(text));
    case tokenxml_spec:
        if (reader->spec != nullptr) {
            // Ownership moves to the context's list, where import_token later finds the profile by
            // its specid.
            reader->context->specs->push_back(reader->spec);
            reader->spec = nullptr;
        }
        return 0;
    case tokenxml_token_element: return end_token(reader);
    case tokenxml_value:
    case tokenxml_macvalue: {
        if (reader->token == nullptr)
            return fail(reader, KC_NOT_OF_KIND);
        // The parent tells a seed from a seedfactor, as both hold the same value and macvalue
        // elements.
        const int32_t parent = xml_reader_parent_id(reader->xml);
        if (!counts_for_token(reader, parent))
            return 0;
        char **slot = id == tokenxml_value ? &reader->token->seed : &reader->token->macvalue;
        // An empty text leaves NULL in the slot, so an empty value counts as a token without a
        // secret in import_token.
        take_text(slot, dup_view(trim_view(text)));
        // The value is held as the seed element around it says; one
        // outside any seed has no cipher word and no protection: it is plain.
        if (id == tokenxml_value) {
            // Without this test a value outside a seed would take over the cipher and mode
            // remembered from an earlier one.
            const bool in_seed = parent == tokenxml_seed || parent == tokenxml_seedfactor;
            reader->token->seed_cipher = in_seed ? reader->seed_cipher : CIPHER_NONE;
            reader->token->protection_mode = in_seed ? reader->seed_mode : PROTECT_NONE;
        }
        return 0;
    }
    case tokenxml_birth:
    case tokenxml_death: {
        tokenxml_token *token = reader->token;
        if (token == nullptr)
            return fail(reader, KC_NOT_OF_KIND);
        const bool death = id == tokenxml_death;
        // A date that cannot be recorded marks this token unfit and the read goes on, unlike a bad
        // number, which ends it.
        if (!record_validity_date(text, death, death ? &token->death : &token->birth))
            token->unfit = 1;
        return 0;
    }
    default: break;
    }
    // What is left is either a spec parameter or an element of no interest here. Parameters need
    // an open spec, which exists inside a spec element or directly inside a token.
    const tokenxml_parameter *field = find_parameter(id);
    if (field == nullptr)
        return 0;
    if (reader->spec == nullptr)
        return fail(reader, KC_NOT_OF_KIND);
    if (!set_parameter(reader->spec, *field, trim_view(text)))
        return fail(reader, KC_BAD_NUMBER_VALUE);
    return 0;
}

// Builds the XML reader and registers the handlers with the new reader as their user pointer. The
// caller owns *out and releases it with free_tokenxml_reader.
int new_kc_reader(tokenxml_reader **out, xml_validator_fn validator, xml_start_fn start,
                  xml_end_fn end, const xml_element_def *table)
{
    if (out == nullptr)
        return KC_NO_READER;
    // Zeroed memory leaves spec, token and callback NULL, so the failure path can release a reader
    // that is only partly built.
    auto *reader = static_cast<tokenxml_reader *>(alloc_zeroed(sizeof(tokenxml_reader)));
    if (xml_reader_new(&reader->xml) != KC_OK ||
        xml_reader_add_handlers(reader->xml, table, validator, start, end, reader) != KC_OK) {
        free_tokenxml_reader(&reader);
        *out = nullptr;
        return KC_READER_CREATE;
    }
    reader->error = KC_OK;
    *out = reader;
    return KC_OK;
}

int kc_reader_set_container(tokenxml_reader *reader, tokenxml_context *context)
{
    if (reader == nullptr)
        return KC_NO_READER;
    if (context == nullptr)
        return KC_NO_RECORD;
    // Borrowed, not owned: free_tokenxml_reader leaves the context alone. It must be set before
    // the first byte is fed, as the handlers use it without a check.
    reader->context = context;
    return KC_OK;
}

int kc_reader_set_callback(tokenxml_reader *reader, tokenxml::package_callback function, void *user)
{
    if (reader == nullptr)
        return KC_NO_READER;
    // The pair is allocated once and later calls overwrite it. What user points to stays the
    // caller's and has to live as long as the reader is fed.
    if (reader->callback == nullptr)
        reader->callback =
            static_cast<tokenxml::callback_pair *>(alloc_zeroed(sizeof(tokenxml::callback_pair)));
    reader->callback->function = function;
    reader->callback->user = user;
    return KC_OK;
}

void kc_reader_feed(tokenxml_reader *reader, const char *bytes, std::size_t len)
{
    if (reader != nullptr)
        xml_reader_feed(reader->xml, bytes, len);
}

int kc_reader_ok(const tokenxml_reader *reader)
{
    return reader != nullptr ? xml_reader_ok(reader->xml) : 0;
}

const char *kc_reader_error_text(const tokenxml_reader *reader)
{
    return reader != nullptr ? xml_reader_error_text(reader->xml) : "";
}

// Also releases a token or spec left open when the read ended early. Tokens and specs already
// handed to the context are not touched.
void free_tokenxml_reader(tokenxml_reader **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    tokenxml_reader *reader = *p;
    xml_reader_free(reader->xml);
    std::free(reader->callback);
    drop_spec(reader);
    drop_token(reader);
    std::free(reader);
    *p = nullptr;
}

// Runs a whole import: opens the file, links context, reader and run, feeds the file, then settles
// which code to return. The return value says how the read ended, and *import_error gives the
// reason kept by import_token. The early returns above the feeding leave *import_error unwritten.
int read_tokenxml_file(const char *container_path, const char *key_path, const char *key_secret,
                       tokenxml_token_list *output_list, uint32_t start, uint32_t count,
                       int32_t *import_error)
{
    if (output_list == nullptr)
        return KC_NO_OUTPUT_LIST;
    if (container_path == nullptr || container_path[0] == '\0')
        return KC_NO_PATH;
    tokenxml_import_context run{};
    run.start = start;
    run.count = count;
    run.source = {container_path, key_path, key_secret};
    run.output_list = output_list;

    // Opened before the context and reader exist, so a file that cannot be opened leaves nothing
    // to release.
    std::FILE *file = std::fopen(container_path, "r");
    if (file == nullptr)
        return KC_FILE_OPEN;
    tokenxml_context *context = nullptr;
    new_tokenxml_context(&context);
    tokenxml_reader *reader = nullptr;
    int rc = new_kc_reader(&reader, tokenxml_validator, tokenxml_start_element,
                           tokenxml_end_element, tokenxml_elements);
    if (rc != KC_OK) {
        std::fclose(file);
        free_tokenxml_context(&context);
        return rc;
    }
    kc_reader_set_container(reader, context);
    kc_reader_set_callback(reader, call_import, &run);

    int answer = feed_container_file(file, reader->xml, reader->error);
    // KC_NOT_OF_KIND gives way to a reason kept in the run. A stop reported as KC_CALLBACK_STOPPED
    // stays as it is, with its reason passed out through import_error.
    if (answer == KC_NOT_OF_KIND && run.error != 0)
        answer = run.error;
    // A key named only after a secret was taken in the clear.
    if (answer == KC_OK && run.clear_secret) {
        // For example, a token in the clear is imported while the mode is still PROTECT_NONE, and
        // a keyname after it sets PROTECT_PSK. import_token checked against the earlier mode, so
        // the check is repeated with the final one. The tokens are already in output_list by then,
        // so a caller has to go by the code.
        run.error = kc_check_clear_secret(run.source, context->protection.mode);
        if (run.error != KC_OK)
            answer = KC_CALLBACK_STOPPED;
    }
    if (import_error != nullptr)
        *import_error = run.error;
    // output_list stays valid after this, since import_token appended its own copies, not the
    // tokens the context holds.
    free_tokenxml_reader(&reader);
    std::fclose(file);
    free_tokenxml_context(&context);
    return answer;
}
