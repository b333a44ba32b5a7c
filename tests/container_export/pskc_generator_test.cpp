/*
 * Each test here writes tokens into a PSKC container with generate_pskc or build_key_package and
 * judges the result by the import, by stored bytes or by outside tools. Test data starts as Rec
 * values, which to_record turns into heap records for the generator and from_record turns back
 * after the import, so that two texts from describe can be compared. The table combos pairs each
 * protection type with the draft or the RFC 6030 form, and generate prepares the key file that a
 * pair needs. Files go into a fresh ScratchDir, whose listing also shows that a refused call left
 * nothing behind. State shared by the whole process, the random source and the working directory,
 * is put back before results are checked.
 */
#include "container_export/generator_common.h"
#include "container_export/key_profiles.h"
#include "container_export/pskc_generator.h"
#include "container_import/import_api.h"
#include "container_import/import_records.h"
#include "container_import/kc_model.h"
#include "container_import/pskc_documents.h"
#include "container_import/random_source.h"
#include "container_import/result_codes.h"
#include "varnok.h"

#include "pskc_output_checks.h"
#include "scratch_dir.h"
#include "suite_hash_cases.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An import record with owned texts, easy to write down and compare.
struct Rec {
    // Every number defaults to 0 and every text to empty, which stand for "not set", so a test
    // names just the values that matter to it.
    uint32_t kind = 0;
    std::string serial, secret;
    uint32_t birth = 0, death = 0;
    int32_t otp_len = 0;
    uint64_t counter = 0, max_counter = 0;
    int32_t time = 0, time_interval = 0, time_drift = 0;
    int32_t update_mode = 0, upresp_len = 0, update_limit = 0;
    int32_t puk_mode = 0, puk_len = 0, puk_interval = 0;
    int32_t puk2_mode = 0, puk2_len = 0, puk2_interval = 0;
    int32_t number = 0, rcounter = 0, ccounter = 0;
    // Character codes such as 'A' or '0', not indexes: '0' is 48 and so differs from an unset 0.
    unsigned char row_start = 0, col_start = 0;
    int32_t ha_len = 0;
    uint32_t mobile = 0;
    std::string cr_suite, sig_suite, ha_suite;
};

// Puts nearly every value on a line of its own, so a failed EXPECT_EQ on two of these texts points
// at the field that differs. A field missing here would go unchecked in the round trip.
std::string describe(const Rec &r)
{
    std::ostringstream o;
    // The two start characters are printed as numbers because an unsigned char would be streamed
    // as a character, and an unset one would put a NUL byte into the text.
    o << "kind " << r.kind << "\nserial " << r.serial << "\nsecret " << r.secret << "\nbirth "
      << r.birth << "\ndeath " << r.death << "\notp_len " << r.otp_len << "\ncounter " << r.counter
      << "\nmax_counter " << r.max_counter << "\ntime " << r.time << "\ntime_interval "
      << r.time_interval << "\ntime_drift " << r.time_drift << "\nupdate_mode " << r.update_mode
      << "\nupresp_len " << r.upresp_len << "\nupdate_limit " << r.update_limit << "\npuk "
      << r.puk_mode << " " << r.puk_len << " " << r.puk_interval << "\npuk2 " << r.puk2_mode << " "
      << r.puk2_len << " " << r.puk2_interval << "\nnumber " << r.number << "\nrcounter "
      << r.rcounter << "\nccounter " << r.ccounter << "\nrow_start " << int(r.row_start)
      << "\ncol_start " << int(r.col_start) << "\nha_len " << r.ha_len << "\nmobile " << r.mobile
      << "\ncr_suite " << r.cr_suite << "\nsig_suite " << r.sig_suite << "\nha_suite " << r.ha_suite
      << "\n";
    return o.str();
}

// Returns null for an empty text, otherwise a copy from strdup that passes to the record it is
// stored in. A test can therefore not hand the generator a present but empty text through this
// function.
char *owned(const std::string &s)
{
    return s.empty() ? nullptr : strdup(s.c_str());
}

// Reverses owned: null and the empty text both become empty, so a comparison does not tell an
// absent text from an empty one.
std::string text(const char *s)
{
    return s != nullptr ? s : "";
}

// The caller owns the result. Records hands it to its list; tests that call it directly release it
// with free_pskc_record. A field added to Rec has to be copied here and in from_record and printed
// in describe, or the round trip passes without looking at it.
pskc_record *to_record(const Rec &in)
{
    pskc_record *r = new_pskc_record();
    r->algorithm_kind = in.kind;
    r->serial = owned(in.serial);
    r->secret = owned(in.secret);
    r->birth = in.birth;
    r->death = in.death;
    r->otp_len = in.otp_len;
    r->counter = in.counter;
    r->max_counter = in.max_counter;
    r->time = in.time;
    r->time_interval = in.time_interval;
    r->time_drift = in.time_drift;
    r->update_mode = in.update_mode;
    r->upresp_len = in.upresp_len;
    r->update_limit = in.update_limit;
    r->puk_mode = in.puk_mode;
    r->puk_len = in.puk_len;
    r->puk_interval = in.puk_interval;
    r->puk2_mode = in.puk2_mode;
    r->puk2_len = in.puk2_len;
    r->puk2_interval = in.puk2_interval;
    r->number = in.number;
    r->rcounter = in.rcounter;
    r->ccounter = in.ccounter;
    r->row_start = in.row_start;
    r->col_start = in.col_start;
    r->ha_len = in.ha_len;
    r->mobile = in.mobile;
    r->cr_suite = owned(in.cr_suite);
    r->sig_suite = owned(in.sig_suite);
    r->ha_suite = owned(in.ha_suite);
    return r;
}

// Copies the texts, so the Rec stays valid after the list that holds the record is gone. The
// record itself is left unchanged and still belongs to its list.
Rec from_record(const pskc_record *r)
{
    Rec o;
    o.kind = r->algorithm_kind;
    o.serial = text(r->serial);
    o.secret = text(r->secret);
    o.birth = r->birth;
    o.death = r->death;
    o.otp_len = r->otp_len;
    o.counter = r->counter;
    o.max_counter = r->max_counter;
    o.time = r->time;
    o.time_interval = r->time_interval;
    o.time_drift = r->time_drift;
    o.update_mode = r->update_mode;
    o.upresp_len = r->upresp_len;
    o.update_limit = r->update_limit;
    o.puk_mode = r->puk_mode;
    o.puk_len = r->puk_len;
    o.puk_interval = r->puk_interval;
    o.puk2_mode = r->puk2_mode;
    o.puk2_len = r->puk2_len;
    o.puk2_interval = r->puk2_interval;
    o.number = r->number;
    o.rcounter = r->rcounter;
    o.ccounter = r->ccounter;
    o.row_start = r->row_start;
    o.col_start = r->col_start;
    o.ha_len = r->ha_len;
    o.mobile = r->mobile;
    o.cr_suite = text(r->cr_suite);
    o.sig_suite = text(r->sig_suite);
    o.ha_suite = text(r->ha_suite);
    return o;
}

// A record list that releases itself.
struct Records {
    // Made before either constructor body runs, so a default-constructed Records is an empty list
    // ready to be filled by read_pskc_records.
    pskc_record_list *list = new_record_list();
    Records() = default;
    // Records are pushed in the order of the vector, so index i of the list is index i of the
    // vector. The record windows and the checks on order depend on this.
    explicit Records(const std::vector<Rec> &recs)
    {
        for (const Rec &r : recs)
            push_record(list, to_record(r));
    }
    // Also runs when an ASSERT macro leaves the test early, which is why the tests do not free
    // their lists by hand.
    ~Records() { free_pskc_record_list(&list); }
    // A copy would hold the same list pointer, and the two destructors would release it twice.
    Records(const Records &) = delete;
    Records &operator=(const Records &) = delete;
};

// Builds a Rec in one expression for use inside tables. The function set runs last, after the
// three named values, and whatever it leaves alone stays at 0 or empty. It must be callable, so
// entries with nothing to add pass same.
Rec rec(uint32_t kind, const char *serial, const char *secret, std::function<void(Rec &)> set)
{
    Rec r;
    r.kind = kind;
    r.serial = serial;
    r.secret = secret;
    set(r);
    return r;
}

// Sets the three suite texts together. An empty argument ends up as a null pointer in the record,
// because to_record sends it through owned.
void suites(Rec &r, const char *cr, const char *sig, const char *ha)
{
    r.cr_suite = cr;
    r.sig_suite = sig;
    r.ha_suite = ha;
}

// A token as generated, and as the import gives it back: drift is never
// written, an OTP length of 0 comes back as 6, and a standard record takes
// its profile's value where the standard set allows two.
struct Token {
    // What the generator receives. It is also the starting point for the expected value, so
    // normalised has to state just the differences.
    Rec in;
    // Edits a copy of in until it equals what the import returns. It is called without a test for
    // emptiness, so each entry needs one; same means that the record comes back unchanged.
    std::function<void(Rec &)> normalised;
};

// Does nothing. It serves as the setter of rec as well as the normalised member of Token, since
// both take a function on a Rec.
const auto same = [](Rec &) {};

// The order of the entries matters: the round trip matches the nth record read with the nth token
// kept. A 0 that the import fills in shows in the second function: interval 0 becomes 60 for
// ALG_TOTP and 600 for ALG_SMSOTP, and number 0 becomes 1000 for ALG_MATRIXCARD. Entries ending in
// OWN change values that their STD neighbour has.
std::vector<Token> all_kinds()
{
    // The ASCII digits "12345678901234567890" as hexadecimal: 40 characters for 20 bytes, 31 being
    // '1' and 30 being '0'.
    const char *s20 = "3132333435363738393031323334353637383930";
    return {
        {rec(ALG_HOTP, "HOTP-STD", s20, [](Rec &r) { r.otp_len = 6; }), same},
        {rec(ALG_HOTP, "HOTP-OWN", "00FF10EE20DD30CC40BB50AA",
             [](Rec &r) {
                 // This secret begins with the byte 00 and has FF next, so code that treats the
                 // decoded key as a C string would lose all of it.
                 r.counter = 5;
                 r.time_drift = 2;
                 r.birth = 1262304000;
                 r.death = 1893456000;
                 r.mobile = 1;
             }),
         [](Rec &e) {
             // The record leaves otp_len at 0 and sets a drift of 2, so both have to be corrected
             // here: 0 becomes 6 and 2 becomes 0. Counter, birth, death and mobile must survive as
             // given.
             e.otp_len = 6;
             e.time_drift = 0;
         }},
        {rec(ALG_TOTP, "TOTP-STD",
             "3132333435363738393031323334353637383930313233343536373839303132",
             [](Rec &r) { r.otp_len = 6; }),
         [](Rec &e) { e.time_interval = 60; }},
        {rec(ALG_TOTP, "TOTP-OWN", "A1B2C3D4E5F60718293A4B5C6D7E8F90",
             [](Rec &r) {
                 // Start time, interval and length all differ from the defaults, so they must
                 // travel with the token itself. Nothing is filled in on import, hence same.
                 r.time = 1000;
                 r.time_interval = 30;
                 r.otp_len = 8;
                 r.mobile = 1;
                 r.death = 2000000000;
             }),
         same},
        {rec(ALG_TOTP_SM3, "SM3TOTP-STD", s20,
             [](Rec &r) {
                 // The interval is given as 60 outright, so there is no 0 for the import to
                 // replace and the record comes back as it went in.
                 r.otp_len = 6;
                 r.time_interval = 60;
             }),
         same},
        {rec(ALG_SMSOTP, "SMS-STD", s20, [](Rec &r) { r.otp_len = 6; }),
         [](Rec &e) { e.time_interval = 600; }},
        {rec(ALG_SMSOTP, "SMS-OWN", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.counter = 7;
                 // 300 instead of the 600 that an unset interval comes back as, which shows that a
                 // given interval is not overwritten by the standard value.
                 r.time_interval = 300;
             }),
         same},
        {rec(ALG_VXTOTP_SM3, "VXSM3-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time = 1262304000;
                 r.time_interval = 60;
             }),
         same},
        {rec(ALG_VXTOTP_SHA1, "VXSHA1-OWN", s20,
             [](Rec &r) {
                 r.otp_len = 8;
                 r.time_interval = 60;
             }),
         same},
        {rec(ALG_NORMALCARD, "CARD-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.counter = 1;
                 r.number = 30;
             }),
         same},
        {rec(ALG_NORMALCARD, "CARD-OWN", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.counter = 3;
                 r.number = 50;
             }),
         same},
        {rec(ALG_MATRIXCARD, "MATRIX-STD", s20,
             [](Rec &r) {
                 // The field number is left at 0 here and comes back as 1000, the same value that
                 // ProfileContents finds in the profile.
                 r.otp_len = 3;
                 r.rcounter = 8;
                 r.ccounter = 10;
                 r.row_start = 'A';
                 r.col_start = '1';
             }),
         [](Rec &e) { e.number = 1000; }},
        {rec(ALG_MATRIXCARD, "MATRIX-OWN", s20,
             [](Rec &r) {
                 // Every value differs from those of the entry before it, including both start
                 // characters, so a default slipping in for any one of them would show.
                 r.otp_len = 4;
                 r.counter = 2;
                 r.number = 200;
                 r.rcounter = 5;
                 r.ccounter = 6;
                 r.row_start = 'B';
                 r.col_start = '0';
             }),
         same},
        {rec(ALG_HACARD, "HA-STD", s20,
             [](Rec &r) {
                 r.otp_len = 5;
                 r.counter = 1;
                 // The next entry has the same values except for a ha_len of 4. The pair shows
                 // whether that length alone survives, in whichever place the generator writes it.
                 r.ha_len = 3;
                 r.number = 30;
             }),
         same},
        {rec(ALG_HACARD, "HA-OWN", s20,
             [](Rec &r) {
                 r.otp_len = 5;
                 r.counter = 1;
                 r.ha_len = 4;
                 r.number = 30;
             }),
         same},
        {rec(ALG_RV5, "RV5-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 // In an OCRA suite, T1M is a time step of one minute, in agreement with
                 // time_interval 60, and the 6 after SHA1 is the number of digits, in agreement
                 // with otp_len. QN06 and QN64 are numeric challenges of up to 6 and 64 digits.
                 suites(r, "OCRA-1:HOTP-SHA1-6:QN06-T1M", "OCRA-1:HOTP-SHA1-6:QN64-T1M",
                        "OCRA-1:HOTP-SHA1-6:QN06");
             }),
         same},
        {rec(ALG_RV5, "RV5-MAX5", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 // The one value in which this token differs from the entry before it. In the
                 // KeyProfiles test the same change costs a token its profile reference.
                 r.max_counter = 5;
                 suites(r, "OCRA-1:HOTP-SHA1-6:QN06-T1M", "OCRA-1:HOTP-SHA1-6:QN64-T1M",
                        "OCRA-1:HOTP-SHA1-6:QN06");
             }),
         same},
        {rec(ALG_RV5SM3, "RV5SM3-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 suites(r, "OTP-SM3-6:C-QN06-T1M", "OTP-SM3-6:C-QN64-T1M", "OTP-SM3-6:QN06");
                 r.update_mode = 1;
                 r.upresp_len = 8;
                 r.update_limit = 1;
                 r.puk_mode = 1;
                 r.puk_len = 6;
                 // The two intervals, 7200 here and 1800 below, are unequal so that an exchange of
                 // the puk and puk2 values would be noticed; their modes and lengths are equal and
                 // would not reveal it.
                 r.puk_interval = 7200;
                 r.puk2_mode = 1;
                 r.puk2_len = 6;
                 r.puk2_interval = 1800;
             }),
         same},
        {rec(ALG_RV5H, "RV5H-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 suites(r, "OCRA-1:HOTP-SHA1-6:C-QN06", "OCRA-1:HOTP-SHA1-6:C-QN64",
                        "OCRA-1:HOTP-SHA1-6:QN06");
             }),
         same},
        {rec(ALG_RV5H, "RV5H-OWN", s20,
             [](Rec &r) {
                 r.otp_len = 8;
                 r.time = 5;
                 r.time_interval = 30;
                 // The third suite is empty, so the record holds null there and the import must
                 // not invent a text. The 8 in the other two matches otp_len.
                 suites(r, "OCRA-1:HOTP-SHA1-8:C-QN08", "OCRA-1:HOTP-SHA1-8:C-QN64", "");
                 r.puk_mode = 1;
                 r.puk_len = 8;
                 r.puk_interval = 3600;
                 r.puk2_mode = 2;
                 r.puk2_len = 6;
                 // This entry sets update_mode with a limit but no upresp_len, and puk2_mode
                 // without an interval. The import has to give both missing values back as 0.
                 r.update_mode = 2;
                 r.update_limit = 3;
             }),
         same},
        {rec(ALG_RV5HSM3, "RV5HSM3-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 suites(r, "OTP-SM3-6:C-QN06", "OTP-SM3-6:C-QN64", "OTP-SM3-6:QN06");
                 r.update_mode = 3;
                 r.upresp_len = 12;
                 r.update_limit = 1;
                 r.puk_mode = 2;
                 r.puk_len = 6;
             }),
         same},
        {rec(ALG_RV5TH, "RV5TH-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 r.max_counter = 9;
                 suites(r, "OCRA-1:HOTP-SHA1-6:C-QN06-T1M", "OCRA-1:HOTP-SHA1-6:C-QN64-T1M",
                        "OCRA-1:HOTP-SHA1-6:QN06");
             }),
         same},
        {rec(ALG_RV5THSM3, "RV5THSM3-STD", s20,
             [](Rec &r) {
                 r.otp_len = 6;
                 r.time_interval = 60;
                 r.max_counter = 9;
                 suites(r, "OTP-SM3-6:C-QN06-T1M", "OTP-SM3-6:C-QN64-T1M", "OTP-SM3-6:QN06");
                 r.update_mode = 4;
                 r.upresp_len = 12;
                 r.update_limit = 1;
                 r.puk_mode = 2;
                 r.puk_len = 6;
             }),
         same},
    };
}

// VARNOK_TESTDATA_DIR has to be a macro that yields a string, set by the build. The files below it
// are read in place, so they do not appear in a scratch directory's listing.
std::string key_fixture(const char *name)
{
    return std::string(VARNOK_TESTDATA_DIR) + "/keys/" + name;
}

// Says where the key comes from. NO_KEY and AUTO_FILE both pass a null key path to the generator;
// they differ in what expected_names looks for, since with AUTO_FILE the generator makes
// tokens_KEY.bin itself.
enum KeyGiven { NO_KEY, AUTO_FILE, GIVEN_KEY_FILE, GIVEN_PASSWORD_FILE, CERTIFICATE };

// One way to protect a container, used as a row of combos.
struct Combo {
    const char *name;
    // The protection type for generate_pskc: 0 none, 1 3DES, 2 to 4 AES with 128, 192 and 256
    // bits, 5 a certificate, and 6 to 9 the same four ciphers in the same order under a password.
    unsigned type;
    // 0 selects the draft dialect, 1 the RFC 6030 form. It also decides which tokens inputs_for
    // lets through.
    int rfc6030;
    KeyGiven key;
};

// Rows 6 to 9 of the protection types appear for RFC 6030 alone, because the draft dialect answers
// them with KC_MODE_UNSUPPORTED. ExportedImportReadsGeneratedContainers picks rows by index, 1 and
// 12, so a row inserted before them changes what that test covers.
const Combo combos[] = {
    {"draft none", 0, 0, NO_KEY},
    {"draft 3DES key made", 1, 0, AUTO_FILE},
    {"draft AES-128 key given", 2, 0, GIVEN_KEY_FILE},
    {"draft AES-192 key made", 3, 0, AUTO_FILE},
    {"draft AES-256 key made", 4, 0, AUTO_FILE},
    {"draft certificate", 5, 0, CERTIFICATE},
    {"RFC 6030 none", 0, 1, NO_KEY},
    {"RFC 6030 3DES key made", 1, 1, AUTO_FILE},
    {"RFC 6030 AES-128 key given", 2, 1, GIVEN_KEY_FILE},
    {"RFC 6030 AES-192 key made", 3, 1, AUTO_FILE},
    {"RFC 6030 AES-256 key made", 4, 1, AUTO_FILE},
    {"RFC 6030 certificate", 5, 1, CERTIFICATE},
    {"RFC 6030 password 3DES made", 6, 1, AUTO_FILE},
    {"RFC 6030 password AES-128 given", 7, 1, GIVEN_PASSWORD_FILE},
    {"RFC 6030 password AES-192 made", 8, 1, AUTO_FILE},
    {"RFC 6030 password AES-256 made", 9, 1, AUTO_FILE},
};

// Used with AES-128, which needs 16 bytes, and with AES-256, which needs all 32, so one of its
// uses gives the generator a longer file than the cipher requires.
const char GIVEN_KEY[] = "0123456789abcdef0123456789ABCDEF"; // 32 bytes, enough for all
// The newline at the end goes into the file. Generator and import read the same file, so the round
// trip holds as long as both treat that newline alike.
const char GIVEN_PASSWORD[] = "correct horse\n";

// Generates the tokens under the combination into dir; answers the key
// path the import then uses (empty: the file the container names).
int generate(const Combo &c, const ScratchDir &dir, const pskc_record_list *list,
             std::string *import_key)
{
    // Stays empty when there is no file to name; the call below turns that into a null pointer.
    std::string key_path;
    // Cleared first because the caller's string may hold a path already, and an empty result has a
    // meaning of its own.
    import_key->clear();
    switch (c.key) {
    case GIVEN_KEY_FILE:
        key_path = dir.make_file("k1.bin", GIVEN_KEY, 0600);
        *import_key = key_path;
        break;
    case GIVEN_PASSWORD_FILE:
        key_path = dir.make_file("pw.txt", GIVEN_PASSWORD, 0600);
        *import_key = key_path;
        break;
    case CERTIFICATE:
        // The one case in which both sides need different files: the certificate has just the
        // public key, which can encrypt the content key, while the import needs the private key to
        // recover it.
        key_path = key_fixture("rsa-cert.pem");
        *import_key = key_fixture("rsa-key.pem");
        break;
    default: break;
    }
    // expected_names and the tests that read the container rely on this name, and the name of a
    // generated key file follows from it: tokens.xml gives tokens_KEY.bin.
    const std::string path = dir.path("tokens.xml");
    // The window from 0 with the size of the list as its count takes in every record.
    return generate_pskc(path.c_str(), c.type, key_path.empty() ? nullptr : key_path.c_str(), list,
                         c.rfc6030, 0, static_cast<unsigned>(list->size()));
}

// The tokens a combination's form carries: every kind in the draft
// dialect, hotp and totp in the RFC 6030 form, which refuses the others.
std::vector<Rec> inputs_for(const Combo &c, const std::vector<Token> &tokens)
{
    // Keeps the order of tokens. For an RFC 6030 row just the first four entries of all_kinds
    // remain; ALG_TOTP_SM3 is a kind of its own and is dropped with the rest.
    std::vector<Rec> inputs;
    for (const Token &t : tokens)
        if (c.rfc6030 == 0 || t.in.kind == ALG_HOTP || t.in.kind == ALG_TOTP)
            inputs.push_back(t.in);
    return inputs;
}

// Lists are compared element by element, so they have to be in the order in which the directory
// names them. They are in byte order: tokens.xml comes before tokens_KEY.bin because '.' is 0x2E
// and '_' is 0x5F.
std::vector<std::string> expected_names(const Combo &c)
{
    switch (c.key) {
    case AUTO_FILE: return {"tokens.xml", "tokens_KEY.bin"};
    case GIVEN_KEY_FILE: return {"k1.bin", "tokens.xml"};
    case GIVEN_PASSWORD_FILE: return {"pw.txt", "tokens.xml"};
    // Covers certificates as well: the certificate is a fixture outside the scratch directory, so
    // the container stands alone there.
    default: return {"tokens.xml"};
    }
}

} // namespace

// Every kind under every protection type each form allows, generated and
// imported again: the same tokens, field by field, up to what the formats
// normalise. The RFC 6030 form carries HOTP and TOTP only.
TEST(PskcGenerator, RoundTripThroughTheImport)
{
    const std::vector<Token> tokens = all_kinds();
    for (const Combo &c : combos) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, so that a key file made for one row can neither satisfy
        // nor disturb the next.
        ScratchDir dir("pskc_generator");
        Records records(inputs_for(c, tokens));
        std::string import_key;
        ASSERT_EQ(generate(c, dir, records.list, &import_key), KC_OK);
        EXPECT_EQ(dir.names(), expected_names(c));
        // Required for every row, the unprotected ones included, since those hold the secrets in
        // the clear.
        EXPECT_EQ(ScratchDir::mode_of(dir.path("tokens.xml")), 0600u);

        Records back;
        // A null key path makes the import open the key file that the container names. The window
        // 0 and 0xFFFFFFFF asks for everything.
        ASSERT_EQ(read_pskc_records(dir.path("tokens.xml").c_str(),
                                    import_key.empty() ? nullptr : import_key.c_str(), nullptr,
                                    back.list, 0, 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr),
                  KC_OK);
        // Position in the list read back. It advances just for tokens that were written, so the
        // condition in the loop has to stay the same as the one in inputs_for; otherwise each
        // later record would be compared with the wrong token.
        std::size_t n = 0;
        for (const Token &t : tokens) {
            if (c.rfc6030 != 0 && t.in.kind != ALG_HOTP && t.in.kind != ALG_TOTP)
                continue;
            SCOPED_TRACE(t.in.serial);
            // Stops before the index below would run past a list that came back too short.
            ASSERT_LT(n, back.list->size());
            // A copy, because normalised changes its argument and the same tokens serve the next
            // row.
            Rec expected = t.in;
            t.normalised(expected);
            EXPECT_EQ(describe(from_record((*back.list)[n])), describe(expected));
            n++;
        }
        // The loop notices missing records; this also notices surplus ones.
        EXPECT_EQ(back.list->size(), n);
    }
}

// The exported import turns the generated containers into token records.
TEST(PskcGenerator, ExportedImportReadsGeneratedContainers)
{
    const std::vector<Token> tokens = all_kinds();
    // Draft with a 3DES key and RFC 6030 with a 3DES password. In both the generator makes the key
    // file, so init_pskc can be called below without a key path.
    for (const Combo &c : {combos[1], combos[12]}) {
        SCOPED_TRACE(c.name);
        const std::vector<Rec> inputs = inputs_for(c, tokens);
        ScratchDir dir("pskc_generator");
        Records records(inputs);
        std::string import_key;
        ASSERT_EQ(generate(c, dir, records.list, &import_key), KC_OK);
        void *handle = nullptr;
        unsigned count = 0;
        ASSERT_EQ(init_pskc(dir.path("tokens.xml").c_str(), nullptr, nullptr, &handle, &count), 0);
        // Pointers into inputs, which is left unchanged from here on; growing that vector would
        // leave them dangling.
        std::vector<const Rec *> expected;
        for (const Rec &r : inputs)
            if (c.rfc6030 == 0 || r.kind == ALG_HOTP || r.kind == ALG_TOTP)
                expected.push_back(&r);
        // Has to hold before the loop, which indexes expected by count.
        ASSERT_EQ(count, expected.size());
        for (unsigned i = 0; i < count; i++) {
            SCOPED_TRACE(expected[i]->serial);
            // Inside this loop the name hides the helper function rec.
            pdata rec;
            ASSERT_EQ(read_pskc_rec(handle, &rec, i), 0);
            EXPECT_STREQ(rec.sn, expected[i]->serial.c_str());
            const std::string &hex = expected[i]->secret;
            ASSERT_EQ(rec.key_len, hex.size() / 2);
            // Byte b is the two digits starting at 2 * b. For the secret 00FF10EE and so on, b = 1
            // takes "FF" and expects 255. The length was checked first, so substr stays within the
            // text.
            for (std::size_t b = 0; b < rec.key_len; b++)
                EXPECT_EQ(rec.key[b], std::stoul(hex.substr(2 * b, 2), nullptr, 16)) << b;
            EXPECT_NE(rec.text_area[0], '\0');
            std::memset(&rec, 0, sizeof rec);
        }
        EXPECT_EQ(uninit_pskc(handle), 0);
    }
}

// Compares the whole file byte by byte with a stored example, so a change in spacing or in the
// order of elements fails here even if the import would still read it. This works with protection
// type 0 alone, because the others draw random values that differ from run to run.
TEST(PskcGenerator, WritesTheDraftExampleForOneHotpRecord)
{
    ScratchDir dir("pskc_generator");
    Records records({rec(ALG_HOTP, "S1", "3132333435363738393031323334353637383930",
                         [](Rec &r) { r.otp_len = 6; })});
    const std::string path = dir.path("s1.pskcxml");
    ASSERT_EQ(generate_pskc(path.c_str(), 0, nullptr, records.list, 0, 0, 1), KC_OK);
    EXPECT_EQ(
        ScratchDir::content_of(path),
        ScratchDir::content_of(std::string(VARNOK_TESTDATA_DIR) + "/export/draft_hotp_s1.pskcxml"));
}

// Profiles are shared only by tokens whose values they hold.
TEST(PskcGenerator, KeyProfiles)
{
    const char *s = "3132333435363738393031323334353637383930";
    struct Case {
        const char *name;
        std::vector<Rec> records;
        // Profiles the container must hold afterwards, each once, in the order in which the
        // records first called for them.
        std::vector<std::string> profiles;   // ids, in order
        std::vector<std::string> references; // each key's reference ("" for none)
    };
    // The values that match RV5_KPID, kept in one place so that R1, R2 and R3 cannot drift apart.
    auto rv5 = [](Rec &r) {
        r.otp_len = 6;
        r.time_interval = 60;
        suites(r, "OCRA-1:HOTP-SHA1-6:QN06-T1M", "OCRA-1:HOTP-SHA1-6:QN64-T1M",
               "OCRA-1:HOTP-SHA1-6:QN06");
    };
    // Each row mixes tokens that fit a profile with ones that do not, or interleaves two kinds. In
    // the last row T1 and T2 both refer to TOTP_KPID although H1 comes between them: the second
    // one finds the existing profile instead of adding another.
    const Case cases[] = {
        {"two standard HOTP share, another counter carries its own",
         {rec(ALG_HOTP, "H1", s, [](Rec &r) { r.otp_len = 6; }),
          rec(ALG_HOTP, "H2", s, [](Rec &r) { r.otp_len = 6; }),
          rec(ALG_HOTP, "H3", s,
              [](Rec &r) {
                  // The length still fits the profile; the counter of 5 alone is enough to deny H3
                  // a reference.
                  r.otp_len = 6;
                  r.counter = 5;
              })},
         {"HOTP_KPID"},
         {"HOTP_KPID", "HOTP_KPID", ""}},
        {"rv5 with another max_counter carries its own",
         {rec(ALG_RV5, "R1", s, rv5),
          rec(ALG_RV5, "R2", s,
              [&](Rec &r) {
                  rv5(r);
                  // One value away from the shared settings, and R3 after it refers to the profile
                  // again, so a token without a reference does not spoil the profile for later
                  // ones.
                  r.max_counter = 5;
              }),
          rec(ALG_RV5, "R3", s, rv5)},
         {"RV5_KPID"},
         {"RV5_KPID", "", "RV5_KPID"}},
        {"rv5h with other times carries its own",
         {rec(ALG_RV5H, "R1", s,
              [](Rec &r) {
                  // The interval is left at 0 and the token still gets the reference, whereas the
                  // 30 of R2 does not. An unset interval counts as the standard one.
                  r.otp_len = 6;
                  suites(r, "OCRA-1:HOTP-SHA1-6:C-QN06", "OCRA-1:HOTP-SHA1-6:C-QN64",
                         "OCRA-1:HOTP-SHA1-6:QN06");
              }),
          rec(ALG_RV5H, "R2", s,
              [](Rec &r) {
                  r.otp_len = 6;
                  r.time_interval = 30;
                  suites(r, "OCRA-1:HOTP-SHA1-6:C-QN06", "OCRA-1:HOTP-SHA1-6:C-QN64",
                         "OCRA-1:HOTP-SHA1-6:QN06");
              })},
         {"RV5H_KPID"},
         {"RV5H_KPID", ""}},
        {"TOTP interval 0 is standard, 30 is not",
         {rec(ALG_TOTP, "T1", s, [](Rec &r) { r.otp_len = 6; }), rec(ALG_TOTP, "T2", s,
                                                                     [](Rec &r) {
                                                                         r.otp_len = 6;
                                                                         r.time_interval = 30;
                                                                     })},
         {"TOTP_KPID"},
         {"TOTP_KPID", ""}},
        {"matrix card with number 0 and an HA card with its own HA length",
         {rec(ALG_MATRIXCARD, "M1", s,
              [](Rec &r) {
                  r.otp_len = 3;
                  r.rcounter = 8;
                  r.ccounter = 10;
                  r.row_start = 'A';
                  r.col_start = '1';
              }),
          rec(ALG_HACARD, "A1", s,
              [](Rec &r) {
                  r.otp_len = 5;
                  r.counter = 1;
                  // With this length the card does not fit its standard profile. No profile for it
                  // may appear at all, which is why the expected list holds the matrix card's
                  // alone.
                  r.ha_len = 4;
                  r.number = 30;
              })},
         {"MATRIXCARD_KPID"},
         {"MATRIXCARD_KPID", ""}},
        {"profiles in the order first needed",
         {rec(ALG_TOTP, "T1", s, [](Rec &r) { r.otp_len = 6; }),
          rec(ALG_HOTP, "H1", s, [](Rec &r) { r.otp_len = 6; }),
          rec(ALG_TOTP, "T2", s, [](Rec &r) { r.otp_len = 6; })},
         {"TOTP_KPID", "HOTP_KPID"},
         {"TOTP_KPID", "HOTP_KPID", "TOTP_KPID"}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // A fresh container for each row, since build_key_package looks up and adds profiles in
        // it.
        Container c;
        std::vector<std::string> references;
        for (const Rec &r : t.records) {
            pskc_record *pr = to_record(r);
            // Returns the device and, as a side effect, may add a profile to the container. The
            // device is not in the container yet; that happens at the end of the loop.
            pskc_device *d = build_key_package(c.get(), pr);
            // Released before the device is looked at, so the device must hold its own copies of
            // every text it took from the record.
            free_pskc_record(&pr);
            ASSERT_NE(d, nullptr);
            const pskc_key *k = d->keys->front();
            references.push_back(text(k->key_properties));
            // A key of a profile carries no usage and no values of its own.
            if (k->key_properties != nullptr) {
                EXPECT_EQ(k->usage.flags, 0u);
                // Begins at 1, so a value in slot 0 is allowed; any other slot filled here would
                // repeat or contradict the profile.
                for (int slot = 1; slot < DATA_VALUE_COUNT; slot++)
                    EXPECT_EQ(k->data->front()->values[slot], nullptr) << slot;
            }
            // From here on the container holds the device, so the test does not free it.
            // ProfileContents skips this step and has to free its devices itself.
            c->devices->push_back(d);
        }
        std::vector<std::string> profiles;
        for (const key_properties *kp : *c->key_properties)
            profiles.push_back(kp->id);
        EXPECT_EQ(profiles, t.profiles);
        EXPECT_EQ(references, t.references);
    }
}

// Looks at both places where values can go: the matrix card fits its profile, so its values are
// read from the container, while the HA card has a ha_len of its own and carries them in its key.
TEST(PskcGenerator, ProfileContents)
{
    const char *s = "3132333435363738393031323334353637383930";
    Container c;
    pskc_record *matrix = to_record(rec(ALG_MATRIXCARD, "M", s, [](Rec &r) {
        r.otp_len = 3;
        r.rcounter = 8;
        r.ccounter = 10;
        r.row_start = 'A';
        r.col_start = '1';
    }));
    pskc_record *ha = to_record(rec(ALG_HACARD, "A", s, [](Rec &r) {
        r.otp_len = 5;
        r.counter = 1;
        r.ha_len = 4;
        r.number = 30;
    }));
    pskc_device *dm = build_key_package(c.get(), matrix);
    pskc_device *da = build_key_package(c.get(), ha);
    ASSERT_NE(dm, nullptr);
    ASSERT_NE(da, nullptr);
    // Index 0 is the matrix card's profile because that card was built first.
    const key_properties *kp = (*c->key_properties)[0];
    EXPECT_EQ(kp->usage.response.length, 3u);
    const data_item *pd = kp->data->front();
    // The record left number at 0, so this 1000 comes from the standard set and not from the
    // input. Values are held as text, hence the string comparison.
    EXPECT_STREQ(pd->values[DV_NUMBER]->value, "1000");
    EXPECT_STREQ(pd->values[DV_RCOUNTER]->value, "8");
    EXPECT_STREQ(pd->values[DV_ROW_START]->value, "A");
    EXPECT_STREQ(pd->values[DV_COL_START]->value, "1");

    const pskc_key *k = da->keys->front();
    // An HA card has two usages at once, each with its own length: 4 for the HA response and 5 for
    // the OTP, checked below.
    EXPECT_EQ(k->usage.flags, USAGE_OTP | USAGE_HAOTP);
    EXPECT_EQ(k->usage.ha_response.encoding, ENC_ALPHA);
    EXPECT_EQ(k->usage.ha_response.length, 4u);
    EXPECT_EQ(k->usage.response.length, 5u);
    // These devices were not pushed into the container, so its destructor will not release them.
    free_pskc_device(&dm);
    free_pskc_device(&da);
    free_pskc_record(&matrix);
    free_pskc_record(&ha);
}

TEST(PskcGenerator, RecordsThatCannotBeTokensAreLeftOut)
{
    const char *s = "3132333435363738393031323334353637383930";
    // Covers kinds that have no key form, an empty serial, an empty secret and secrets that are
    // not hexadecimal. "31G2" starts with a valid byte, so stopping at the first bad digit and
    // keeping the rest would be wrong; a space between bytes is refused too.
    const Rec rejected[] = {
        rec(ALG_PIN, "PIN", s, same),
        rec(ALG_RV5TH_SM3_KDZ, "KDZ", s, same),
        rec(ALG_UNKNOWN, "X", s, same),
        rec(ALG_NONE, "N", s, same),
        rec(ALG_HOTP, "", s, same),
        rec(ALG_HOTP, "NOSECRET", "", same),
        rec(ALG_HOTP, "ZZ", "zz", same),
        rec(ALG_HOTP, "HALFHEX", "31G2", same),
        rec(ALG_HOTP, "SPACE", "31 32", same),
    };
    Container c;
    for (const Rec &r : rejected) {
        SCOPED_TRACE(r.serial);
        pskc_record *pr = to_record(r);
        // Starts at a value other than KC_OK, so the check below proves that the function set it.
        int failure = -1;
        EXPECT_EQ(build_key_package(c.get(), pr, &failure), nullptr);
        // A null device together with KC_OK means "leave this record out". A caller has to look at
        // both, because a null device alone does not tell this from a real failure.
        EXPECT_EQ(failure, KC_OK);
        free_pskc_record(&pr);
    }
    EXPECT_EQ(build_key_package(c.get(), nullptr), nullptr);

    // An odd last digit is a byte of its own; lower case is hexadecimal too.
    pskc_record *odd = to_record(rec(ALG_HOTP, "ODD", "abc", same));
    pskc_device *d = build_key_package(c.get(), odd);
    ASSERT_NE(d, nullptr);
    // "abc" is read as the bytes AB 0C, which Base64 writes as "qww=". Padding the last digit on
    // the other side would give AB C0 and "q8A=".
    EXPECT_STREQ(d->keys->front()->data->front()->values[DV_SECRET]->value, "qww=");
    free_pskc_device(&d);
    free_pskc_record(&odd);

    // A container whose records are all left out is written without devices.
    ScratchDir dir("pskc_generator");
    // Entries 0 and 6 of the table above: one refused for its kind, one for its secret.
    Records records({rejected[0], rejected[6]});
    const std::string path = dir.path("none.xml");
    // The draft dialect accepts this as a success; the RFC 6030 form answers KC_NO_DEVICE in the
    // same situation, as the next test shows.
    ASSERT_EQ(generate_pskc(path.c_str(), 0, nullptr, records.list, 0, 0, 2), KC_OK);
    EXPECT_EQ(ScratchDir::content_of(path).find("<Device>"), std::string::npos);
}

// The RFC 6030 form has a Key for hotp and totp only. A token of any other
// kind makes the generation fail before any file is made, rather than leave
// it out; records that cannot be tokens at all are still left out. That
// form needs one KeyPackage at least, so a window without a token is
// refused too.
TEST(PskcGenerator, Rfc6030RefusesKindsItCannotCarry)
{
    const char *s = "3132333435363738393031323334353637383930";
    const Rec hotp = rec(ALG_HOTP, "H", s, [](Rec &r) { r.otp_len = 6; });
    const Rec totp = rec(ALG_TOTP, "T", s, [](Rec &r) { r.otp_len = 6; });
    const Rec rv5 = rec(ALG_RV5, "R", s, same);
    const Rec sms = rec(ALG_SMSOTP, "S", s, same);
    const Rec not_a_token = rec(ALG_PIN, "P", s, same);

    // Every other kind on its own, under no key and under a key file the
    // call would make.
    for (const Token &t : all_kinds()) {
        if (t.in.kind == ALG_HOTP || t.in.kind == ALG_TOTP)
            continue;
        // Type 0 makes no key file, type 1 would make one, so both paths to a leftover file are
        // covered.
        for (unsigned type : {0u, 1u}) {
            SCOPED_TRACE(t.in.serial + ", type " + std::to_string(type));
            ScratchDir dir("pskc_generator");
            Records records({t.in});
            EXPECT_EQ(
                generate_pskc(dir.path("tokens.xml").c_str(), type, nullptr, records.list, 1, 0, 1),
                KC_NO_ALGORITHM_ID);
            // For type 1 this shows that the kind is checked before a key file is made, or at
            // least that none remains.
            EXPECT_TRUE(dir.names().empty());
        }
    }

    struct Case {
        const char *name;
        std::vector<Rec> records;
        // The window of records to write: index of the first and how many from there.
        unsigned start, count;
        int rfc6030;
        int rc;
        std::vector<std::string> serials; // read back
    };
    // Records outside the window do not count: with start 1 and count 2, the rv5 at index 0 and
    // the sms at index 3 are not looked at, and H and T are written. Likewise, start 1 and count 1
    // on the sixth row below "hotp, rv5 and sms" picks the PIN record alone, so the tokens around
    // it do not prevent KC_NO_DEVICE.
    const Case cases[] = {
        {"hotp, rv5 and sms", {hotp, rv5, sms}, 0, 3, 1, KC_NO_ALGORITHM_ID, {}},
        {"an rv5 after hotp and totp", {hotp, totp, rv5}, 0, 3, 1, KC_NO_ALGORITHM_ID, {}},
        {"the draft dialect carries them", {hotp, rv5, sms}, 0, 3, 0, KC_OK, {"H", "R", "S"}},
        {"the rv5 outside the window", {rv5, hotp, totp, sms}, 1, 2, 1, KC_OK, {"H", "T"}},
        {"a record that is no token", {hotp, not_a_token, totp}, 0, 3, 1, KC_OK, {"H", "T"}},
        {"no token at all", {not_a_token}, 0, 1, 1, KC_NO_DEVICE, {}},
        {"no token in the window", {hotp, not_a_token, totp}, 1, 1, 1, KC_NO_DEVICE, {}},
        {"the draft dialect without devices", {not_a_token}, 0, 1, 0, KC_OK, {}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        ScratchDir dir("pskc_generator");
        Records records(t.records);
        const std::string path = dir.path("tokens.xml");
        EXPECT_EQ(
            generate_pskc(path.c_str(), 2, nullptr, records.list, t.rfc6030, t.start, t.count),
            t.rc);
        // Rows that fail have nothing to read back; an empty directory is all that is left to
        // check.
        if (t.rc != KC_OK) {
            EXPECT_TRUE(dir.names().empty());
            continue;
        }
        Records back;
        ASSERT_EQ(read_pskc_records(path.c_str(), nullptr, nullptr, back.list, 0, 0xFFFFFFFFu,
                                    nullptr, nullptr, nullptr, nullptr),
                  KC_OK);
        // Comparing serials in order shows both which records were written and that leaving one
        // out does not disturb the order of the others.
        std::vector<std::string> serials;
        for (const pskc_record *r : *back.list)
            serials.push_back(text(r->serial));
        EXPECT_EQ(serials, t.serials);
    }
}

TEST(PskcGenerator, CallsThatWriteNothing)
{
    const char *s = "3132333435363738393031323334353637383930";
    std::vector<Rec> five;
    // Serials H0 to H4. The temporary string lives until the end of the whole call, and rec copies
    // it into the record before then.
    for (int i = 0; i < 5; i++)
        five.push_back(rec(ALG_HOTP, ("H" + std::to_string(i)).c_str(), s, same));
    const std::string cert = key_fixture("rsa-cert.pem");
    struct Case {
        const char *name;
        unsigned type;
        const char *key;
        int rfc6030;
        unsigned start, count;
        int rc;
    };
    // The first two rows succeed without writing: a window that holds no record is not an error,
    // and with type 1 not even a key file appears. Start 5 is the first index past the five
    // records, and 10 is the first type past the known range of 0 to 9. The password types are
    // valid numbers, so the draft dialect refuses them with a code of its own.
    const Case cases[] = {
        {"start beyond the last record", 0, nullptr, 0, 5, 1, KC_OK},
        {"count 0", 1, nullptr, 0, 0, 0, KC_OK},
        {"protection type 10", 10, nullptr, 1, 0, 5, KC_CIPHER_UNSUITED},
        {"protection type 1000", 1000, nullptr, 0, 0, 5, KC_CIPHER_UNSUITED},
        {"certificate without path", 5, nullptr, 0, 0, 5, KC_KEY_FILE_UNNAMED},
        {"draft with password 3DES", 6, nullptr, 0, 0, 5, KC_MODE_UNSUPPORTED},
        {"draft with password AES-256", 9, nullptr, 0, 0, 5, KC_MODE_UNSUPPORTED},
        {"missing key file", 2, "/nonexistent/k.bin", 0, 0, 5, KC_KEY_FILE_OPEN},
        {"not a certificate", 5, "/dev/null", 1, 0, 5, KC_KEY_FILE_UNNAMED},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        ScratchDir dir("pskc_generator");
        Records records(five);
        const std::string path = dir.path("tokens.xml");
        EXPECT_EQ(
            generate_pskc(path.c_str(), t.type, t.key, records.list, t.rfc6030, t.start, t.count),
            t.rc);
        // Applies to the KC_OK rows too, so a returned KC_OK does not by itself mean that a
        // container exists.
        EXPECT_TRUE(dir.names().empty());
    }
    Records empty;
    // An empty list and a null list give the same code, unlike an empty window on a filled list,
    // which gives KC_OK.
    EXPECT_EQ(generate_pskc("/tmp/x.xml", 0, nullptr, empty.list, 0, 0, 1), KC_NO_RECORDS);
    EXPECT_EQ(generate_pskc("/tmp/x.xml", 0, nullptr, nullptr, 0, 0, 1), KC_NO_RECORDS);
    Records records(five);
    // Type 1 would have to form the key file's name from the container path, which is impossible
    // here; empty and null are treated alike.
    EXPECT_EQ(generate_pskc("", 1, nullptr, records.list, 0, 0, 1), KC_NO_PATH);
    EXPECT_EQ(generate_pskc(nullptr, 1, nullptr, records.list, 0, 0, 1), KC_NO_PATH);
}

TEST(PskcGenerator, RecordWindow)
{
    const char *s = "3132333435363738393031323334353637383930";
    std::vector<Rec> five;
    for (int i = 0; i < 5; i++)
        five.push_back(rec(ALG_HOTP, ("H" + std::to_string(i)).c_str(), s, same));
    ScratchDir dir("pskc_generator");
    Records records(five);
    const std::string path = dir.path("tokens.xml");
    // Start 3 and count 10 reach past the end of five records. The window is cut to indexes 3 and
    // 4, which leaves H3 and H4.
    ASSERT_EQ(generate_pskc(path.c_str(), 0, nullptr, records.list, 0, 3, 10), KC_OK);
    Records back;
    ASSERT_EQ(read_pskc_records(path.c_str(), nullptr, nullptr, back.list, 0, 0xFFFFFFFFu, nullptr,
                                nullptr, nullptr, nullptr),
              KC_OK);
    ASSERT_EQ(back.list->size(), 2u);
    EXPECT_STREQ((*back.list)[0]->serial, "H3");
    EXPECT_STREQ((*back.list)[1]->serial, "H4");
}

// A failure after the key file was made leaves neither container nor key.
TEST(PskcGenerator, FailuresRemoveTheGeneratedKeyFile)
{
    const char *s = "3132333435363738393031323334353637383930";
    // The container cannot replace the directory at its path.
    for (int rfc6030 : {0, 1}) {
        SCOPED_TRACE(rfc6030);
        ScratchDir dir("pskc_generator");
        // The directory bears the container's own name, so the failure comes when the container is
        // put in place, and type 1 asks for a key file as well.
        ASSERT_EQ(mkdir(dir.path("tokens").c_str(), 0700), 0);
        Records records({rec(ALG_HOTP, "H", s, same)});
        // Any failure will do here; what matters is the listing that follows.
        EXPECT_NE(
            generate_pskc(dir.path("tokens").c_str(), 1, nullptr, records.list, rfc6030, 0, 1),
            KC_OK);
        // The directory that was there before must survive, and no key file may stand next to it.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"tokens"});
    }

    // Texts XML cannot carry are refused before any file is made.
    const struct {
        // The container's name matters because a generated key file is named after it, and that
        // name is written into the XML. XML 1.0 has no way to express control characters such as
        // 0x01 or 0x1B, not even as a character reference.
        const char *container;
        Rec record;
    } unwritable[] = {
        {"tok\x01.xml", rec(ALG_HOTP, "H", s, same)},
        {"tokens.xml", rec(ALG_RV5, "R", s, [](Rec &r) { r.cr_suite = "OCRA-1\x1b"; })},
    };
    for (const auto &u : unwritable) {
        ScratchDir dir("pskc_generator");
        Records records({u.record});
        // The second record is an rv5, a kind the RFC 6030 form refuses with KC_NO_ALGORITHM_ID.
        // The code expected here shows that the texts are checked before the kinds.
        EXPECT_EQ(generate_pskc(dir.path(u.container).c_str(), 6, nullptr, records.list, 1, 0, 1),
                  KC_TEXT_UNWRITABLE);
        EXPECT_TRUE(dir.names().empty());
    }

    // The random source fails at the first initialisation vector, after the
    // key was drawn and written.
    static int draws;
    // The counter is static because a lambda that converts to a plain function pointer cannot
    // capture. It keeps its value between runs in one process, hence the reset.
    draws = 0;
    const kc_random_fn old = kc_set_random_source([](unsigned char *out, int len) {
        // The first draw succeeds and supplies the key; from the second on, 0 reports failure.
        if (++draws > 1)
            return 0;
        std::memset(out, 0x5A, static_cast<std::size_t>(len));
        return 1;
    });
    ScratchDir dir("pskc_generator");
    Records records({rec(ALG_HOTP, "H", s, same)});
    const std::string path = dir.path("tokens.xml");
    EXPECT_EQ(generate_pskc(path.c_str(), 2, nullptr, records.list, 0, 0, 1), KC_RANDOM_FAILED);
    // The source belongs to the whole process, so it is put back before the checks. The EXPECT
    // above does not leave the function, so this line is reached even when that check fails.
    kc_set_random_source(old);
    // Shows that the failing draw was really reached, and thus that the first one had succeeded.
    EXPECT_GE(draws, 2);
    EXPECT_TRUE(dir.names().empty());

    // A key file the caller gave is never removed.
    ScratchDir given("pskc_generator");
    const std::string key = given.make_file("k1.bin", GIVEN_KEY, 0600);
    Records bad({rec(ALG_HOTP, "BAD\x02", s, same)});
    // The serial holds a control character, so the call fails although key and type fit each
    // other. The listing then has to show the caller's file alone.
    EXPECT_EQ(generate_pskc(given.path("tokens.xml").c_str(), 4, key.c_str(), bad.list, 0, 0, 1),
              KC_TEXT_UNWRITABLE);
    EXPECT_EQ(given.names(), std::vector<std::string>{"k1.bin"});
}

// A container path without a separator keeps its key file beside it, in
// the working directory.
TEST(PskcGenerator, KeyFileBesideAContainerInTheWorkingDirectory)
{
    ScratchDir dir("pskc_generator");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process, so other tests would be affected if it
    // were not restored below.
    ASSERT_EQ(chdir(dir.dir().c_str()), 0);
    Records records({rec(ALG_HOTP, "H", "3132333435363738393031323334353637383930", same)});
    // The result is kept and checked later. An ASSERT at this point could leave the test with the
    // working directory still changed.
    const int rc = generate_pskc("tokens.xml", 1, nullptr, records.list, 0, 0, 1);
    Records back;
    // Runs before the change back, because both the container's path and the key file it names are
    // relative to the working directory.
    const int read = read_pskc_records("tokens.xml", nullptr, nullptr, back.list, 0, 0xFFFFFFFFu,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(rc, KC_OK);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"tokens.xml", "tokens_KEY.bin"}));
    // A 3DES key is three DES keys of 8 bytes each, 24 in all.
    EXPECT_EQ(ScratchDir::content_of(dir.path("tokens_KEY.bin")).size(), 24u);
    EXPECT_EQ(ScratchDir::mode_of(dir.path("tokens_KEY.bin")), 0600u);
    EXPECT_EQ(read, KC_OK);
    EXPECT_EQ(back.list->size(), 1u);
}

// Under a pre-shared key the draft ValueMAC is HMAC-SHA1 under that key over
// the plain secret.
TEST(PskcGenerator, DraftValueMacCoversThePlainSecret)
{
    ScratchDir dir("pskc_generator");
    Records records({rec(ALG_HOTP, "H", "3132333435363738393031323334353637383930", same)});
    const std::string path = dir.path("tokens.xml");
    ASSERT_EQ(generate_pskc(path.c_str(), 1, nullptr, records.list, 0, 0, 1), KC_OK);
    // The generator drew this key at random, so the expected MAC cannot be a constant and is
    // computed here from the file.
    const std::string key = ScratchDir::content_of(dir.path("tokens_KEY.bin"));
    ASSERT_EQ(key.size(), 24u);

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    // The same bytes as the hexadecimal secret above. The array also has a terminating NUL, so the
    // call below gives the length as 20 rather than using sizeof.
    const char secret[] = "12345678901234567890";
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(secret), 20, mac, &mac_len);
    // An HMAC-SHA1 is 20 bytes, which become 28 Base64 characters and a NUL, well within 64.
    unsigned char b64[64] = {};
    EVP_EncodeBlock(b64, mac, static_cast<int>(mac_len));

    Container c;
    // Reads the container into the model without decrypting, so the MAC can be examined as it
    // stands in the file.
    ASSERT_EQ(read_pskc10_file_plain(path.c_str(), c.get()), KC_OK);
    // The bare file name without its directory, so the two files can be moved together.
    EXPECT_STREQ(c->protection.key_name, "tokens_KEY.bin");
    EXPECT_EQ(c->mac_algorithm, MAC_HMAC_SHA1);
    const data_value *v = c->devices->front()->keys->front()->data->front()->values[DV_SECRET];
    // Without this the MAC check would say nothing about a protected value: the secret must be
    // encrypted while its MAC is taken over the plain bytes.
    EXPECT_EQ(v->encrypted, 1);
    EXPECT_STREQ(v->value_mac, reinterpret_cast<const char *>(b64));
}

// Every RFC 6030 output validates against the schema; every output is
// well-formed, hostile serials included.
TEST(PskcGenerator, OutputsPassTheTools)
{
    SKIP_WITHOUT_TOOL("xmllint", "libxml2-utils");
    // Looked up once. Without pskctool the test still checks that each file is well-formed.
    const bool have_pskctool = tool_present("pskctool");
    if (!have_pskctool)
        std::printf("pskctool is not installed (Debian package pskctool): schema not checked\n");
    const std::vector<Token> tokens = all_kinds();
    for (const Combo &c : combos) {
        SCOPED_TRACE(c.name);
        std::vector<Rec> inputs = inputs_for(c, tokens);
        // This serial holds the characters XML treats specially and the sequence "]]>", which may
        // not appear unescaped in text. HOTP and TOTP are used so that both forms can carry the
        // two extra tokens.
        inputs.push_back(rec(ALG_HOTP, "<H&\"'>]]>", "3132", [](Rec &r) { r.mobile = 1; }));
        // Looks escaped already. Its ampersand has to be escaped once more, or a reader would get
        // "T&<" instead.
        inputs.push_back(rec(ALG_TOTP, "T&amp;<", "3132", [](Rec &r) { r.birth = 1; }));
        ScratchDir dir("pskc_generator");
        Records records(inputs);
        std::string import_key;
        ASSERT_EQ(generate(c, dir, records.list, &import_key), KC_OK);
        const std::string path = dir.path("tokens.xml");
        EXPECT_TRUE(xmllint_accepts(path));
        // The draft dialect is left out because pskctool checks against the RFC 6030 schema.
        if (c.rfc6030 != 0 && have_pskctool) {
            EXPECT_TRUE(pskctool_accepts(path));
        }
    }
}

// An HOTP or TOTP token takes its hash from its suite, so both forms carry
// the suite: each token reads back with its hash and logs in with the
// published OTP, also one whose other parameters are those of a profile.
TEST(PskcGenerator, SuiteKeepsTheHashInBothForms)
{
    for (int rfc6030 : {0, 1}) {
        SCOPED_TRACE(rfc6030 != 0 ? "RFC 6030" : "draft");
        std::vector<Rec> inputs;
        for (const suite_hash_case &c : suite_hash_cases)
            for (suite_hash_token t : suite_hash_tokens) {
                Rec r;
                // The serial is the position in inputs, T0, T1 and so on, which makes each token
                // of the cross product distinct.
                r.serial = "T" + std::to_string(inputs.size());
                r.secret = suite_hash_secret(c);
                r.cr_suite = c.suite;
                // The variant decides the rest: TOTP_STEP_30 gives a TOTP with 8 digits and
                // interval 30, HOTP_COUNTER_1 an HOTP with 8 digits and counter 1. HOTP_PROFILE
                // has 6 digits and counter 0, the values of the shared HOTP profile, so the suite
                // is all that could set it apart.
                r.kind = t == TOTP_STEP_30 ? ALG_TOTP : ALG_HOTP;
                r.otp_len = t == HOTP_PROFILE ? 6 : 8;
                r.counter = t == HOTP_COUNTER_1 ? 1 : 0;
                r.time_interval = t == TOTP_STEP_30 ? 30 : 0;
                inputs.push_back(r);
            }
        ScratchDir dir("pskc_generator");
        Records records(inputs);
        const std::string path = dir.path("tokens.xml");
        // A count far above the size of the list takes every record from the start.
        ASSERT_EQ(generate_pskc(path.c_str(), 0, nullptr, records.list, rfc6030, 0, 0xFFFFFFFFu),
                  KC_OK);
        // The tools are optional here, unlike in the test before: the import and the logins below
        // are checked without them.
        if (tool_present("xmllint")) {
            EXPECT_TRUE(xmllint_accepts(path));
        }
        if (rfc6030 != 0 && tool_present("pskctool")) {
            EXPECT_TRUE(pskctool_accepts(path));
        }

        void *handle = nullptr;
        unsigned count = 0;
        ASSERT_EQ(init_pskc(path.c_str(), nullptr, nullptr, &handle, &count), 0);
        ASSERT_EQ(count, inputs.size());
        // Runs through both loops without a reset. They must nest in the same order as those that
        // filled inputs, or a token would be checked against another token's suite.
        unsigned i = 0;
        for (const suite_hash_case &c : suite_hash_cases)
            for (suite_hash_token t : suite_hash_tokens) {
                SCOPED_TRACE(std::string(c.suite) + " token " + std::to_string(t));
                pdata rec;
                ASSERT_EQ(read_pskc_rec(handle, &rec, i++), 0);
                // Goes beyond comparing fields: a token that had lost its hash would produce other
                // OTPs and fail the login.
                expect_suite_hash_login(&rec, c, t);
            }
        EXPECT_EQ(uninit_pskc(handle), 0);
    }
}
