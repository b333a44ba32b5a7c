#!/usr/bin/env python3
"""Writes the tokenxml test containers of this directory.

Independent of the library: python3's hmac/hashlib/base64 give the PBKDF2
keys and value MACs, the openssl command line the CBC and RSA cipher texts.
Run from anywhere. rsa.xml carries ../keys/rsa-cert.pem and is enciphered to
it: run this again whenever ../keys/make-keys.sh has made new keys.
The secrets every container carries (as the tests expect them, hex):
  HOTP 3132333435363738393031323334353637383930  ("12345678901234567890")
  TOTP 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
"""
import base64
import hashlib
import hmac
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
KEYS = os.path.join(HERE, "..", "keys")

HOTP = b"12345678901234567890"
TOTP = bytes(range(32))
IV16 = bytes.fromhex("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF")
IV8 = bytes.fromhex("B0B1B2B3B4B5B6B7")
MAC_KEY = bytes.fromhex("5C5C5C5C0102030405060708090A0B0C0D0E0F10")

CIPHERS = {  # word: (openssl name, key bytes, iv)
    "tripledes-cbc": ("des-ede3-cbc", 24, IV8),
    "aes128-cbc": ("aes-128-cbc", 16, IV16),
    "aes256-cbc": ("aes-256-cbc", 32, IV16),
}


def b64(data):
    return base64.b64encode(data).decode()


def cbc(word, key, plain):
    name, _, iv = CIPHERS[word]
    out = subprocess.run(["openssl", "enc", "-" + name, "-K", key.hex(), "-iv", iv.hex(),
                          "-nosalt"], input=plain, capture_output=True, check=True).stdout
    return iv + out


def rsa(plain):
    return subprocess.run(["openssl", "pkeyutl", "-encrypt", "-certin", "-inkey",
                           os.path.join(KEYS, "rsa-cert.pem"),
                           "-pkeyopt", "rsa_padding_mode:pkcs1"],
                          input=plain, capture_output=True, check=True).stdout


def mac(key, data):
    return b64(hmac.new(key, data, hashlib.sha1).digest())


def seed(cipher, value, macvalue=None, element="seed"):
    m = "" if macvalue is None else "<macvalue>%s</macvalue>" % macvalue
    return '<%s cipher="%s"><value>%s</value>%s</%s>' % (element, cipher, value, m, element)


SPECS = """  <tokenspec>
    <spec id="hotp6">
      <tokentype>0</tokentype>
      <algid>0</algid>
      <otplen>6</otplen>
    </spec>
  </tokenspec>
"""


def token(sn, seeds, specid="hotp6", physicaltype="0", own=""):
    return ('    <token sn="%s" specid="%s" physicaltype="%s">\n      %s\n%s'
            '      <birth>2020-01-01T00:00:00Z</birth>\n'
            '      <death>2106-02-07T06:28:15Z</death>\n    </token>\n'
            % (sn, specid, physicaltype, "\n      ".join(seeds), own))


TOTP_OWN = ("      <tokentype>1</tokentype>\n      <algid>0</algid>\n"
            "      <otplen>8</otplen>\n      <intervaltime>30</intervaltime>\n")


def container(name, protection, tokens, mackey=None):
    parts = ['<?xml version="1.0" encoding="UTF-8"?>\n<tokenxml version="1.0">\n']
    parts.append(protection)
    if mackey is not None:
        parts.append('  <mackey cipher="x">%s</mackey>\n' % mackey)
    parts.append(SPECS)
    parts.append("  <tokenlist>\n%s  </tokenlist>\n</tokenxml>\n" % "".join(tokens))
    with open(os.path.join(HERE, name), "w") as f:
        f.write("".join(parts))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    # Plain values; the HOTP token's MAC is garbage and must be ignored.
    container("plain.xml", "", [
        token("PLAIN0001", [seed("plain", b64(HOTP), "bm90IGEgbWFj")]),
        token("PLAIN0002", [seed("plain", b64(b"\x01\x02")),
                            seed("plain", b64(TOTP), element="seedfactor")],
              specid="nospec", physicaltype="1", own=TOTP_OWN),
    ])

    # Pre-shared key file, triple-DES, no mackey: MACs over the secrets.
    psk = bytes.fromhex("00112233445566778899AABBCCDDEEFF0123456789ABCDEF")
    write("psk-3des.key", psk)
    container("psk.xml",
              '  <encryptionkey cipher="tripledes-cbc" type="symmetric">\n'
              '    <keyname>psk-3des.key</keyname>\n  </encryptionkey>\n', [
                  token("PSK0001", [seed("tripledes-cbc", b64(cbc("tripledes-cbc", psk, HOTP)),
                                         mac(psk, HOTP))]),
                  token("PSK0002", [seed("tripledes-cbc", b64(cbc("tripledes-cbc", psk, TOTP)))],
                        specid="nospec", own=TOTP_OWN),
              ])

    # The same MACs over the secrets in a container with a mackey: refused,
    # since a mackey's MACs cover the cipher texts.
    psk_tokens = [token("PSK0001", [seed("tripledes-cbc", b64(cbc("tripledes-cbc", psk, HOTP)),
                                         mac(psk, HOTP))])]
    container("psk-secret-mac.xml",
              '  <encryptionkey cipher="tripledes-cbc" type="symmetric">\n'
              '    <keyname>psk-3des.key</keyname>\n  </encryptionkey>\n', psk_tokens,
              mackey=b64(cbc("tripledes-cbc", psk, MAC_KEY)))

    # Pre-shared key file, AES-256, with a mackey: MACs over IV and cipher text.
    psk256 = bytes(range(0x40, 0x60))
    write("psk-aes256.key", psk256)
    c1 = cbc("aes256-cbc", psk256, HOTP)
    c2 = cbc("aes256-cbc", psk256, TOTP)
    container("psk-mackey.xml",
              '  <encryptionkey cipher="aes256-cbc" type="symmetric">\n'
              '    <keyname>psk-aes256.key</keyname>\n  </encryptionkey>\n', [
                  token("MAC0001", [seed("aes256-cbc", b64(c1), mac(MAC_KEY, c1))]),
                  token("MAC0002", [seed("aes256-cbc", b64(c2), mac(MAC_KEY, c2))],
                        specid="nospec", own=TOTP_OWN),
              ], mackey=b64(cbc("aes256-cbc", psk256, MAC_KEY)))

    # Password file, PBKDF2-HMAC-SHA1, AES-128; MACs over the secrets.
    password = b"correct horse"
    salt = bytes.fromhex("0102030405060708090A0B0C0D0E0F10")
    write("pbe.password", password)
    derived = hashlib.pbkdf2_hmac("sha1", password, salt, 1000, 16)
    container("pbe.xml",
              '  <encryptionkey cipher="aes128-cbc" type="pbe">\n'
              '    <keyname>pbe.password</keyname>\n    <salt>%s</salt>\n'
              '    <iterationcount>1000</iterationcount>\n    <keylength>16</keylength>\n'
              '  </encryptionkey>\n' % b64(salt), [
                  token("PBE0001", [seed("aes128-cbc", b64(cbc("aes128-cbc", derived, HOTP)),
                                         mac(derived, HOTP))]),
                  token("PBE0002", [seed("aes128-cbc", b64(cbc("aes128-cbc", derived, TOTP)),
                                         mac(derived, TOTP))],
                        specid="nospec", own=TOTP_OWN),
              ])

    # RSA: the certificate travels in the container, the secrets are
    # PKCS#1 v1.5 cipher texts to it.
    der = subprocess.run(["openssl", "x509", "-in", os.path.join(KEYS, "rsa-cert.pem"),
                          "-outform", "DER"], capture_output=True, check=True).stdout
    container("rsa.xml",
              '  <encryptionkey cipher="rsa-1_5" type="asymmetric">\n'
              '    <cert>%s</cert>\n  </encryptionkey>\n' % b64(der), [
                  token("RSA0001", [seed("rsa-1_5", b64(rsa(HOTP)))]),
                  token("RSA0002", [seed("rsa-1_5", b64(rsa(TOTP)))],
                        specid="nospec", own=TOTP_OWN),
              ])


if __name__ == "__main__":
    main()
