/*
 * Opens a key container as a list of import records, hands that list out as an opaque handle, and
 * converts single records on request. A handle comes from init_pskc, serves any number of
 * read_pskc_rec calls and ends with uninit_pskc, which releases the records with their secrets.
 */
#include "container_import/import_api.h"

#include "container_import/import_conversion.h"
#include "container_import/pskc_import.h"
#include "container_import/result_codes.h"
#include "container_import/tokenxml_import.h"
#include "varnok.h"

#include <cstdint>

int import_key_file(const char *path, const char *key_path, const char *key_secret,
                    pskc_record_list *list, uint32_t start, uint32_t count)
{
    const int rc = read_pskc_records(path, key_path, key_secret, list, start, count, nullptr,
                                     nullptr, nullptr, nullptr);
    // Only a document of another kind gets the second reading; a PSKC file with a real error keeps
    // its own code.
    if (rc != KC_NOT_OF_KIND)
        return rc;
    clear_pskc_record_list(list);
    return read_tokenxml_records(path, key_path, key_secret, list, start, count);
}

extern "C" {

int init_pskc(const char *container_path, const char *key_path, const char *key_secret,
              void **handle, unsigned *count)
{
    if (container_path == nullptr || handle == nullptr)
        return VARNOK_E_IMPORT_ARGUMENT;
    *handle = nullptr;
    pskc_record_list *list = new_record_list();
    const int rc = import_key_file(container_path, key_path, key_secret, list, 0, 0xFFFFFFFF);
    // A container without records counts as a failure too; *handle then stays NULL and *count is
    // not written.
    if (rc != KC_OK || list->empty() || list->size() > 0xFFFFFFFFu) {
        free_pskc_record_list(&list);
        return VARNOK_E_IMPORT;
    }
    if (count != nullptr)
        *count = static_cast<unsigned>(list->size());
    *handle = list;
    return VARNOK_OK;
}

int read_pskc_rec(void *handle, pdata *rec, unsigned index)
{
    if (handle == nullptr || rec == nullptr)
        return VARNOK_E_IMPORT_ARGUMENT;
    const auto *list = static_cast<const pskc_record_list *>(handle);
    if (index >= list->size())
        return VARNOK_E_IMPORT_INDEX;
    // Conversion happens at each call, so one unsupported record fails by itself and the other
    // indexes stay readable.
    return convert_import_record((*list)[index], rec);
}

int uninit_pskc(void *handle)
{
    if (handle == nullptr)
        return VARNOK_E_IMPORT_ARGUMENT;
    auto *list = static_cast<pskc_record_list *>(handle);
    // This clears only the local pointer; the caller's handle keeps its old value and must not be
    // used again.
    free_pskc_record_list(&list);
    return VARNOK_OK;
}

} // extern "C"
