// The import record, one imported token, and the list of them that is the
// handle of the import functions. Records own their texts (heap strings,
// released with free); the list owns its records.
#ifndef VARNOK_CONTAINER_IMPORT_IMPORT_RECORDS_H
#define VARNOK_CONTAINER_IMPORT_IMPORT_RECORDS_H

#include <cstdint>
#include <vector>

struct pskc_record {
    uint32_t algorithm_kind; // algorithm_kind; 0 when none was given
    char *serial;            // Id of the PSKC Key, sn of a tokenxml token
    char *secret;            // uppercase hex, two digits a byte; NULL if none
    uint32_t birth;          // start of validity, Unix seconds; 0 = not set
    uint32_t death;          // end of validity, Unix seconds; 0 = not set
    int32_t otp_len;
    uint64_t counter;
    uint64_t max_counter;  // counter window of challenge-response tokens
    int32_t time;          // time origin
    int32_t time_interval; // time step in seconds
    int32_t time_drift;    // drift in steps
    int32_t update_mode;   // 1 mutual-1, 2 token-1, 3 server-1, 4 server-2, 5 token-2, 0 none
    int32_t upresp_len;
    int32_t update_limit; // 1 marks the limited update
    int32_t puk_mode;     // 1 time, 2 cr, 0 none
    int32_t puk_len;
    int32_t puk_interval; // seconds
    int32_t puk2_mode;
    int32_t puk2_len;
    int32_t puk2_interval;
    int32_t number;          // codes on a code card
    int32_t rcounter;        // rows of a matrix card
    int32_t ccounter;        // columns of a matrix card
    unsigned char row_start; // label of the first row
    unsigned char col_start; // label of the first column
    int32_t ha_len;
    uint32_t mobile; // 1 for a mobile-phone token
    char *cr_suite;
    char *sig_suite;
    char *ha_suite;
    uint32_t response_encoding; // value_encoding of the OTPs; 0 (DECIMAL) when none given
    // 1 when the container gave a field that the record could not keep as
    // given (a validity date, a tokenxml serial of more than 32 bytes, a
    // check digit on the responses): such a record converts to no token
    // record.
    uint32_t unfit;
};

// Whether the index-th package or token of a document lies in the window
// start .. start + count - 1 that an import takes (unsigned, the sum wraps).
inline bool in_import_window(uint32_t index, uint32_t start, uint32_t count)
{
    return index >= start && index + 1 <= start + count;
}

// The uppercase hexadecimal text, two digits a byte, in which a secret
// reaches its record or token: a new heap text ("" for len 0); the caller
// wipes it before releasing it.
char *secret_hex_text(const unsigned char *bytes, uint32_t len);

// Records in document order.
using pskc_record_list = std::vector<pskc_record *>;

// Zero-filled record; aborts when memory runs out.
pskc_record *new_pskc_record();

// Releases the record and its texts (the secret wiped first) and sets *p to
// NULL; accepts NULL and *p NULL.
void free_pskc_record(pskc_record **p);

// Appends record to list, which then owns it; nothing when either is NULL.
void push_record(pskc_record_list *list, pskc_record *record);

// An empty list; release with free_pskc_record_list.
pskc_record_list *new_record_list();

// Releases every record and leaves the list empty; accepts NULL.
void clear_pskc_record_list(pskc_record_list *list);

// Clears and releases the list and sets *p to NULL; accepts NULL.
void free_pskc_record_list(pskc_record_list **p);

#endif
