/* Quick start: an HOTP token for the RFC 4226 test key, kept between calls
 * as its text form, verifies the RFC's first OTP and refuses it replayed.
 *
 * Each login follows the same round: load the stored text into a record,
 * decode it, run the operation, encode the record and store the text again
 * (whatever the operation answered: counters, failure counts and locks
 * live in the record). */
#include <varnok.h>

#include <stdio.h>
#include <string.h>

/* The server's store of one token's text form (a database row, say). */
static char stored_text[VARNOK_TEXT_AREA_SIZE];

static int store(pdata *rec)
{
    int rc = encode_pdata(rec);
    if (rc == VARNOK_OK)
        memcpy(stored_text, rec->text_area, sizeof stored_text);
    return rc;
}

static int load(pdata *rec)
{
    memset(rec, 0, sizeof *rec);
    memcpy(rec->text_area, stored_text, sizeof stored_text);
    return decode_pdata(rec);
}

/* The key's check value ties a stored key to the record-cipher key: the
 * CRC-16/XMODEM of the 16 record-cipher key bytes followed by the plain key,
 * high byte first.  The key-container import computes it; a record made by
 * hand needs it too, or decoding answers 14. */
static void key_check_value(const unsigned char record_key[16], pdata *rec)
{
    unsigned crc = 0;
    for (unsigned i = 0; i < 16 + rec->key_len; i++) {
        crc ^= (unsigned)(i < 16 ? record_key[i] : rec->key[i - 16]) << 8;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    rec->key_chk[0] = (uint8_t)(crc >> 8);
    rec->key_chk[1] = (uint8_t)crc;
}

/* One login: load, verify, store. */
static int login(const char *otp, const char *pin)
{
    pdata rec;
    int rc = load(&rec);
    if (rc != VARNOK_OK)
        return rc;
    rc = check_password(get_passcode_time(), &rec, otp, pin);
    if (store(&rec) != VARNOK_OK)
        fprintf(stderr, "storing the record failed\n");
    memset(&rec, 0, sizeof rec); /* the record holds the key and PIN in plain */
    return rc;
}

int main(void)
{
    /* The record-cipher key protects the keys in every stored text: a real
     * server sets its own secret once at start-up. */
    static const unsigned char record_key[16] = "quickstart-key!";
    static const char rfc4226_key[] = "12345678901234567890";
    pdata rec;
    int rc;

    fputs(get_version(), stdout);
    if (set_key(record_key) != VARNOK_OK)
        return 1;

    /* Enrolment: what an import would hand over, then assign and enable. */
    memset(&rec, 0, sizeof rec);
    rec.type = 0; /* hotp */
    rec.otp_len = 6;
    rec.key_len = sizeof rfc4226_key - 1;
    memcpy(rec.key, rfc4226_key, rec.key_len);
    key_check_value(record_key, &rec);
    rec.lock_interval = 0xffffffffu; /* a lock lasts until an administrator lifts it */
    if ((rc = set_nextmode_threshold(&rec, 10)) != VARNOK_OK ||
        (rc = set_user_login(&rec, "alice")) != VARNOK_OK ||
        (rc = set_pin(&rec, "4321")) != VARNOK_OK || (rc = enable_token(&rec)) != VARNOK_OK ||
        (rc = store(&rec)) != VARNOK_OK) {
        fprintf(stderr, "enrolment failed: %d\n", rc);
        return 1;
    }
    memset(&rec, 0, sizeof rec);
    printf("stored text form: %zu characters\n", strlen(stored_text));

    /* RFC 4226 Appendix D: the OTP of counter 0 is 755224. */
    rc = login("755224", "4321");
    printf("first login with 755224: %d (%s)\n", rc, rc == VARNOK_OK ? "accepted" : "refused");
    if (rc != VARNOK_OK)
        return 1;

    rc = login("755224", "4321");
    printf("the same OTP again:      %d (%s)\n", rc,
           rc == VARNOK_E_PASSWORD ? "refused, already used" : "unexpected");
    return rc == VARNOK_E_PASSWORD ? 0 : 1;
}
