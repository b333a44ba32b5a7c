#include "container_export/pskc_writer.h"

#include "container_export/generator_common.h"
#include "container_export/xml_escape.h"
#include "container_import/kc_words.h"
#include "container_import/result_codes.h"
#include "container_import/text_compare.h"
#include "engine/memory.h"
#include "utlib/wiped_strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The version text is appended to this prefix to form the default namespace, so the Version
// attribute and the namespace end in the same text.
constexpr char DRAFT_NAMESPACE_PREFIX[] = KEYPROV_PSKC_NAMESPACE ":";

// Appends to one block of the document. Texts and attribute values go in
// escaped; one that XML cannot carry marks the block as unwritable. A block
// may hold secrets: the buffers it leaves behind as it grows are wiped.
class Block {
public:
    // Keeps a reference and no buffer of its own, so out must outlive the block. Code may append
    // to the same string directly between calls and the order of the output still holds.
    explicit Block(std::string &out) : out_(out) {}

    // Once false it stays false, so a writer can chain many calls and ask a single time at the
    // end.
    bool ok() const { return ok_; }

    Block &indent(int n)
    {
        static constexpr std::string_view blanks = "                                ";
        for (std::size_t left = static_cast<std::size_t>(std::max(n, 0)); left > 0;) {
            const std::size_t k = std::min(left, blanks.size());
            append_wiping(out_, blanks.substr(0, k));
            left -= k;
        }
        return *this;
    }
    Block &raw(std::string_view text)
    {
        append_wiping(out_, text);
        return *this;
    }
    Block &text(std::string_view text, bool in_attribute = false)
    {
        if (xml_chars_allowed(text))
            xml_escape_append(out_, text, in_attribute);
        else
            ok_ = false;
        return *this;
    }
    Block &attr(const char *name, std::string_view value)
    {
        raw(" ").raw(name).raw("=\"").text(value, true).raw("\"");
        return *this;
    }
    Block &attr_if(const char *name, const char *value)
    {
        if (present(value))
            attr(name, value);
        return *this;
    }
    Block &number_attr(const char *name, uint32_t value)
    {
        return attr(name, std::to_string(value));
    }
    void line(int n, std::string_view text) { indent(n).raw(text).raw("\n"); }
    // A text element on one line, only for a present text.
    void element(int n, const char *name, const char *value)
    {
        if (!present(value))
            return;
        indent(n).raw("<").raw(name).raw(">").text(value).raw("</").raw(name).raw(">\n");
    }

private:
    std::string &out_;
    bool ok_ = true;
};

// Turns the remembered state of a block into the return code of an element writer. Failures of
// child writers come back separately as their own codes.
int block_result(const Block &b)
{
    return b.ok() ? KC_OK : KC_TEXT_UNWRITABLE;
}

// The two masks double as upper limits: a flag word above 0xFF has a bit outside the low eight, so
// a plain comparison finds unknown flags. PIN_VALUE_NOT_GIVEN marks a PIN number that is left out
// of the document.
enum { KNOWN_USAGE_FLAGS = 0xFF, KNOWN_PIN_USAGE_MODES = 0x0F, PIN_VALUE_NOT_GIVEN = 0xFFFFFFFFu };

// Which code a failing Usage child answers: its own, KC_BAD_FORMAT for the
// HA response format only, or KC_BAD_FORMAT for all of them.
enum usage_failure { OWN_CODES, HA_AS_FORMAT, ALL_AS_FORMAT };

// The Usage element with its formats, at indentation n.
int write_usage_block(key_usage *usage, int n, std::string &out, usage_failure failure)
{
    // One string serves every line below, because each format writer clears it before filling it.
    // The line must be appended to b before the next writer is called.
    std::string line;
    int rc = write_usage(usage->flags, line);
    if (rc != KC_OK)
        return failure == ALL_AS_FORMAT ? KC_BAD_FORMAT : rc;
    Block b(out);
    b.indent(n).raw(line);
    // The challenge format is looked at only when the CR flag is set, so an unusable format in a
    // key without that flag does not stop the export. The HA format below follows the same rule
    // with its own flag.
    if ((usage->flags & USAGE_CR) != 0) {
        rc = write_challenge_format(&usage->challenge, line);
        if (rc != KC_OK)
            return failure == ALL_AS_FORMAT ? KC_BAD_FORMAT : rc;
        b.indent(n + 4).raw(line);
    }
    if ((usage->flags & USAGE_HAOTP) != 0) {
        rc = write_response_format(&usage->ha_response, line, 1);
        if (rc != KC_OK)
            return failure == OWN_CODES ? rc : KC_BAD_FORMAT;
        b.indent(n + 4).raw(line);
    }
    // The response format depends on no flag and is part of every Usage block. An unknown encoding
    // here fails the block even when the flags are 0.
    rc = write_response_format(&usage->response, line, 0);
    if (rc != KC_OK)
        return failure == ALL_AS_FORMAT ? KC_BAD_FORMAT : rc;
    b.indent(n + 4).raw(line);
    b.line(n, "</Usage>");
    return KC_OK;
}

// Appends the output of a child writer, or answers its failure. The child's
// text may hold a secret and goes wiped.
template <typename Writer>
int append_child(std::string &out, Writer &&writer)
{
    std::string part;
    string_wiper wiper(part);
    const int rc = writer(part);
    if (rc == KC_OK)
        append_wiping(out, part);
    return rc;
}

// The children of a Key, in document order; a text child names its text
// in the key and, where a profile can give it, in the profile.
enum class key_child { text, usage, data, pin_policy };

struct key_child_row {
    key_child what;
    const char *name;
    char *pskc_key::*own;
    char *key_properties::*inherited; // NULL: never inherited
};

const key_child_row key_children[] = {
    {key_child::text, "Issuer", &pskc_key::issuer, &key_properties::issuer},
    {key_child::usage, nullptr, nullptr, nullptr},
    {key_child::text, "KeyProfileId", &pskc_key::key_profile_id, &key_properties::key_profile_id},
    {key_child::text, "MasterKeyId", &pskc_key::master_key_id, &key_properties::master_key_id},
    {key_child::text, "FriendlyName", &pskc_key::friendly_name, nullptr},
    {key_child::data, nullptr, nullptr, nullptr},
    {key_child::pin_policy, nullptr, nullptr, nullptr},
    {key_child::text, "StartDate", &pskc_key::start_date, &key_properties::start_date},
    {key_child::text, "ExpiryDate", &pskc_key::expiry_date, &key_properties::expiry_date},
};

// Drops from the key's Data the values it inherits from the profile's, item
// by item as far as both lists reach.
void drop_inherited_values(pskc_key *key, const key_properties *kp)
{
    if (kp->data == nullptr)
        return;
    for (std::size_t i = 0; i < key->data->size() && i < kp->data->size(); i++) {
        data_item *own = (*key->data)[i];
        const data_item *inherited = (*kp->data)[i];
        if (own == nullptr || inherited == nullptr)
            continue;
        for (int slot = 0; slot < DATA_VALUE_COUNT; slot++)
            drop_inherited_key_fields(own->values[slot], inherited->values[slot]);
    }
}

// The children and end tag of a Key whose start tag b holds. With a profile
// (kp) each child is written only where the key differs from it; without,
// every child is, Usage always.
int write_key_children(const kc_protection *p, pskc_key *key, const key_properties *kp, Block &b,
                       std::string &out)
{
    for (const key_child_row &c : key_children) {
        int rc = KC_OK;
        switch (c.what) {
        case key_child::text:
            if (kp == nullptr || c.inherited == nullptr ||
                !same_non_null_text(key->*c.own, kp->*c.inherited))
                b.element(12, c.name, key->*c.own);
            break;
        case key_child::usage:
            if (kp == nullptr)
                rc = write_usage_block(&key->usage, 12, out, HA_AS_FORMAT);
            else if (key->usage.flags != 0 && key->usage.flags != kp->usage.flags)
                rc = write_usage_block(&key->usage, 12, out, OWN_CODES);
            break;
        case key_child::data:
            if (kp != nullptr) {
                if (key->data == nullptr || key->data->empty())
                    break;
                drop_inherited_values(key, kp);
            }
            rc =
                append_child(out, [&](std::string &o) { return write_data_item(p, key->data, o); });
            break;
        case key_child::pin_policy:
            if (kp == nullptr || (present(key->pin.pin_key_id) &&
                                  !same_non_null_text(key->pin.pin_key_id, kp->pin.pin_key_id)))
                rc = append_child(out,
                                  [&](std::string &o) { return write_pin_policy(&key->pin, o); });
            break;
        }
        if (rc != KC_OK)
            return rc;
    }
    b.line(8, "</Key>");
    return block_result(b);
}

int write_document(key_container *kc, std::string &doc)
{
    const std::string version = kc->version[0] != '\0' ? kc->version : "1.0";
    Block b(doc);
    b.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    b.raw("<KeyContainer").attr("Version", version).attr_if("xml:id", kc->id);
    b.attr("xmlns", std::string(DRAFT_NAMESPACE_PREFIX) + version);
    if (kc->protection.mode == PROTECT_PSK || kc->protection.mode == PROTECT_PUBLIC_KEY)
        b.raw("\n  xmlns:ds=\"" XMLDSIG_NAMESPACE "\"\n  xmlns:xenc=\"" XMLENC_NAMESPACE "\">");
    else
        b.raw(">");
    b.raw("\n");
    if (!b.ok())
        return KC_TEXT_UNWRITABLE;

    std::string part;
    int rc = write_encryption_key(kc, part);
    if (rc != KC_OK)
        return rc;
    if (!part.empty())
        b.raw(part).raw("\n");
    rc = write_mac_algorithm(kc, part);
    if (rc != KC_OK)
        return rc;
    if (!part.empty())
        b.raw(part).raw("\n");

    if (kc->key_properties != nullptr)
        for (key_properties *kp : *kc->key_properties) {
            rc = append_child(
                doc, [&](std::string &o) { return write_key_properties(&kc->protection, kp, o); });
            if (rc != KC_OK)
                return rc;
        }
    if (kc->devices != nullptr)
        for (pskc_device *device : *kc->devices) {
            rc = append_child(doc, [&](std::string &o) {
                return write_pskc_device(&kc->protection, device, o, kc->key_properties);
            });
            if (rc != KC_OK)
                return rc;
        }
    b.raw("</KeyContainer>");
    return KC_OK;
}

} // namespace

// Turns the null of the lookup into an empty text, so callers can test the first character or pass
// the result straight to attr_if.
const char *algorithm_uri(uint32_t kind)
{
    const char *id = algorithm_kind_identifier(kind);
    return id != nullptr ? id : "";
}

const char *enc_method_uri(int cipher)
{
    const char *id = cipher_identifier(cipher);
    return id != nullptr ? id : "";
}

const char *encoding_name(uint32_t encoding)
{
    const char *name = kc_word_of(encoding_words, encoding);
    return name != nullptr ? name : "";
}

int check_key_container(const key_container *kc)
{
    if (kc->version[0] != '\0' && check_pskc_version(kc->version) != 0)
        return KC_VERSION_UNWRITABLE;
    if (kc->protection.mode != PROTECT_NONE && kc->protection.mode != PROTECT_PSK &&
        kc->protection.mode != PROTECT_PUBLIC_KEY)
        return KC_MODE_UNSUPPORTED;
    if (kc->mac_algorithm > MAC_HMAC_SHA1)
        return KC_BAD_MAC_ALGORITHM;
    return KC_OK;
}

int write_pskc_file(key_container *kc, const char *path, std::size_t max_size)
{
    if (kc == nullptr)
        return KC_NO_RECORD;
    if (!present(path))
        return KC_NO_PATH;
    int rc = check_key_container(kc);
    if (rc != KC_OK)
        return rc;
    // The whole document first: a failing block leaves no file behind.
    std::string doc;
    string_wiper wiper(doc);
    rc = write_document(kc, doc);
    return rc != KC_OK ? rc : write_container_text(path, doc, max_size, CONTAINER_WRITE_FAILURES);
}

int write_encryption_key(const key_container *kc, std::string &out)
{
    out.clear();
    Block b(out);
    switch (kc->protection.mode) {
    case PROTECT_NONE: return KC_OK;
    case PROTECT_PSK:
        b.line(4, "<EncryptionKey>");
        b.indent(8).raw("<ds:KeyName>");
        // A missing key name is written as an empty KeyName element. Block::element would drop the
        // element, so the tags are written by hand here and for the certificate below.
        b.text(kc->protection.key_name != nullptr ? kc->protection.key_name : "");
        b.raw("</ds:KeyName>\n");
        b.indent(4).raw("</EncryptionKey>");
        return block_result(b);
    case PROTECT_PUBLIC_KEY:
        b.line(4, "<EncryptionKey>");
        b.line(8, "<ds:X509Data>");
        b.indent(12).raw("<ds:X509Certificate>");
        b.text(kc->protection.certificate != nullptr ? kc->protection.certificate : "");
        b.raw("</ds:X509Certificate>\n");
        b.line(8, "</ds:X509Data>");
        b.indent(4).raw("</EncryptionKey>");
        return block_result(b);
    // check_key_container has already refused other modes on the way from write_pskc_file; this
    // branch serves callers that use the writer directly.
    default: return KC_MODE_UNSUPPORTED;
    }
}

int write_mac_algorithm(const key_container *kc, std::string &out)
{
    out.clear();
    if (kc->mac_algorithm == MAC_NONE)
        return KC_OK;
    if (kc->mac_algorithm != MAC_HMAC_SHA1)
        return KC_BAD_MAC_ALGORITHM;
    out = "    <MACAlgorithm>\n        " XMLDSIG_HMAC_SHA1 "\n    </MACAlgorithm>";
    return KC_OK;
}

int write_key_properties(const kc_protection *p, key_properties *kp, std::string &out)
{
    out.clear();
    if (kp == nullptr)
        return KC_NO_KEY_PROPERTIES;
    if (!present(kp->id))
        return KC_NO_PROPERTIES_ID;
    const char *uri = algorithm_uri(kp->algorithm_kind);
    if (uri[0] == '\0')
        return KC_NO_ALGORITHM_ID;

    Block b(out);
    b.indent(4).raw("<KeyProperties").attr("xml:id", kp->id).attr("KeyAlgorithm", uri);
    b.attr_if("CRSuite", kp->cr_suite).attr_if("SigSuite", kp->sig_suite);
    b.attr_if("HASuite", kp->ha_suite).raw(">\n");
    b.element(8, "Issuer", kp->issuer);
    int rc = KC_OK;
    if (kp->usage.flags != 0) {
        rc = write_usage_block(&kp->usage, 8, out, ALL_AS_FORMAT);
        if (rc != KC_OK)
            return rc;
    }
    b.element(8, "KeyProfileId", kp->key_profile_id);
    b.element(8, "MasterKeyId", kp->master_key_id);
    rc = append_child(out, [&](std::string &o) { return write_data_item(p, kp->data, o); });
    if (rc != KC_OK)
        return rc;
    rc = append_child(out, [&](std::string &o) { return write_pin_policy(&kp->pin, o); });
    if (rc != KC_OK)
        return rc;
    b.element(8, "StartDate", kp->start_date);
    b.element(8, "ExpiryDate", kp->expiry_date);
    b.line(4, "</KeyProperties>");
    return block_result(b);
}

int write_pskc_device(const kc_protection *p, pskc_device *device, std::string &out,
                      const key_properties_list *properties)
{
    out.clear();
    if (device == nullptr)
        return KC_NO_DEVICE;
    Block b(out);
    b.line(4, "<Device>");
    if (present(device->serial_no)) {
        b.line(8, "<DeviceInfo>");
        b.element(12, "Manufacturer",
                  present(device->manufacturer) ? device->manufacturer : KC_MAKER_NAME);
        b.element(12, "SerialNo", device->serial_no);
        b.element(12, "Model", device->model);
        b.element(12, "IssueNo", device->issue_no);
        b.element(12, "ExpiryDate", device->expiry_date);
        b.element(12, "StartDate", device->start_date);
        b.line(8, "</DeviceInfo>");
    }
    if (device->keys != nullptr)
        for (pskc_key *key : *device->keys) {
            const int rc = append_child(out, [&](std::string &o) {
                return write_key_with_properties(p, key, o, properties);
            });
            if (rc != KC_OK)
                return rc;
        }
    // The draft reader knows the device's user as User.
    b.element(8, "User", device->user_id);
    b.line(4, "</Device>");
    return block_result(b);
}

int write_key_with_properties(const kc_protection *p, pskc_key *key, std::string &out,
                              const key_properties_list *properties)
{
    out.clear();
    const key_properties *kp =
        key != nullptr ? find_key_properties(properties, key->key_properties) : nullptr;
    if (kp == nullptr)
        return write_key(p, key, out);
    if (!present(key->id) || key->usage.flags > KNOWN_USAGE_FLAGS ||
        key->pin.usage_mode > KNOWN_PIN_USAGE_MODES || kp->usage.flags > KNOWN_USAGE_FLAGS ||
        kp->pin.usage_mode > KNOWN_PIN_USAGE_MODES)
        return KC_BAD_KEY;

    Block b(out);
    b.indent(8).raw("<Key").attr("KeyId", key->id).attr("KeyProperties", key->key_properties);
    if (key->algorithm_kind != kp->algorithm_kind) {
        const char *uri = algorithm_uri(key->algorithm_kind);
        if (uri[0] == '\0')
            return KC_NO_ALGORITHM_ID;
        b.attr("KeyAlgorithm", uri);
    }
    b.raw(">\n");
    return write_key_children(p, key, kp, b, out);
}

int write_key(const kc_protection *p, pskc_key *key, std::string &out)
{
    out.clear();
    if (key == nullptr || !present(key->id) || key->usage.flags > KNOWN_USAGE_FLAGS ||
        key->pin.usage_mode > KNOWN_PIN_USAGE_MODES)
        return KC_BAD_KEY;

    Block b(out);
    b.indent(8).raw("<Key").attr("KeyId", key->id);
    b.attr_if("KeyAlgorithm", algorithm_uri(key->algorithm_kind));
    b.attr_if("CRSuite", key->cr_suite).attr_if("SigSuite", key->sig_suite);
    b.attr_if("HASuite", key->ha_suite).attr_if("KeyProperties", key->key_properties);
    b.raw(">\n");
    return write_key_children(p, key, nullptr, b, out);
}

int write_data_item(const kc_protection *p, const data_list *list, std::string &out)
{
    out.clear();
    if (list == nullptr)
        return KC_OK;
    Block b(out);
    for (const data_item *item : *list) {
        if (item == nullptr)
            continue;
        b.line(12, "<Data>");
        for (const kc_element_word &e : value_elements) {
            const int rc = append_child(out, [&](std::string &o) {
                return write_data_value(p, item->values[e.value], e.name, o);
            });
            if (rc != KC_OK)
                return rc;
        }
        b.line(12, "</Data>");
    }
    return KC_OK;
}

int write_data_value(const kc_protection *p, const data_value *value, const char *name,
                     std::string &out)
{
    out.clear();
    // The text decides about the whole element: a value with a ValueMAC but no text gives nothing.
    if (value == nullptr || !present(value->value))
        return KC_OK;
    Block b(out);
    b.indent(12).raw("<").raw(name).raw(">\n");
    if (value->encrypted != 0) {
        // A null p counts as no protection and no cipher. The early returns below can leave an
        // opened tag in out, which append_child discards with its scratch text.
        const int mode = p != nullptr ? p->mode : PROTECT_NONE;
        if (mode == PROTECT_PASSWORD || mode == PROTECT_INVALID)
            return KC_MODE_UNSUPPORTED;
        const char *uri = enc_method_uri(p != nullptr ? p->cipher : CIPHER_NONE);
        if (uri[0] == '\0')
            return KC_BAD_ENC_METHOD;
        b.indent(16).raw("<EncryptedValue").attr_if("Id", value->id).raw(">\n");
        b.indent(20).raw("<xenc:EncryptionMethod").attr("Algorithm", uri).raw("/>\n");
        b.line(20, "<xenc:CipherData>");
        b.indent(24).raw("<xenc:CipherValue>").text(value->value).raw("</xenc:CipherValue>\n");
        b.line(20, "</xenc:CipherData>");
        b.line(16, "</EncryptedValue>");
    } else {
        b.indent(16).raw("<PlainValue>").text(value->value).raw("</PlainValue>\n");
    }
    // Written after plain and encrypted values alike, and left out when there is none.
    b.element(16, "ValueMAC", value->value_mac);
    b.indent(12).raw("</").raw(name).raw(">\n");
    return block_result(b);
}

int write_usage(uint32_t flags, std::string &out)
{
    out.clear();
    if (flags == 0) {
        out = "<Usage>\n";
        return KC_OK;
    }
    if ((flags & KNOWN_USAGE_FLAGS) == 0)
        return KC_FORMAT_UNWRITABLE;
    out = "<Usage";
    for (const kc_word &a : usage_flag_words)
        if ((flags & a.value) != 0)
            out += std::string(" ") + a.word + "=\"" + KC_TRUE + "\"";
    out += ">\n";
    return KC_OK;
}

int write_challenge_format(challenge_format *format, std::string &out)
{
    out.clear();
    const char *name = encoding_name(format->encoding);
    if (name[0] == '\0')
        return KC_FORMAT_UNWRITABLE;
    if (format->min == 0)
        format->min = 4;
    if (format->max == 0)
        format->max = 8;
    if (format->min > format->max)
        return KC_FORMAT_UNWRITABLE;
    Block b(out);
    b.raw("<ChallengeFormat").attr("Format", name);
    b.number_attr("Min", format->min).number_attr("Max", format->max);
    if (format->check_digits != 0)
        b.attr("CheckDigits", KC_TRUE);
    b.raw("/>\n");
    return KC_OK;
}

int write_response_format(response_format *format, std::string &out, int ha)
{
    out.clear();
    const char *name = encoding_name(format->encoding);
    if (name[0] == '\0')
        return KC_FORMAT_UNWRITABLE;
    if (format->length == 0)
        format->length = 6;
    Block b(out);
    b.raw(ha != 0 ? "<HARespFormat" : "<ResponseFormat").attr("Format", name);
    b.number_attr("Length", format->length);
    if (format->check_digits != 0)
        b.attr("CheckDigits", KC_TRUE);
    b.raw("/>\n");
    return KC_OK;
}

int write_pin_policy(const pin_policy *policy, std::string &out)
{
    out.clear();
    if (policy->usage_mode == 0)
        return KC_OK;
    if (!present(policy->pin_key_id))
        return KC_FORMAT_UNWRITABLE;
    Block b(out);
    b.indent(12).raw("<PINPolicy").attr("PINKeyId", policy->pin_key_id).raw(">\n");
    b.line(16, "<PINUsageMode>");
    for (const kc_element_word &m : pin_usage_modes)
        if ((policy->usage_mode & m.value) != 0) {
            b.indent(20).raw("<").raw(m.name).raw("/>\n");
            break;
        }
    b.line(16, "</PINUsageMode>");
    const uint32_t numbers[] = {static_cast<uint32_t>(policy->max_failed_attempts),
                                policy->min_length, policy->max_length};
    const char *names[] = {"MaxFailedAttempts", "MinLength", "MaxLength"};
    for (std::size_t i = 0; i < 3; i++)
        if (numbers[i] != PIN_VALUE_NOT_GIVEN)
            b.element(16, names[i], std::to_string(numbers[i]).c_str());
    const char *format = encoding_name(policy->format);
    b.element(16, "Format", format);
    b.line(12, "</PINPolicy>");
    return block_result(b);
}

void drop_inherited_key_fields(data_value *key_value, const data_value *profile_value)
{
    if (key_value == nullptr || profile_value == nullptr ||
        key_value->encrypted != profile_value->encrypted)
        return;
    if (same_non_null_text(key_value->value, profile_value->value))
        free_wiped_text(&key_value->value);
    if (same_non_null_text(key_value->value_mac, profile_value->value_mac)) {
        std::free(key_value->value_mac);
        key_value->value_mac = nullptr;
    }
}
