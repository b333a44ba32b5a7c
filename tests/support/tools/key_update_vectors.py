#!/usr/bin/env python3
"""Expected codes and keys for tests/key_update_test.cpp and
tests/puk_codes_test.cpp.

OCRA responses (RFC 6287) of the numeric suites without counter or time,
Luhn check digits, and new keys as SHA-1 over the old key and the update
data, computed with Python's hmac and hashlib only.
"""
import hashlib
import hmac

KEY = b"12345678901234567890"


def ocra(suite, key, question):
    digits = int(suite.split(":")[1].split("-")[2])
    q = format(int(question), "X")
    q += "0" * (256 - len(q))
    mac = hmac.new(key, suite.encode() + b"\0" + bytes.fromhex(q), hashlib.sha1).digest()
    off = mac[-1] & 0xF
    value = int.from_bytes(mac[off:off + 4], "big") & 0x7FFFFFFF
    return str(value % 10**digits).zfill(digits)


def luhn_digit(text):
    total = 0
    for i, ch in enumerate(reversed(text)):
        n = int(ch) * (2 if i % 2 == 0 else 1)
        total += n - 9 if n > 9 else n
    return str((10 - total % 10) % 10)


assert ocra("OCRA-1:HOTP-SHA1-6:QN08", KEY, "00000000") == "237653"  # RFC 6287 C.1

challenge = "1234567" + luhn_digit("1234567")
nonce_question = "87654321"
r1 = ocra("OCRA-1:HOTP-SHA1-10:QN64", KEY, challenge)
r2 = ocra("OCRA-1:HOTP-SHA1-10:QN64", KEY, nonce_question)
print("challenge", challenge, "R1", r1, "R2", r2)
for length in (8, 4, 14):
    nonce = r2[10 - (length - 4):] if length > 4 else ""
    code = r1[-3:] + nonce
    code += luhn_digit(code)
    k2 = hashlib.sha1(KEY + challenge.encode() + nonce.encode()).hexdigest()
    print("mutual-1", length, code, k2)
print("token-2 response", ocra("OCRA-1:HOTP-SHA1-6:QN64", KEY, "12345678"))
print("PUK 0x2800", ocra("OCRA-1:HOTP-SHA1-8:QN08", KEY, "12345678"))
