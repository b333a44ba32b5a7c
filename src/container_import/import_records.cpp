/*
 * Creates and releases import records and the list that owns them. A record starts zeroed, gains
 * its heap texts elsewhere and passes to the list through push_record; clearing the list frees
 * each record, wiping its secret first.
 */
#include "container_import/import_records.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "algorithms/hex.h"
#include "engine/memory.h"

char *secret_hex_text(const unsigned char *bytes, uint32_t len)
{
    // Widening len before doubling keeps the size from wrapping; three bytes need 7 characters
    // with the NUL.
    auto *text = static_cast<char *>(alloc_zeroed(2 * static_cast<std::size_t>(len) + 1));
    // The codec counts its room in 32 bits, so a longer secret goes in parts.
    constexpr std::size_t part_max = 0x40000000;
    for (std::size_t done = 0; done < len;) {
        const auto part = static_cast<uint32_t>(std::min(len - done, part_max));
        // With part at most 0x40000000, room reaches at most 0x80000001 and fits in 32 bits.
        uint32_t room = 2 * part + 1;
        bin_to_hex_upper(bytes + done, part, text + 2 * done, &room);
        done += part;
    }
    return text;
}

pskc_record *new_pskc_record()
{
    return static_cast<pskc_record *>(alloc_zeroed(sizeof(pskc_record)));
}

void free_pskc_record(pskc_record **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    pskc_record *r = *p;
    std::free(r->serial);
    if (r->secret != nullptr) {
        // The wipe finds its length by strlen, so the secret must still be NUL-terminated text.
        OPENSSL_cleanse(r->secret, std::strlen(r->secret));
        std::free(r->secret);
    }
    std::free(r->cr_suite);
    std::free(r->sig_suite);
    std::free(r->ha_suite);
    OPENSSL_cleanse(r, sizeof *r);
    std::free(r);
    *p = nullptr;
}

void push_record(pskc_record_list *list, pskc_record *record)
{
    if (list == nullptr || record == nullptr)
        return;
    list->push_back(record);
}

pskc_record_list *new_record_list()
{
    return new pskc_record_list();
}

void clear_pskc_record_list(pskc_record_list *list)
{
    if (list == nullptr)
        return;
    for (pskc_record *&r : *list)
        free_pskc_record(&r);
    list->clear();
}

void free_pskc_record_list(pskc_record_list **p)
{
    if (p == nullptr || *p == nullptr)
        return;
    clear_pskc_record_list(*p);
    delete *p;
    *p = nullptr;
}
