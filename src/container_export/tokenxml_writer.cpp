#include "container_export/tokenxml_writer.h"

#include "container_export/xml_escape.h"
#include "container_import/kc_words.h"
#include "container_import/result_codes.h"
#include "utlib/wiped_strings.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

constexpr char SPEC_TABLE[] = "key_spec_list";
constexpr char PACK_TABLE[] = "key_pack_list";
constexpr std::size_t PARAMETER_COUNT = KEY_SPEC_FIELD_COUNT - 1;
constexpr const char *token_columns[] = {"sn",     "specid",   "physicaltype", "enc_uri", "tk_key",
                                         "tk_mac", "tk_birth", "tk_death",     "usespec"};
static_assert(std::size(token_columns) + PARAMETER_COUNT == KEY_PACK_FIELD_COUNT);

constexpr std::array<const char *, KEY_SPEC_FIELD_COUNT> spec_columns()
{
    std::array<const char *, KEY_SPEC_FIELD_COUNT> columns{};
    for (std::size_t i = 0; i < KEY_SPEC_FIELD_COUNT; ++i)
        columns[i] = tokenxml_parameters[i].column;
    return columns;
}

// A token's own columns, then the parameters' but specid's.
constexpr std::array<const char *, KEY_PACK_FIELD_COUNT> pack_columns()
{
    std::array<const char *, KEY_PACK_FIELD_COUNT> columns{};
    std::size_t n = 0;
    for (const char *column : token_columns)
        columns[n++] = column;
    for (const tokenxml_parameter &p : tokenxml_parameters)
        if (p.id != tokenxml_specid)
            columns[n++] = p.column;
    return columns;
}

// A continuation byte has the bits 10xxxxxx: 0xA9 passes, the lead byte 0xC3 does not.
bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The text of a fixed field of size bytes (its NUL may be missing), cut to
// size - 1 bytes; a UTF-8 sequence that the cut would split goes whole.
std::string_view fixed_text(const char *field, std::size_t size)
{
    const std::string_view text(field, strnlen(field, size));
    const std::size_t max = size - 1;
    // Only a field without a NUL anywhere in its size bytes gets past this test.
    if (text.size() <= max)
        return text;
    // With size 5 and the bytes a, b, c, 0xC3, 0xA9, n starts at 4 on 0xA9 and steps back to 3 on
    // 0xC3, so the result is "abc". Three steps are enough because a UTF-8 sequence has at most
    // three continuation bytes.
    std::size_t n = max; // text[n] is the first byte dropped
    for (int step = 0; step < 3 && n > 0 && continuation(static_cast<unsigned char>(text[n]));
         ++step)
        --n;
    // If text[n] is still a continuation byte, stepping back found no start of a sequence, so the
    // cut stays at size - 1 bytes.
    return continuation(static_cast<unsigned char>(text[n])) ? text.substr(0, max)
                                                             : text.substr(0, n);
}

// One table row under construction: texts go in escaped, and one that XML
// cannot carry spoils the row.
class Cells {
public:
    explicit Cells(std::size_t count) { cells_.reserve(count); }
    Cells(const Cells &) = delete;
    Cells &operator=(const Cells &) = delete;
    // Value texts of a token may be secrets (plain base64 under mode 0).
    ~Cells()
    {
        for (std::string &cell : cells_)
            wipe_string(cell);
    }

    bool ok() const { return escape_.ok(); }
    const std::vector<std::string> &cells() const { return cells_; }

    // in_attribute for a text the template puts into an attribute value.
    void text(std::string_view value, bool in_attribute = false)
    {
        // A refused text still adds a cell, an empty one, so the following values keep their
        // columns; ok() then stays false for the rest of the row.
        cells_.push_back(escape_(value, in_attribute));
    }
    void number(long long value) { cells_.push_back(std::to_string(value)); }
    void unsigned_number(unsigned long long value) { cells_.push_back(std::to_string(value)); }
    void empty(std::size_t count) { cells_.resize(cells_.size() + count); }

private:
    std::vector<std::string> cells_;
    xml_escaper escape_;
};

// The parameter cells of a block, tokentype to atid. A NULL block gives
// "0" for every number column and empty texts, and so does initauthnum.
void parameter_cells(const key_spec *spec, Cells &row)
{
    for (const tokenxml_parameter &p : tokenxml_parameters) {
        if (p.id == tokenxml_specid)
            continue;
        const bool text = tokenxml_parameter_is_text(p);
        if (spec == nullptr) {
            if (text || p.kind == tokenxml_field_kind::i64)
                row.empty(1);
            else
                row.number(0);
        } else if (text) {
            row.text(fixed_text(tokenxml_parameter_chars(*spec, p), p.size));
        } else if (p.kind == tokenxml_field_kind::i64) {
            row.unsigned_number(
                static_cast<unsigned long long>(tokenxml_parameter_number(*spec, p)));
        } else {
            row.number(tokenxml_parameter_number(*spec, p));
        }
    }
}

// The engine takes the fields as a list ending in a null pointer.
template <std::size_t N>
void define_table(utlib::Vedov &engine, const char *name, const std::array<const char *, N> &fields)
{
    std::apply([&](auto... field) { engine.table(name, field..., nullptr); }, fields);
}

// A variable whose text goes in escaped; false when XML cannot carry it.
bool set_text_var(utlib::Vedov &engine, const char *name, const char *text)
{
    // The escaper is local, so a refusal concerns this one text; a null text becomes an empty
    // variable.
    xml_escaper escape;
    const std::string escaped = escape(text);
    if (!escape.ok())
        return false;
    engine.set_var(name, escaped);
    return true;
}

// The protection part's variables by mode (modes 0 to 3).
bool set_protection_vars(utlib::Vedov &engine, const tokenxml_context *context,
                         const char *cipher_name)
{
    const kc_protection &p = context->protection;
    engine.set_var("otp_kc_protect_t", std::to_string(p.mode));
    switch (p.mode) {
    case PROTECT_PSK:
    case PROTECT_PASSWORD:
        if (!set_text_var(engine, "keyname", p.key_name) ||
            !set_text_var(engine, "mack_cipher_value", context->mackey))
            return false;
        // Password mode needs everything the pre-shared key mode does, plus the salt, iteration
        // count and key length for deriving the key.
        if (p.mode == PROTECT_PASSWORD) {
            if (!set_text_var(engine, "pbe_salt", p.salt))
                return false;
            engine.set_var("pbe_it", std::to_string(p.iterations));
            engine.set_var("pbe_key_len", std::to_string(cipher_key_length(p.cipher)));
        }
        // Needs no escaping: the name comes from the fixed words of tokenxml_cipher_name.
        engine.set_var("enc_uri", cipher_name);
        return true;
    case PROTECT_PUBLIC_KEY:
        engine.set_var("enc_uri", cipher_name);
        return set_text_var(engine, "x509_cert", p.certificate);
    // Mode 0 ends here with the mode number as its only variable. Other numbers would too, which
    // is why write_tokenxml checks the range first.
    default: return true;
    }
}

} // namespace

constexpr std::array<const char *, KEY_SPEC_FIELD_COUNT> key_spec_fields = spec_columns();
constexpr std::array<const char *, KEY_PACK_FIELD_COUNT> key_pack_fields = pack_columns();

std::string_view tokenxml_field_text(const char *field, std::size_t size)
{
    return fixed_text(field, size);
}

const char *tokenxml_cipher_name(int cipher_kind)
{
    const char *word = kc_word_of(tokenxml_cipher_words, static_cast<uint32_t>(cipher_kind));
    return word != nullptr ? word : kc_word_of(tokenxml_cipher_words, CIPHER_NONE);
}

void define_tokenxml_tables(utlib::Vedov &engine)
{
    define_table(engine, SPEC_TABLE, key_spec_fields);
    define_table(engine, PACK_TABLE, key_pack_fields);
}

int add_key_spec_row(utlib::Vedov &engine, const key_spec *spec)
{
    Cells row(KEY_SPEC_FIELD_COUNT);
    if (spec != nullptr)
        row.text(fixed_text(spec->specid, sizeof spec->specid), true);
    else
        row.empty(1);
    parameter_cells(spec, row);
    if (!row.ok())
        return KC_TEXT_UNWRITABLE;
    engine.set_row(SPEC_TABLE, row.cells());
    return KC_OK;
}

int add_key_pack_row(utlib::Vedov &engine, const char *cipher_name, const tokenxml_token *token)
{
    if (token == nullptr)
        return KC_NO_RECORD;
    const std::string_view specid = fixed_text(token->spec.specid, sizeof token->spec.specid);
    const bool own_parameters = specid.empty() || specid == TOKENXML_NOSPEC;
    char birth[ISO8601_UTC_SIZE] = "";
    char death[ISO8601_UTC_SIZE] = "";
    if (token->birth != 0)
        format_iso8601_utc(token->birth, birth);
    if (token->death != 0)
        format_iso8601_utc(token->death, death);

    Cells row(KEY_PACK_FIELD_COUNT);
    row.text(fixed_text(token->sn, sizeof token->sn), true);
    row.text(own_parameters ? std::string_view(TOKENXML_NOSPEC) : specid, true);
    row.number(token->physicaltype);
    row.text(cipher_name != nullptr ? cipher_name : "", true);
    row.text(token->seed != nullptr ? token->seed : "");
    row.text(token->macvalue != nullptr ? token->macvalue : "");
    row.text(birth);
    row.text(death);
    row.number(own_parameters ? 0 : 1);
    if (own_parameters)
        parameter_cells(&token->spec, row);
    else
        row.empty(PARAMETER_COUNT);
    if (!row.ok())
        return KC_TEXT_UNWRITABLE;
    engine.set_row(PACK_TABLE, row.cells());
    return KC_OK;
}

int write_tokenxml(tokenxml_context *context, const char *out_path, std::size_t max_size)
{
    if (context == nullptr)
        return KC_NO_RECORD;
    if (out_path == nullptr || out_path[0] == '\0')
        return KC_NO_PATH;
    const std::string version(fixed_text(context->version, sizeof context->version));
    if (version.empty())
        std::memcpy(context->version, "1.0", sizeof "1.0");
    else if (check_pskc_version(version.c_str()) != 0)
        return KC_VERSION_UNWRITABLE;
    const int mode = context->protection.mode;
    if (mode < PROTECT_NONE || mode > PROTECT_PUBLIC_KEY)
        return KC_MODE_UNSUPPORTED;
    const char *cipher_name = tokenxml_cipher_name(context->protection.cipher);

    utlib::Vedov engine;
    engine.templet(std::string(tokenxml_template, tokenxml_template_size));
    if (!set_text_var(engine, "kc_ver", context->version) ||
        !set_protection_vars(engine, context, cipher_name))
        return KC_TEXT_UNWRITABLE;
    define_tokenxml_tables(engine);
    // The reader refuses a spec without id and a token without serial.
    for (const key_spec *spec : *context->specs) {
        if (spec == nullptr || spec->specid[0] == '\0')
            return KC_NO_PROPERTIES_ID;
        const int rc = add_key_spec_row(engine, spec);
        if (rc != KC_OK)
            return rc;
    }
    for (const tokenxml_token *token : *context->tokens) {
        if (token == nullptr || token->sn[0] == '\0')
            return KC_TOKEN_UNWRITABLE;
        const int rc = add_key_pack_row(engine, cipher_name, token);
        if (rc != KC_OK)
            return rc;
    }
    return write_rendered_container(engine, out_path, max_size);
}
