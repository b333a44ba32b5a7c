/* Quick start: prints the version banner and prepares a token record. */
#include <varnok.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    pdata rec;
    int rc;

    fputs(get_version(), stdout);

    memset(&rec, 0, sizeof rec);
    rec.type = 0; /* hotp */
    rec.otp_len = 6;
    if ((rc = set_user_login(&rec, "alice")) != VARNOK_OK ||
        (rc = set_pin(&rec, "1234")) != VARNOK_OK ||
        (rc = set_wnd(&rec, 0, 0, 0)) != VARNOK_OK ||
        (rc = enable_token(&rec)) != VARNOK_OK) {
        fprintf(stderr, "preparing the record failed: %d\n", rc);
        return 1;
    }
    printf("token for %s: assigned=%u enabled=%u\n", rec.uid, (unsigned)rec.st1,
           (unsigned)rec.st2);
    return 0;
}
