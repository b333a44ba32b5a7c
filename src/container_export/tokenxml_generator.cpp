#include "container_export/tokenxml_generator.h"

#include "container_export/tokenxml_writer.h"
#include "container_import/result_codes.h"
#include "container_import/text_compare.h"
#include "container_import/tokenxml_import.h"
#include "engine/memory.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Stands in for an OTP length of 0 when the profile name is chosen.
enum { DEFAULT_OTP_LEN = 6 };

struct profile_names {
    uint32_t kind;
    const char *other_len; // any OTP length but 8
    const char *len8;
};

// This table also decides what can be exported: a kind without a row has no profile name, and
// prepare_export_token skips its tokens.
constexpr profile_names profiles[] = {
    {ALG_HOTP, "HOTP01_KPID", "HOTP02_KPID"},
    {ALG_TOTP, "TOTP01_KPID", "TOTP02_KPID"},
    {ALG_RV5, "RV5_01_KPID", "RV5_02_KPID"},
    {ALG_TOTP_SM3, "SM3TOTP01_KPID", "SM3TOTP02_KPID"},
    {ALG_SMSOTP, "SMSOTP01_KPID", "SMSOTP02_KPID"},
    {ALG_RV5SM3, "RV5SM3_01_KPID", "RV5SM3_02_KPID"},
    {ALG_VXTOTP_SM3, "VXTOTPSM3_01_KPID", "VXTOTPSM3_02_KPID"},
    {ALG_VXTOTP_SHA1, "VXTOTPSHA1_01_KPID", "VXTOTPSHA1_02_KPID"},
    {ALG_NORMALCARD, "NORMALCARD01_KPID", "NORMALCARD02_KPID"},
    {ALG_MATRIXCARD, "MATRIXCARD01_KPID", "MATRIXCARD02_KPID"},
    {ALG_HACARD, "HACARD01_KPID", "HACARD02_KPID"},
    {ALG_RV5H, "RV5H01_KPID", "RV5H02_KPID"},
    {ALG_RV5HSM3, "RV5HSM3_01_KPID", "RV5HSM3_02_KPID"},
    {ALG_RV5TH, "RV5TH01_KPID", "RV5TH02_KPID"},
    {ALG_RV5THSM3, "RV5TH_SM3_01_KPID", "RV5TH_SM3_02_KPID"},
};

// Copies at most size - 1 characters and clears the rest, so the field always ends in a zero and
// longer text is cut. size must be at least 1 and text must not be null.
void set_text(char *field, std::size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, strnlen(text, size - 1));
}

// Equal parameters: every field but specid.
bool same_parameters(const key_spec &a, const key_spec &b)
{
    for (const tokenxml_parameter &p : tokenxml_parameters) {
        if (p.id == tokenxml_specid)
            continue;
        const bool same = tokenxml_parameter_is_text(p)
                              ? same_field_text(tokenxml_parameter_chars(a, p),
                                                tokenxml_parameter_chars(b, p), p.size)
                              : tokenxml_parameter_number(a, p) == tokenxml_parameter_number(b, p);
        if (!same)
            return false;
    }
    return true;
}

// The input's block as the container writes it: the format's own pair of
// the kind (the import's, so the writer never names a kind the reader takes
// for another) in place of the kind, no specid. The reader takes an SMS
// token's time step from lifetime, so a time step given only as
// intervaltime goes there too. false for a kind without a pair.
bool written_block(const key_spec &input, key_spec *block)
{
    *block = input;
    std::memset(block->specid, 0, sizeof block->specid);
    if (!tokenxml_format_pair(static_cast<uint32_t>(input.algid), &block->tokentype, &block->algid))
        return false;
    if (static_cast<uint32_t>(input.algid) == ALG_SMSOTP && block->lifetime == 0)
        block->lifetime = block->intervaltime;
    return true;
}

// One generation's context and the files it writes: the files go unless
// the container was put in place, and so do the profile names written into
// the inputs' empty specids.
class Generation {
public:
    explicit Generation(const char *out_path) : output_(out_path)
    {
        new_tokenxml_context(&context_);
    }
    Generation(const Generation &) = delete;
    Generation &operator=(const Generation &) = delete;
    ~Generation()
    {
        if (!written_)
            for (tokenxml_token *input : unnamed_)
                std::memset(input->spec.specid, 0, sizeof input->spec.specid);
        free_tokenxml_context(&context_);
    }

    tokenxml_context *context() const { return context_; }
    generation_output *output() { return &output_; }
    // An input about to be prepared; its specid is given back empty if it
    // was empty and the container is not written.
    void preparing(tokenxml_token *input)
    {
        if (input != nullptr && input->spec.specid[0] == '\0')
            unnamed_.push_back(input);
    }
    // The written container and its key file in place.
    int place()
    {
        const int rc = output_.place(TEMPLATE_WRITE_FAILURES);
        written_ = rc == KC_OK;
        return rc;
    }

private:
    tokenxml_context *context_ = nullptr;
    generation_output output_;
    std::vector<tokenxml_token *> unnamed_;
    bool written_ = false;
};

} // namespace

// A TOTP token gives TOTP02_KPID for length 8 and TOTP01_KPID for 6 or any other length. The
// result points to fixed text that must not be freed; null means the kind has no profile.
const char *tokenxml_profile_name(uint32_t kind, int32_t otp_len)
{
    for (const profile_names &row : profiles) {
        if (row.kind == kind)
            return otp_len == 8 ? row.len8 : row.other_len;
    }
    return nullptr;
}

int setup_mac_key(tokenxml_context *context, int with_mac_key)
{
    if (context == nullptr)
        return KC_NO_RECORD;
    const int rc = set_value_mac_key(&context->protection, with_mac_key, &context->mackey);
    // The null pointer is the signal for later steps: prepare_export_token asks for a MAC on each
    // seed exactly when context->mackey is set.
    if (rc == KC_OK && with_mac_key == 0) {
        std::free(context->mackey);
        context->mackey = nullptr;
    }
    return rc;
}

tokenxml_token *prepare_export_token(tokenxml_context *context, tokenxml_token *input, int *error)
{
    if (error != nullptr)
        *error = KC_OK;
    if (context == nullptr || input == nullptr || input->sn[0] == '\0')
        return nullptr;
    const uint32_t kind = static_cast<uint32_t>(input->spec.algid);
    const int32_t otp_len = input->spec.otplen != 0 ? input->spec.otplen : DEFAULT_OTP_LEN;
    const char *name = tokenxml_profile_name(kind, otp_len);
    key_spec block{};
    plain_secret secret;
    if (name == nullptr || !written_block(input->spec, &block) || !secret.from_hex(input->seed))
        return nullptr;

    tokenxml_token *out = new_tokenxml_token();
    const std::string_view sn = tokenxml_field_text(input->sn, sizeof input->sn);
    std::memcpy(out->sn, sn.data(), sn.size());
    out->spec = block;
    key_spec *profile = find_key_spec(context->specs, name);
    if (profile == nullptr) {
        profile = new_key_spec();
        *profile = out->spec;
        set_text(profile->specid, sizeof profile->specid, name);
        context->specs->push_back(profile);
        if (input->spec.specid[0] == '\0')
            set_text(input->spec.specid, sizeof input->spec.specid, name);
    }
    // A token whose parameters differ from its profile's keeps them itself.
    if (same_parameters(*profile, out->spec))
        set_text(out->spec.specid, sizeof out->spec.specid, name);

    const int rc = protect_secret_text(&context->protection, secret, context->mackey != nullptr,
                                       &out->seed, &out->macvalue);
    if (rc != KC_OK) {
        free_tokenxml_token(&out);
        if (error != nullptr)
            *error = rc;
        return nullptr;
    }
    out->birth = input->birth;
    out->death = input->death;
    out->physicaltype = input->physicaltype;
    out->protection_mode = context->protection.mode;
    return out;
}

int generate_tokenxml(const char *out_path, unsigned protection_type, const char *key_path,
                      std::vector<tokenxml_token *> *tokens, int with_mac_key, unsigned start,
                      unsigned count)
{
    if (tokens == nullptr || tokens->empty())
        return KC_NO_RECORDS;
    if (start >= tokens->size() || count == 0)
        return KC_OK;
    if (out_path == nullptr || out_path[0] == '\0')
        return KC_NO_PATH;
    generator_protection type{};
    if (!find_generator_protection(protection_type, &type))
        return KC_BAD_PROTECTION_TYPE;
    if (type.mode == PROTECT_PUBLIC_KEY && (key_path == nullptr || key_path[0] == '\0'))
        return KC_KEY_FILE_UNNAMED;

    Generation generation(out_path);
    tokenxml_context *context = generation.context();
    context->protection.mode = type.mode;
    context->protection.cipher = type.cipher;
    int rc = set_up_protection(&context->protection, &context->mackey, out_path, key_path,
                               protection_key_name(type.mode, out_path, key_path), with_mac_key,
                               generation.output());
    if (rc != KC_OK)
        return rc;

    std::vector<tokenxml_token *> written;
    for (std::size_t i = start; i < tokens->size() && i - start < count; ++i) {
        generation.preparing((*tokens)[i]);
        tokenxml_token *out = prepare_export_token(context, (*tokens)[i], &rc);
        if (rc != KC_OK)
            return rc;
        if (out == nullptr)
            continue;
        context->tokens->push_back(out);
        written.push_back((*tokens)[i]);
    }
    rc = write_tokenxml(context, generation.output()->container_stage().c_str());
    if (rc == KC_OK)
        rc = generation.place();
    if (rc != KC_OK)
        return rc;
    for (tokenxml_token *token : written) {
        free_wiped_text(&token->seed);
        free_wiped_text(&token->macvalue);
    }
    return KC_OK;
}
