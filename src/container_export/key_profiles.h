// Key profiles of the PSKC generator: one key_properties entry per token
// kind, named by a fixed id ("HOTP_KPID", ...), to which every key whose
// parameters equal its content refers instead of carrying them itself; and
// the Data values a key carries when it has no profile.
#ifndef VARNOK_CONTAINER_EXPORT_KEY_PROFILES_H
#define VARNOK_CONTAINER_EXPORT_KEY_PROFILES_H

#include "container_import/import_records.h"
#include "container_import/kc_model.h"

#include <cstdint>

// The profile id of a kind the generator writes (1, 2, 64 to 76), NULL for
// any other.
const char *key_profile_id(uint32_t kind);

// Whether the record has its kind's standard parameters (for HOTP and
// TOTP also: no suite, since the suite names the hash).
bool has_standard_parameters(const pskc_record *r);

// A new profile of id for the record's kind: the kind's fixed content, or
// for the rv5 family the record's own values (record_to_key_properties).
// Call only for a record with standard parameters.
key_properties *make_key_profile(const char *id, const pskc_record *r);

// Whether two profiles hold the same content (kind, usage and formats,
// suites, Data values); ids are not compared.
bool same_profile_content(const key_properties *a, const key_properties *b);

// The rv5 family's content, in a new profile of id or for a key: usage OTP
// (with Unlock, Unlock2 and Update as the PUK and update settings ask),
// response format DECIMAL of otp_len, the kind, the suites; Data Time and
// TimeInterval, the PUK, PUK2 and update values, MaxCounter when non-zero.
key_properties *record_to_key_properties(const char *id, const pskc_record *r);
// Fills the key's usage, response format, kind and suites and answers its
// new data item.
data_item *record_to_key_data(pskc_key *key, const pskc_record *r);

// The key's own Data values for a record without a profile, in a new data
// item; the HA card also gets its HAOTP usage and HA response format, and a
// kind whose hash its suite names (HOTP, TOTP) the record's suite.
data_item *record_to_own_values(pskc_key *key, const pskc_record *r);

#endif
