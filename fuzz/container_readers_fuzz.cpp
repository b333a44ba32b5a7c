// Any bytes read as a key container by the XML reader with the handlers of
// both PSKC dialects and of tokenxml, fed in two chunks split where the
// first byte says; every tokenxml token goes through the per-token import
// and into an import record. Each PSKC key's twenty values are decoded; where
// the document asks for a pre-shared key or a password, a fixed container
// key stands in for the key file, so decryption and value MACs run too.
// Beyond memory safety it checks that a read without failure reports none,
// and that a value that decodes without failure has bytes that fit its slot.
#include "container_import/kc_model.h"
#include "container_import/key_protection.h"
#include "container_import/pskc_documents.h"
#include "container_import/pskc_elements.h"
#include "container_import/pskc_values.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_import.h"
#include "container_import/tokenxml_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The split point and the document: the first byte picks where the
// second chunk starts.
struct input {
    const char *bytes;
    std::size_t len;
    std::size_t split;
};

input split_input(const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return {"", 0, 0};
    input in{reinterpret_cast<const char *>(data + 1), size - 1, 0};
    in.split = in.len == 0 ? 0 : data[0] % (in.len + 1);
    return in;
}

template <typename Reader>
void feed_all(Reader *reader, const input &in)
{
    if (in.split > 0)
        kc_reader_feed(reader, in.bytes, in.split);
    if (in.len > in.split)
        kc_reader_feed(reader, in.bytes + in.split, in.len - in.split);
    kc_reader_feed(reader, in.bytes, 0);
}

void check_value(int slot, const unsigned char *bytes, uint32_t len)
{
    require((bytes == nullptr) == (len == 0));
    if (slot == DV_ROW_START || slot == DV_COL_START)
        require(len <= 1);
}

void decode_values(key_container *kc)
{
    kc_protection &p = kc->protection;
    if (p.mode == PROTECT_PSK || p.mode == PROTECT_PASSWORD) {
        for (std::size_t i = 0; i < sizeof p.key; i++)
            p.key[i] = static_cast<unsigned char>(i * 7 + 1);
        if (load_mac_key(kc) != KC_OK)
            return;
    }
    for (pskc_device *device : *kc->devices)
        for (pskc_key *key : *device->keys) {
            const key_properties *props =
                find_key_properties(kc->key_properties, key->key_properties);
            const data_item *item = key->data->empty() ? nullptr : key->data->front();
            for (int slot = 0; slot < DATA_VALUE_COUNT; slot++) {
                unsigned char *bytes = nullptr;
                uint32_t len = 0;
                if (fetch_data_value(slot, kc, item, props, nullptr, &bytes, &len) == KC_OK)
                    check_value(slot, bytes, len);
                else
                    require(bytes == nullptr && len == 0);
                std::free(bytes);
            }
        }
}

void read_pskc(const input &in, bool draft)
{
    key_container *kc = nullptr;
    require(new_key_container(&kc) == KC_OK);
    pskc_reader *reader = nullptr;
    int rc = draft ? new_kc_reader(&reader, pskc10_check_nesting, pskc10_start_element,
                                   pskc10_end_element, pskc10_elements)
                   : new_kc_reader(&reader, pskc_check_nesting, pskc6030_start_element,
                                   pskc6030_end_element, pskc6030_elements);
    require(rc == KC_OK);
    kc_reader_set_container(reader, kc);
    feed_all(reader, in);
    const bool ok = kc_reader_ok(reader) == 1;
    require(!ok || reader->error == KC_OK);
    require(ok || xml_reader_error_text(reader->xml)[0] != '\0' || reader->error != KC_OK);
    free_pskc_reader(&reader);
    if (ok)
        decode_values(kc);
    free_key_container(&kc);
}

void read_tokenxml(const input &in)
{
    tokenxml_context *context = nullptr;
    require(new_tokenxml_context(&context) == 0);
    tokenxml_reader *reader = nullptr;
    require(new_kc_reader(&reader, tokenxml_validator, tokenxml_start_element, tokenxml_end_element,
                          tokenxml_elements) == KC_OK);
    kc_reader_set_container(reader, context);
    // Every token goes through the import; no key file is beside this
    // path, so protected containers stop at their first token.
    tokenxml_token_list *imported = new_tokenxml_token_list();
    tokenxml_import_context run{};
    run.count = 0xFFFFFFFFu;
    run.source.container_path = "/nonexistent/container.xml";
    run.output_list = imported;
    kc_reader_set_callback(
        reader,
        [](void *user, tokenxml_context *c, tokenxml_token *t) {
            return import_token(static_cast<tokenxml_import_context *>(user), c, t);
        },
        &run);
    feed_all(reader, in);
    require(kc_reader_ok(reader) == 0 || reader->error == KC_OK);
    for (const tokenxml_token *token : *imported)
        require(token->seed == nullptr || std::strlen(token->seed) % 2 == 0);
    pskc_record_list *records = new_record_list();
    require(tokens_to_pskc_records(imported, records) == 0);
    require(records->size() == imported->size());
    free_pskc_record_list(&records);
    free_tokenxml_token_list(&imported);
    for (const tokenxml_token *token : *context->tokens)
        require(token->sn[0] != '\0' && token->sn[sizeof token->sn - 1] == '\0');
    free_tokenxml_reader(&reader);
    free_tokenxml_context(&context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const input in = split_input(data, size);
    read_pskc(in, true);
    read_pskc(in, false);
    read_tokenxml(in);
    return 0;
}
