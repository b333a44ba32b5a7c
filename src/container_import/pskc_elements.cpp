#include "container_import/pskc_elements.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "algorithms/secure_memory.h"
#include "container_import/kc_words.h"
#include "container_import/key_protection.h"
#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"
#include "engine/memory.h"
#include "utlib/strings.h"

namespace {

// Selects the attribute names and the few elements that the two formats treat differently, such as
// the MAC algorithm and UserId.
enum dialect { DRAFT, RFC6030 };

// The value elements' rows can be found by element id.
constexpr bool in_element_order()
{
    std::size_t n = 0;
    for (const kc_element_word &e : value_elements)
        if (e.element != PSKC_SECRET + static_cast<int32_t>(n++))
            return false;
    return n == PSKC_MAX_COUNTER - PSKC_SECRET + 1;
}

// Another spelling of rsa-1_5, the one RFC 6030 itself writes.
constexpr const char rsa_1_5_alias[] = XMLENC_NAMESPACE "rsa_1_5";

// Gives a view, not a copy, so a text that has to outlast the handler call is copied with set_text
// or set_text_if.
trimmed attr_trimmed(const char **attributes, const char *name)
{
    return trim_view(xml_attr_find(attributes, name));
}

// Comparing the lengths first keeps memcmp within the view and stops a mere prefix from matching:
// "tru" and "true1" both fail against "true". Case matters.
bool is_word(trimmed text, const char *word)
{
    return std::strlen(word) == text.len && std::memcmp(text.begin, word, text.len) == 0;
}

// The view as a NUL-terminated text: in place when nothing was cut off its
// end, else copied into spare.
const char *terminated(trimmed text, std::string &spare)
{
    // Reads the byte just behind the view, which exists because the view is cut from a
    // NUL-terminated text. For " ALPHA" that byte is the NUL and no copy is made; for "ALPHA " it
    // is a blank, so five bytes go into spare. The result is valid only while both the source text
    // and spare live, which is why callers declare spare outside the call.
    if (text.begin[text.len] == '\0')
        return text.begin;
    spare.assign(text.begin, text.len);
    return spare.c_str();
}

// Trimmed heap copy of an element text, NULL when nothing is left. Values
// can be secrets, so the text is never copied anywhere else.
char *trimmed_copy(const char *text)
{
    const trimmed t = trim_view(text);
    return dup_bytes(t.begin, t.len);
}

// Replaces a text field; an empty text leaves NULL.
void set_text(char **field, trimmed value)
{
    // The old text is released before the new one is copied, so value must not point into the
    // field being replaced.
    std::free(*field);
    *field = dup_bytes(value.begin, value.len);
}

// Like set_text, but an empty text keeps what the field held.
void set_text_if(char **field, trimmed value)
{
    if (value.len != 0)
        set_text(field, value);
}

int fail(pskc_reader *reader, const xml_element_def *entry, int code)
{
    reader->error = code;
    xml_reader_set_error(reader->xml, "%s refused with code %d (%s) at line %lu",
                         xml_element_name(entry), code, kc_result_text(code),
                         xml_reader_line(reader->xml));
    return -1;
}

bool is_true(const char **attributes, const char *name)
{
    return is_word(attr_trimmed(attributes, name), KC_TRUE);
}

pskc_reader *state(void *user)
{
    return static_cast<pskc_reader *>(user);
}

int32_t parent_id(const pskc_reader *reader)
{
    return xml_reader_parent_id(reader->xml);
}

// The value of the value element up levels above the element handled.
data_value *enclosing_value(pskc_reader *reader, int up)
{
    // Counting starts at 1 for the parent, so PlainValue asks for 1 and CipherValue for 3. The
    // result is NULL when that ancestor is no value element, when no data item is open or when its
    // slot is empty, and callers have to test for that.
    return data_value_slot(xml_reader_ancestor(reader->xml, up), reader->data);
}

// Records for a new element: the spare a dropped device left, else new.
pskc_device *take_device(pskc_reader *reader)
{
    pskc_device *d = reader->spare_device;
    // Clearing the spare pointer leaves the record with one owner; otherwise a second package
    // could be given the same device, and it would be released twice. The two functions below
    // follow the same pattern.
    reader->spare_device = nullptr;
    return d != nullptr ? d : new_pskc_device();
}

pskc_key *take_key(pskc_reader *reader)
{
    pskc_key *k = reader->spare_key;
    reader->spare_key = nullptr;
    return k != nullptr ? k : new_pskc_key();
}

data_item *take_data_item(pskc_reader *reader)
{
    data_item *item = reader->spare_data;
    reader->spare_data = nullptr;
    return item != nullptr ? item : new_data_item();
}

// Releases a dropped device, keeping it, its first key and that key's first
// data item emptied as spares; a package has one of each.
void recycle_device(pskc_reader *reader, pskc_device *device)
{
    // Works from the data item outwards. A record whose spare place is already taken stays in its
    // parent's list and goes the way of the parent.
    if (reader->spare_key == nullptr && device->keys != nullptr && !device->keys->empty() &&
        device->keys->front() != nullptr) {
        pskc_key *key = device->keys->front();
        // The list entry is emptied before the device is cleared below, so that clearing the
        // device cannot reach the key that is being kept. The data item in the key is detached for
        // the same reason.
        device->keys->front() = nullptr;
        if (reader->spare_data == nullptr && key->data != nullptr && !key->data->empty() &&
            key->data->front() != nullptr) {
            reader->spare_data = key->data->front();
            key->data->front() = nullptr;
            clear_data_item(reader->spare_data);
        }
        clear_pskc_key(key);
        reader->spare_key = key;
    }
    if (reader->spare_device == nullptr) {
        clear_pskc_device(device);
        reader->spare_device = device;
    } else {
        // A spare device is already waiting, so this one is released altogether.
        free_pskc_device(&device);
    }
}

int start_key_container(pskc_reader *reader, const xml_element_def *entry, const char **attributes,
                        dialect d)
{
    // The version is required but its value is not judged here; it is stored as written. The
    // container id is optional and differs between the dialects in its attribute name.
    const char *version = xml_attr_find(attributes, "Version");
    if (version == nullptr)
        return fail(reader, entry, KC_BAD_VERSION);
    set_container_version(reader->kc, version);
    const char *id = xml_attr_find(attributes, d == DRAFT ? "xml:id" : "Id");
    if (id != nullptr)
        set_container_id(reader->kc, id);
    return 0;
}

int start_key_properties(pskc_reader *reader, const xml_element_def *entry, const char **attributes)
{
    // Both the id and a known algorithm are mandatory.
    const trimmed id = attr_trimmed(attributes, "xml:id");
    const trimmed algorithm = attr_trimmed(attributes, "KeyAlgorithm");
    if (id.len == 0 || algorithm.len == 0)
        return fail(reader, entry, KC_BAD_KEY_PROPERTIES);
    std::string spare;
    uint32_t kind = find_algorithm_kind(terminated(algorithm, spare));
    if (kind == ALG_UNKNOWN)
        return fail(reader, entry, KC_BAD_KEY_PROPERTIES);
    // Runs after all checks, so a refused element leaves the earlier record in place. That record
    // is still here only if it was never handed on.
    free_key_properties(&reader->properties);
    key_properties *p = new_key_properties();
    // Stored in the state before it is filled, so the record is released with the reader if the
    // read ends early.
    reader->properties = p;
    p->algorithm_kind = kind;
    set_text_if(&p->cr_suite, attr_trimmed(attributes, "CRSuite"));
    set_text_if(&p->sig_suite, attr_trimmed(attributes, "SigSuite"));
    set_text_if(&p->ha_suite, attr_trimmed(attributes, "HASuite"));
    set_text(&p->id, id);
    return 0;
}

int start_key(pskc_reader *reader, const xml_element_def *entry, const char **attributes, dialect d)
{
    const trimmed id = attr_trimmed(attributes, d == DRAFT ? "KeyId" : "Id");
    if (id.len == 0)
        return fail(reader, entry, KC_BAD_KEY);
    free_pskc_key(&reader->key);
    pskc_key *key = take_key(reader);
    // The key belongs to the reader state from here on, so the refusal of an unknown algorithm
    // below needs no release of its own.
    reader->key = key;
    set_text(&key->id, id);
    const trimmed algorithm = attr_trimmed(attributes, d == DRAFT ? "KeyAlgorithm" : "Algorithm");
    // A key may leave its algorithm out, and the kind then stays as the fresh record has it. One
    // that is named but not known is refused.
    if (algorithm.len != 0) {
        std::string spare;
        key->algorithm_kind = find_algorithm_kind(terminated(algorithm, spare));
        if (key->algorithm_kind == ALG_UNKNOWN)
            return fail(reader, entry, KC_BAD_KEY);
    }
    // In the draft these are attributes of the key itself; for RFC 6030 they are not read.
    if (d == DRAFT) {
        set_text_if(&key->key_properties, attr_trimmed(attributes, "KeyProperties"));
        set_text_if(&key->cr_suite, attr_trimmed(attributes, "CRSuite"));
        set_text_if(&key->sig_suite, attr_trimmed(attributes, "SigSuite"));
        set_text_if(&key->ha_suite, attr_trimmed(attributes, "HASuite"));
    }
    return 0;
}

void start_usage(pskc_reader *reader, const char **attributes)
{
    std::free(reader->usage);
    reader->usage = static_cast<key_usage *>(alloc_zeroed(sizeof(key_usage)));
    for (const kc_word &f : usage_flag_words)
        if (is_true(attributes, f.word))
            reader->usage->flags |= f.value;
}

void start_pin_policy(pskc_reader *reader, const char **attributes)
{
    // The PINKeyId is a separate allocation, so it has to go before the block that holds its
    // pointer.
    if (reader->pin != nullptr)
        std::free(reader->pin->pin_key_id);
    std::free(reader->pin);
    reader->pin = static_cast<pin_policy *>(alloc_zeroed(sizeof(pin_policy)));
    set_text_if(&reader->pin->pin_key_id, attr_trimmed(attributes, "PINKeyId"));
}

// Data items already attached to the Key or KeyProperties being read.
std::size_t held_data_items(const pskc_reader *reader)
{
    const data_list *list = nullptr;
    const int32_t parent = parent_id(reader);
    if (parent == PSKC_KEY && reader->key != nullptr)
        list = reader->key->data;
    else if (parent == PSKC_KEY_PROPERTIES && reader->properties != nullptr)
        list = reader->properties->data;
    return list != nullptr ? list->size() : 0;
}

// The usage block the format elements fill: the draft's Usage block, the
// current key's usage in RFC 6030.
key_usage *format_target(pskc_reader *reader, dialect d)
{
    // NULL when no Usage block is open, and likewise below when no key is; start_element answers
    // that with KC_BAD_KEY instead of writing through it.
    if (d == DRAFT)
        return reader->usage;
    return reader->key != nullptr ? &reader->key->usage : nullptr;
}

int start_element(pskc_reader *reader, const xml_element_def *entry, const char **attributes,
                  dialect d)
{
    const char *encoding_name = d == DRAFT ? "Format" : "Encoding";
    switch (entry->id) {
    case PSKC_KEY_CONTAINER: return start_key_container(reader, entry, attributes, d);
    // The import loads the container key at the first package and keeps it,
    // so the protection is named before any package, as the schemas order it.
    case PSKC_ENCRYPTION_KEY:
        if (reader->packages > 0)
            return fail(reader, entry, KC_ENCRYPTION_KEY_AFTER_PACKAGE);
        return 0;
    case PSKC_MAC_METHOD:
        if (reader->packages > 0)
            return fail(reader, entry, KC_MAC_METHOD_AFTER_PACKAGE);
        if (d == RFC6030) {
            if (!is_word(attr_trimmed(attributes, "Algorithm"), XMLDSIG_HMAC_SHA1))
                return fail(reader, entry, KC_BAD_MAC_ALGORITHM);
            reader->kc->mac_algorithm = MAC_HMAC_SHA1;
        }
        return 0;
    case PSKC_DEVICE:
        free_pskc_device(&reader->device);
        reader->device = take_device(reader);
        return 0;
    case PSKC_KEY_PROPERTIES: return start_key_properties(reader, entry, attributes);
    case PSKC_KEY: return start_key(reader, entry, attributes, d);
    case PSKC_USAGE: start_usage(reader, attributes); return 0;
    case PSKC_DATA:
        // Only the first Data is read: the values of a second would be
        // dropped, or replace an empty first one's by their place.
        if (held_data_items(reader) != 0)
            return fail(reader, entry, KC_REPEATED_VALUE);
        free_data_item(&reader->data);
        reader->data = take_data_item(reader);
        return 0;
    case PSKC_PIN_POLICY: start_pin_policy(reader, attributes); return 0;
    case PSKC_LOCAL:
    case PSKC_PREPEND:
    case PSKC_APPEND:
    case PSKC_ALGORITHMIC:
        for (const kc_element_word &m : pin_usage_modes)
            if (m.element == entry->id && reader->pin != nullptr)
                reader->pin->usage_mode |= m.value;
        return 0;
    case PSKC_CHALLENGE_FORMAT: {
        key_usage *usage = format_target(reader, d);
        if (usage == nullptr || read_challenge_format(usage, encoding_name, attributes) != KC_OK)
            return fail(reader, entry, KC_BAD_FORMAT_VALUE);
        return 0;
    }
    case PSKC_RESPONSE_FORMAT:
    case PSKC_HA_RESP_FORMAT: {
        key_usage *usage = format_target(reader, d);
        int which = entry->id == PSKC_RESPONSE_FORMAT ? RESPONSE_FORMAT : HA_RESPONSE_FORMAT;
        if (usage == nullptr ||
            read_response_format(usage, encoding_name, attributes, which) != KC_OK)
            return fail(reader, entry, KC_BAD_FORMAT_VALUE);
        return 0;
    }
    // One value, one form: with a second one the document would decide by
    // order whether a MAC-checked cipher text or a plain text counts.
    case PSKC_PLAIN_VALUE:
    case PSKC_ENCRYPTED_VALUE:
        if (reader->value_held)
            return fail(reader, entry, KC_REPEATED_VALUE_FORM);
        reader->value_held = true;
        if (entry->id == PSKC_ENCRYPTED_VALUE)
            read_value_id(reader, attributes);
        return 0;
    case PSKC_ENCRYPTION_METHOD: {
        // Packages before the first encrypted value named no cipher.
        const int32_t before = reader->kc->protection.cipher;
        if (read_enc_method(reader->kc, attributes) != KC_OK)
            return fail(reader, entry, KC_BAD_ENC_METHOD);
        if (reader->packages > 0 && before != CIPHER_NONE &&
            reader->kc->protection.cipher != before)
            return fail(reader, entry, KC_ENC_METHOD_CHANGED);
        return 0;
    }
    default: break;
    }
    if (is_pskc_value_element(entry->id)) {
        if (reader->data == nullptr)
            return fail(reader, entry, KC_VALUE_OUTSIDE_DATA);
        data_value **slot = &reader->data->values[data_value_slot_of(entry->id)];
        // A second Secret (or Counter, ...) would replace the first.
        if (*slot != nullptr)
            return fail(reader, entry, KC_REPEATED_VALUE);
        *slot = new_data_value();
        reader->value_held = false;
    }
    return 0;
}

void end_device(pskc_reader *reader, const xml_element_def *entry, int *rc)
{
    pskc_device *device = reader->device;
    reader->device = nullptr;
    reader->packages++;
    if (device == nullptr)
        return;
    int answer = PACKAGE_KEEP;
    if (reader->callback != nullptr)
        answer = reader->callback(reader->callback_user, reader->kc, device);
    if (answer == PACKAGE_DROP) {
        recycle_device(reader, device);
    } else if (reader->kc->devices == nullptr) {
        free_pskc_device(&device);
    } else {
        reader->kc->devices->push_back(device);
    }
    if (answer == PACKAGE_STOP)
        *rc = fail(reader, entry, KC_CALLBACK_STOPPED);
}

void end_key(pskc_reader *reader)
{
    // The key moves to the open device. Without a device or its key list it is released, because
    // nothing else would own it.
    pskc_key *key = reader->key;
    reader->key = nullptr;
    if (reader->device != nullptr && reader->device->keys != nullptr)
        reader->device->keys->push_back(key);
    else
        free_pskc_key(&key);
}

// Date fields of the element that holds StartDate or ExpiryDate.
void end_date(pskc_reader *reader, int32_t id, trimmed t)
{
    // An empty date element leaves an earlier date standing.
    if (t.len == 0)
        return;
    bool start = id == PSKC_START_DATE;
    // The same two elements occur at several levels, so the parent decides which record gets the
    // date. Under Policy the dates belong to the current key; under a parent not listed they are
    // ignored.
    switch (parent_id(reader)) {
    case PSKC_DEVICE_INFO:
        if (reader->device != nullptr)
            set_text(start ? &reader->device->start_date : &reader->device->expiry_date, t);
        break;
    case PSKC_KEY:
    case PSKC_POLICY:
        if (reader->key != nullptr)
            set_text(start ? &reader->key->start_date : &reader->key->expiry_date, t);
        break;
    case PSKC_KEY_PROPERTIES:
        if (reader->properties != nullptr)
            set_text(start ? &reader->properties->start_date : &reader->properties->expiry_date, t);
        break;
    default: break;
    }
}

// A text field of the parent Key or KeyProperties, selected by member.
void set_key_or_properties_text(pskc_reader *reader, char *pskc_key::*key_field,
                                char *key_properties::*properties_field, trimmed t)
{
    // Empty text changes nothing, and neither does a parent other than the two below.
    if (t.len == 0)
        return;
    int32_t parent = parent_id(reader);
    if (parent == PSKC_KEY && reader->key != nullptr)
        set_text(&(reader->key->*key_field), t);
    else if (parent == PSKC_KEY_PROPERTIES && reader->properties != nullptr)
        set_text(&(reader->properties->*properties_field), t);
}

void end_usage(pskc_reader *reader)
{
    if (reader->usage == nullptr)
        return;
    // The whole block is copied, so a second Usage under the same parent replaces the first and
    // does not add to it.
    int32_t parent = parent_id(reader);
    if (parent == PSKC_KEY && reader->key != nullptr)
        reader->key->usage = *reader->usage;
    else if (parent == PSKC_KEY_PROPERTIES && reader->properties != nullptr)
        reader->properties->usage = *reader->usage;
    std::free(reader->usage);
    reader->usage = nullptr;
}

void end_pin_policy(pskc_reader *reader)
{
    pin_policy *block = reader->pin;
    if (block == nullptr)
        return;
    // Detached first; the block is local from here and is released at the end whether or not a
    // target is found.
    reader->pin = nullptr;
    pin_policy *target = nullptr;
    int32_t parent = parent_id(reader);
    if (parent == PSKC_KEY && reader->key != nullptr)
        target = &reader->key->pin;
    else if (parent == PSKC_KEY_PROPERTIES && reader->properties != nullptr)
        target = &reader->properties->pin;
    if (target != nullptr) {
        // The assignment that follows overwrites this pointer, so the old text would be lost if it
        // were not released now.
        std::free(target->pin_key_id);
        *target = *block; // takes over the PINKeyId
    } else {
        std::free(block->pin_key_id);
    }
    // Frees the block alone. Its PINKeyId has either passed to the target or been released in the
    // else branch.
    std::free(block);
}

int end_pin_number(pskc_reader *reader, const xml_element_def *entry, trimmed t)
{
    uint64_t value = 0;
    if (!parse_decimal(t, UINT32_MAX, &value))
        return fail(reader, entry, KC_BAD_FORMAT_VALUE);
    if (reader->pin == nullptr)
        return 0;
    if (entry->id == PSKC_MAX_FAILED_ATTEMPTS)
        reader->pin->max_failed_attempts = static_cast<int32_t>(value);
    else if (entry->id == PSKC_MIN_LENGTH)
        reader->pin->min_length = static_cast<uint32_t>(value);
    else
        reader->pin->max_length = static_cast<uint32_t>(value);
    return 0;
}

void end_cipher_value(pskc_reader *reader, const char *text)
{
    // This copy has one owner on each path: the container for the MAC key, the value record, or
    // nobody, in which case it is released.
    char *value = trimmed_copy(text);
    if (value == nullptr)
        return;
    // CipherValue < CipherData < MACKey, or < EncryptedValue < value element
    if (xml_reader_ancestor_id(reader->xml, 2) == PSKC_MAC_KEY) {
        std::free(reader->kc->mac_key_cipher_text);
        reader->kc->mac_key_cipher_text = value;
        return;
    }
    data_value *v = enclosing_value(reader, 3);
    if (v == nullptr) {
        std::free(value);
        return;
    }
    // The slot may still hold plain text from an earlier PlainValue, so it is wiped and not just
    // freed. The flag has to change along with the text, as it tells whether value is cipher text.
    free_wiped_text(&v->value);
    v->encrypted = 1;
    v->value = value;
}

int end_element(pskc_reader *reader, const xml_element_def *entry, const char *text, dialect d)
{
    int rc = 0;
    key_container *kc = reader->kc;
    kc_protection *protection = &kc->protection;
    pskc_device *device = reader->device;
    switch (entry->id) {
    case PSKC_MAC_METHOD:
        if (d == DRAFT) {
            if (!is_word(trim_view(text), XMLDSIG_HMAC_SHA1))
                return fail(reader, entry, KC_BAD_MAC_ALGORITHM);
            kc->mac_algorithm = MAC_HMAC_SHA1;
        }
        return 0;
    case PSKC_DEVICE: end_device(reader, entry, &rc); return rc;
    case PSKC_KEY_PROPERTIES:
        if (reader->properties != nullptr) {
            if (kc->key_properties != nullptr)
                kc->key_properties->push_back(reader->properties);
            else
                free_key_properties(&reader->properties);
            reader->properties = nullptr;
        }
        return 0;
    case PSKC_KEY_NAME:
    case PSKC_X509_CERTIFICATE:
    case PSKC_SPECIFIED:
    case PSKC_MASTER_KEY_NAME: {
        const trimmed t = trim_view(text);
        if (t.len == 0)
            return fail(reader, entry, KC_EMPTY_KEY_TEXT);
        if (entry->id == PSKC_KEY_NAME) {
            protection->mode = PROTECT_PSK;
            set_text(&protection->key_name, t);
        } else if (entry->id == PSKC_X509_CERTIFICATE) {
            protection->mode = PROTECT_PUBLIC_KEY;
            set_text(&protection->certificate, t);
        } else if (entry->id == PSKC_SPECIFIED) {
            protection->mode = PROTECT_PASSWORD;
            set_text(&protection->salt, t);
        } else {
            set_text(&protection->key_name, t);
        }
        return 0;
    }
    case PSKC_ITERATION_COUNT: {
        uint64_t count = 0;
        // 0, like none, means the default count (at the derivation).
        if (!parse_decimal(trim_view(text), KC_MAX_ITERATIONS, &count))
            return fail(reader, entry, KC_BAD_ITERATION_COUNT);
        protection->iterations = static_cast<uint32_t>(count);
        return 0;
    }
    case PSKC_KEY_LENGTH: {
        const trimmed t = trim_view(text);
        if (t.len == 0)
            return fail(reader, entry, KC_EMPTY_KEY_TEXT);
        std::string spare;
        protection->key_length =
            static_cast<uint32_t>(std::strtoul(terminated(t, spare), nullptr, 10));
        return 0;
    }
    case PSKC_MANUFACTURER:
    case PSKC_SERIAL_NO:
    case PSKC_MODEL:
    case PSKC_ISSUE_NO:
    case PSKC_DEVICE_BINDING: {
        if (device == nullptr)
            return 0;
        char **fields[] = {&device->manufacturer, &device->serial_no, &device->model,
                           &device->issue_no, &device->device_binding};
        set_text(fields[entry->id - PSKC_MANUFACTURER], trim_view(text));
        return 0;
    }
    case PSKC_START_DATE:
    case PSKC_EXPIRY_DATE: end_date(reader, entry->id, trim_view(text)); return 0;
    case PSKC_USER:
        if (device != nullptr)
            set_text_if(&device->user_id, trim_view(text));
        return 0;
    case PSKC_USER_ID:
        if (d == RFC6030) {
            const trimmed t = trim_view(text);
            if (parent_id(reader) == PSKC_KEY && reader->key != nullptr)
                set_text_if(&reader->key->user_id, t);
            else if (parent_id(reader) == PSKC_DEVICE_INFO && device != nullptr)
                set_text_if(&device->user_id, t);
        }
        return 0;
    case PSKC_KEY: end_key(reader); return 0;
    case PSKC_ISSUER:
        set_key_or_properties_text(reader, &pskc_key::issuer, &key_properties::issuer,
                                   trim_view(text));
        return 0;
    case PSKC_USAGE: end_usage(reader); return 0;
    case PSKC_KEY_PROFILE_ID:
        set_key_or_properties_text(reader, &pskc_key::key_profile_id,
                                   &key_properties::key_profile_id, trim_view(text));
        return 0;
    case PSKC_MASTER_KEY_ID:
        set_key_or_properties_text(reader, &pskc_key::master_key_id, &key_properties::master_key_id,
                                   trim_view(text));
        return 0;
    case PSKC_FRIENDLY_NAME:
        if (reader->key != nullptr)
            set_text(&reader->key->friendly_name, trim_view(text));
        return 0;
    case PSKC_DATA: attach_data_item(reader); return 0;
    case PSKC_PIN_POLICY: end_pin_policy(reader); return 0;
    case PSKC_MAX_FAILED_ATTEMPTS:
    case PSKC_MIN_LENGTH:
    case PSKC_MAX_LENGTH: return end_pin_number(reader, entry, trim_view(text));
    case PSKC_FORMAT: {
        std::string spare;
        uint32_t format = parse_encoding(terminated(trim_view(text), spare));
        if (format == ENC_NONE)
            return fail(reader, entry, KC_BAD_FORMAT_VALUE);
        if (reader->pin != nullptr)
            reader->pin->format = format;
        return 0;
    }
    case PSKC_SUITE:
        if (reader->key != nullptr)
            set_text(&reader->key->cr_suite, trim_view(text));
        return 0;
    case PSKC_PLAIN_VALUE: {
        data_value *v = enclosing_value(reader, 1);
        char *value = trimmed_copy(text);
        if (v == nullptr || value == nullptr) {
            free_wiped_text(&value);
            return 0;
        }
        free_wiped_text(&v->value);
        v->encrypted = 0;
        v->value = value;
        return 0;
    }
    case PSKC_VALUE_MAC: {
        data_value *v = enclosing_value(reader, 1);
        if (v != nullptr)
            set_text_if(&v->value_mac, trim_view(text));
        return 0;
    }
    case PSKC_CIPHER_VALUE: end_cipher_value(reader, text); return 0;
    default: return 0;
    }
}

} // namespace

// The four exported handlers differ only in the event and the dialect they pass on. The cast in
// state is unchecked, so user has to be a pskc_reader.
int pskc10_start_element(void *user, const xml_element_def *entry, const char **attributes)
{
    return start_element(state(user), entry, attributes, DRAFT);
}

int pskc6030_start_element(void *user, const xml_element_def *entry, const char **attributes)
{
    return start_element(state(user), entry, attributes, RFC6030);
}

int pskc10_end_element(void *user, const xml_element_def *entry, const char *text)
{
    return end_element(state(user), entry, text, DRAFT);
}

int pskc6030_end_element(void *user, const xml_element_def *entry, const char *text)
{
    return end_element(state(user), entry, text, RFC6030);
}

uint32_t parse_encoding(const char *text)
{
    uint32_t encoding = ENC_NONE;
    if (text == nullptr || !kc_value_of(encoding_words, text, std::strlen(text), &encoding))
        return ENC_NONE;
    return encoding;
}

int read_challenge_format(key_usage *usage, const char *encoding_name, const char **attributes)
{
    std::string spare;
    uint32_t encoding = parse_encoding(terminated(attr_trimmed(attributes, encoding_name), spare));
    uint64_t min = 0, max = 0;
    if (usage == nullptr || encoding == ENC_NONE ||
        !parse_decimal(attr_trimmed(attributes, "Min"), UINT32_MAX, &min) ||
        !parse_decimal(attr_trimmed(attributes, "Max"), UINT32_MAX, &max))
        return KC_BAD_FORMAT_VALUE;
    usage->challenge.encoding = encoding;
    usage->challenge.min = static_cast<uint32_t>(min);
    usage->challenge.max = static_cast<uint32_t>(max);
    usage->challenge.check_digits = is_true(attributes, "CheckDigits") ? 1 : 0;
    return KC_OK;
}

int read_response_format(key_usage *usage, const char *encoding_name, const char **attributes,
                         int which)
{
    std::string spare;
    uint32_t encoding = parse_encoding(terminated(attr_trimmed(attributes, encoding_name), spare));
    uint64_t length = 0;
    if (usage == nullptr || encoding == ENC_NONE ||
        !parse_decimal(attr_trimmed(attributes, "Length"), UINT32_MAX, &length))
        return KC_BAD_FORMAT_VALUE;
    response_format &format = which == HA_RESPONSE_FORMAT ? usage->ha_response : usage->response;
    format.encoding = encoding;
    format.length = static_cast<uint32_t>(length);
    format.check_digits = is_true(attributes, "CheckDigits") ? 1 : 0;
    return KC_OK;
}

int read_enc_method(key_container *kc, const char **attributes)
{
    const trimmed algorithm = attr_trimmed(attributes, "Algorithm");
    std::string spare;
    int cipher = algorithm.len == 0 ? 0 : find_cipher_kind(terminated(algorithm, spare));
    // Tried only after the regular lookup has found nothing, so both spellings of the identifier
    // end up as the same cipher.
    if (cipher == 0 && is_word(algorithm, rsa_1_5_alias))
        cipher = CIPHER_RSA_1_5;
    // The range relies on the accepted ciphers lying between these two constants. An identifier
    // that the lookup knows but that falls outside is refused like an unknown one, and the
    // container keeps its earlier cipher.
    if (kc == nullptr || cipher < CIPHER_TRIPLEDES_CBC || cipher > CIPHER_RSA_1_5)
        return KC_BAD_ENC_METHOD;
    kc->protection.cipher = cipher;
    return KC_OK;
}

void read_value_id(pskc_reader *reader, const char **attributes)
{
    if (reader == nullptr)
        return;
    // Runs at the start of EncryptedValue, whose parent is the value element, hence one level up.
    // Its record exists by then because start_element created it when that element opened.
    data_value *v = enclosing_value(reader, 1);
    if (v != nullptr)
        set_text_if(&v->id, attr_trimmed(attributes, "Id"));
}

void attach_data_item(pskc_reader *reader)
{
    if (reader == nullptr || reader->data == nullptr)
        return;
    data_item *item = reader->data;
    // The item is detached before its parent is known; it then either joins a list or is released
    // below, so the reader state never keeps a finished item.
    reader->data = nullptr;
    data_list *list = nullptr;
    int32_t parent = parent_id(reader);
    if (parent == PSKC_KEY && reader->key != nullptr)
        list = reader->key->data;
    else if (parent == PSKC_KEY_PROPERTIES && reader->properties != nullptr)
        list = reader->properties->data;
    if (list != nullptr)
        list->push_back(item);
    else
        free_data_item(&item);
}

int data_value_slot_of(int32_t element_id)
{
    static_assert(in_element_order(), "one row a value element, in element order");
    if (!is_pskc_value_element(element_id))
        return -1;
    return static_cast<int>(value_elements[element_id - PSKC_SECRET].value);
}

data_value *data_value_slot(const xml_element_def *entry, data_item *item)
{
    if (entry == nullptr)
        return nullptr;
    return data_value_by_index(data_value_slot_of(entry->id), item);
}

data_value *data_value_by_index(int slot, data_item *item)
{
    // Covers the -1 for elements that hold no value as well as a Data that is not open. A valid
    // slot can still be NULL if its element has not occurred, so a NULL result does not tell these
    // cases apart.
    if (item == nullptr || slot < 0 || slot >= DATA_VALUE_COUNT)
        return nullptr;
    return item->values[slot];
}
