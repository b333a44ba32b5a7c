// From an import record to a ready token record.
#ifndef VARNOK_CONTAINER_IMPORT_IMPORT_CONVERSION_H
#define VARNOK_CONTAINER_IMPORT_IMPORT_CONVERSION_H

#include "container_import/import_records.h"
#include "varnok.h"

// Clears all 1704 bytes of rec, fills its fixed part from r by r's
// algorithm kind and writes its text form into rec->text_area under the
// record-cipher key set now. rec->key then holds the secret in plain.
// Answers 0, or VARNOK_E_UNSUPPORTED (rec left all zero) for a kind with no
// token type, a secret longer than the 64 bytes a record holds, a serial
// longer than its 32, a record marked unfit, OTPs that are not decimal or
// whose length the kind's verification refuses (check_password takes 4 to 8
// characters), and, for HOTP and TOTP, a suite that names no hash
// (HMAC-SHA1, -SHA256 or -SHA512 in any letter case set algid; none means
// SHA-1).
int convert_import_record(const pskc_record *r, pdata *rec);

// Whether a record of the algorithm kind takes its hash from its cr_suite
// (HOTP and TOTP), so that a container must carry the suite to keep it.
bool kind_hash_from_suite(uint32_t kind);

#endif
