#!/usr/bin/env python3
"""Expected token-record texts for tests/record_text_test.cpp.

Builds the binary record straight from the byte table of the text form
(big-endian integers, length-prefixed texts, RC4 key fields, CRC-16/XMODEM)
with its own RC4 and CRC and Python's base64, independently of the library.
The record values must match the fixtures in the test.  Prints C++.
"""
import base64
import struct

RECORD_KEY = b"0123456789abcdef"


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for b in data:
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) & 0xFF])
    return bytes(out)


def crc16(data, crc=0):
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def check_value(key):
    return struct.pack(">H", crc16(RECORD_KEY + key))


def text(s, limit):
    b = s.encode()[:limit]
    return bytes([len(b)]) + b


def key_field(k):
    return bytes([len(k)]) + rc4(RECORD_KEY, k)


def be(v, n):
    return (v & ((1 << (8 * n)) - 1)).to_bytes(n, "big")


# Fields 7 to 28, shared by both layouts.
COMMON = [("type", 1), ("otp_len", 1), ("algid", 1), ("t0", 4), ("x", 2),
          ("auth_wnd", 2), ("medium_wnd", 2), ("sync_wnd", 2), ("adj_period", 4),
          ("birth", 4), ("death", 4), ("max_repeat", 2), ("lock_interval", 4),
          ("st1", 1), ("st2", 1), ("st3", 1), ("drift", 4), ("lock_time", 4),
          ("login_err", 2), ("auth_base", 8), ("last_succ", 4), ("drft_time", 4)]


def common(r):
    return b"".join(be(r[name], n) for name, n in COMMON)


def current_body(r, version=b"\x81\x00"):
    """Everything before the CRC."""
    return (version + text(r["sn"], 32) + key_field(r["key"]) + r["key_chk"]
            + text(r["uid"], 32) + text(r["pin"], 32) + common(r)
            + be(r["cr_auth_wnd"], 2) + be(r["cr_tmbase"], 8) + be(r["cr_base"], 8)
            + be(r["upresp_len"], 1) + be(r["st_new"], 1)
            + key_field(r["k2"]) + r["k2_chk"] + be(r["puk_itv"], 2) + be(r["puk2_itv"], 2)
            + text(r["cr_suite"], 64) + text(r["sig_suite"], 64) + text(r["ha_suite"], 64)
            + be(r["otp_lifecycle"] // 30, 1) + be(r["set_otp"], 4) + text(r["otp"], 10)
            + be(r["chp_lifecycle"] // 30, 1) + be(r["set_chp"], 4) + text(r["chp"], 10)
            + text(r["chlg"], 64))


def with_crc(body):
    return body + struct.pack(">H", crc16(body))


def b64(data):
    return base64.b64encode(data).decode()


FULL = {
    "type": 0x10C, "st1": 0x101, "st2": 0x102, "st3": 1,
    "birth": 1380000000, "death": 1500000000, "algid": 0x140, "otp_len": 0x108,
    "t0": 1234567, "x": 0x1003C, "drift": -3,
    "auth_wnd": 0x10005, "medium_wnd": 0x20007, "sync_wnd": 0x3000B, "cr_auth_wnd": 0x40028,
    "adj_period": 1209600, "login_err": 0x10003, "max_repeat": 0xFFFF,
    "lock_time": 1390000000, "lock_interval": 0xFFFFFFFF, "drft_time": 1390000123,
    "last_succ": 1390000456, "puk_itv": 0x12345, "puk2_itv": 0xABCDE,
    "upresp_len": 0x106, "st_new": 0x1A1,
    "auth_base": 0x0123456789ABCDEF, "cr_tmbase": 46333333, "cr_base": 0xFEDCBA9876543210,
    "key": b"12345678901234567890",
    "sn": "VNK-SERIAL-0123456789-ABCDEFGHIJ",
    "cr_suite": "OCRA-1:HOTP-SHA1-6:QN08",
    "sig_suite": "OCRA-1:HOTP-SHA256-8:C-QN08-PSHA1",
    "ha_suite": "OCRA-1:HOTP-SHA1-6:QA08",
    "uid": "alice@example.com", "pin": "2468",
    "k2": bytes(range(0xA0, 0xB0)),
    "otp_lifecycle": 125, "set_otp": 1390000500, "otp": "12345678901",
    "chp_lifecycle": 7200, "set_chp": 1390000600, "chlg": "12345678", "chp": "abcdefghijkl",
}
FULL["key_chk"] = check_value(FULL["key"])
FULL["k2_chk"] = check_value(FULL["k2"])

OLDER = {
    "sn": "OLD0001", "key": bytes(range(1, 21)), "uid": "bob", "pin": "1357",
    "type": 1, "otp_len": 6, "algid": 0, "t0": 0, "x": 30, "auth_wnd": 2,
    "medium_wnd": 4, "sync_wnd": 40, "adj_period": 1209600, "birth": 1100000000,
    "death": 1600000000, "max_repeat": 10, "lock_interval": 0xFFFFFFFF, "st1": 1,
    "st2": 1, "st3": 0, "drift": 2, "lock_time": 1200000000, "login_err": 1,
    "auth_base": 40000000, "last_succ": 1200000100, "drft_time": 1200000200,
}


def older_bytes(r, key=None):
    key = r["key"] if key is None else key
    return (text(r["sn"], 32) + key_field(key) + b"\xee" * 20
            + text(r["uid"], 32) + text(r["pin"], 32) + common(r))


def older_as_current(r):
    """What the next encode writes for a decoded older text."""
    c = {name: 0 for name in FULL}
    c.update(r)
    c.update({"key_chk": check_value(r["key"]), "k2": b"", "k2_chk": b"\0\0",
              "cr_suite": "", "sig_suite": "", "ha_suite": "", "otp": "", "chp": "",
              "chlg": ""})
    return with_crc(current_body(c))


def cxx_string(t, indent):
    """A C++ string literal cut into lines of 76 characters."""
    return "".join('\n%s"%s"' % (" " * indent, t[i:i + 76]) for i in range(0, len(t), 76))


def main():
    full = with_crc(current_body(FULL))
    body = current_body(FULL)
    bad_chk = dict(FULL, key_chk=bytes([FULL["key_chk"][0] ^ 1, FULL["key_chk"][1]]))
    long_sn = text(FULL["sn"], 32)
    sn_at = 2
    over_sn = body[:sn_at] + bytes([33]) + body[sn_at + 1:sn_at + len(long_sn)] + b"X" + \
        body[sn_at + len(long_sn):]
    otp_from = len(body) - (1 + 10) - (1 + 4 + 1 + 10) - (1 + 8)
    # chlg is last: its length byte claims one byte more than there is.
    short_chlg = body[:-9] + bytes([9]) + body[-8:]
    cases = [
        ("version 0x81 0x01", b64(with_crc(current_body(FULL, b"\x81\x01"))), 1),
        ("version 0x82 0x00", b64(with_crc(current_body(FULL, b"\x82\x00"))), 1),
        ("serial number of 33", b64(with_crc(over_sn)), 1),
        ("cached OTP of 11", b64(with_crc(body[:otp_from] + bytes([11]) + b"12345678901"
                                          + body[otp_from + 11:])), 1),
        ("challenge runs into the CRC", b64(with_crc(short_chlg)), 1),
        ("cut after the drift time", b64(with_crc(body[:len(older_bytes(FULL)) - 20 + 4])), 1),
        ("version and CRC only", b64(with_crc(b"\x81\x00")), 1),
        ("key check value changed", b64(with_crc(current_body(bad_chk))), 14),
        ("older layout without key", b64(text("OLD0001", 32) + b"\x00" + b"\xee" * 20), 14),
        ("older layout cut short", b64(older_bytes(OLDER)[:-1]), 1),
        ("older key of 65", b64(text("OLD", 32) + bytes([65]) + b"\x11" * 65 + b"\xee" * 20), 1),
    ]
    print("// Generated by tests/support/tools/record_text_vectors.py")
    print("const char full_record_text[] =%s;" % cxx_string(b64(full), 4))
    print("const char older_text[] =%s;" % cxx_string(b64(older_bytes(OLDER)), 4))
    print("const char older_reencoded[] =%s;" % cxx_string(b64(older_as_current(OLDER)), 4))
    for name in ("key_chk", "k2_chk"):
        print("const uint8_t full_%s[2] = {0x%02x, 0x%02x};" % ((name,) + tuple(FULL[name])))
    print("const uint8_t older_key_chk[2] = {0x%02x, 0x%02x};" % tuple(check_value(OLDER["key"])))
    print("const BadText bad_texts[] = {")
    for name, t, rc in cases:
        print('    {"%s",%s,\n     %d},' % (name, cxx_string(t, 5), rc))
    print("};")

main()
