#!/usr/bin/env python3
"""The RFC 6030 container template as the output format defines it.

Built from the format's own line table (indentation in blanks, then the rest
of the line), without looking at the writer's template, so that its SHA-256
can check the golden copy in tests/data/export/rfc6030_template.txt once the
pieces the writer adds on purpose are taken out of it.

    rfc6030_template_lines.py          print length, line count and SHA-256
    rfc6030_template_lines.py text     print the template itself
"""
import hashlib
import sys

XMLDSIG = "http://www.w3.org/2000/09/xmldsig#"
XMLENC = "http://www.w3.org/2001/04/xmlenc#"
XMLENC11 = "http://www.w3.org/2009/xmlenc11#"
PKCS5 = "http://www.rsasecurity.com/rsalabs/pkcs/schemas/pkcs-5v2-0#"

# (blanks before the text, text) for each line, first to last.
LINES = [
    (0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
    (0, "<KeyContainer Version=\"([$kc_ver])\" ([#IF $otp_kc_protect_t==0])xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\">([#ELSIF  OR($otp_kc_protect_t==1, $otp_kc_protect_t==3)])"),
    (2, "xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\""),
    (2, "xmlns:ds=\"" + XMLDSIG + "\""),
    (2, "xmlns:xenc=\"" + XMLENC + "\">([#ELSIF $otp_kc_protect_t==2])"),
    (2, "xmlns=\"urn:ietf:params:xml:ns:keyprov:pskc\""),
    (2, "xmlns:xenc11=\"" + XMLENC11 + "\""),
    (2, "xmlns:xenc=\"" + XMLENC + "\""),
    (2, "xmlns:pkcs5=\"" + PKCS5 + "\">"),
    (0, "([#ENDIF])([#IF $otp_kc_protect_t==1])"),
    (4, "<EncryptionKey>"),
    (8, "<ds:KeyName>([$keyname])</ds:KeyName>"),
    (4, "</EncryptionKey>"),
    (4, "<MACMethod Algorithm=\"([$mac_uri])\">"),
    (8, "<MACKey>"),
    (8, "<xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>"),
    (8, "<xenc:CipherData>"),
    (10, "<xenc:CipherValue>([$mack_cipher_value])</xenc:CipherValue>"),
    (8, "</xenc:CipherData>"),
    (8, "</MACKey>"),
    (4, "</MACMethod>([#ELSIF $otp_kc_protect_t==2])"),
    (4, "<EncryptionKey>"),
    (8, "<xenc11:DerivedKey>"),
    (12, "<xenc11:KeyDerivationMethod Algorithm= \"" + PKCS5 + "pbkdf2" + "\">"),
    (16, "<pkcs5:PBKDF2-params>"),
    (18, "<pkcs5:Salt>"),
    (20, "<pkcs5:Specified>([$pbe_salt])</pkcs5:Specified>"),
    (18, "</pkcs5:Salt>"),
    (18, "<pkcs5:IterationCount>([$pbe_it])</pkcs5:IterationCount>"),
    (18, "<pkcs5:KeyLength>([$pbe_key_len])</pkcs5:KeyLength>"),
    (18, "<pkcs5:PRF/>"),
    (16, "</pkcs5:PBKDF2-params>"),
    (12, "</xenc11:KeyDerivationMethod>"),
    (12, "<xenc11:MasterKeyName>([$keyname])</xenc11:MasterKeyName>"),
    (8, "</xenc11:DerivedKey>"),
    (4, "</EncryptionKey>"),
    (4, "<MACMethod Algorithm=\"([$mac_uri])\">"),
    (8, "<MACKey>"),
    (8, "<xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>"),
    (8, "<xenc:CipherData>"),
    (10, "<xenc:CipherValue>([$mack_cipher_value])</xenc:CipherValue>"),
    (8, "</xenc:CipherData>"),
    (8, "</MACKey>"),
    (4, "</MACMethod>([#ELSIF $otp_kc_protect_t==3])"),
    (4, "<EncryptionKey>"),
    (8, "<ds:X509Data>"),
    (12, "<ds:X509Certificate>([$x509_cert])</ds:X509Certificate>"),
    (8, "</ds:X509Data>"),
    (4, "</EncryptionKey>([#ENDIF])"),
    (0, "([#FOR $key_pack_list])    <KeyPackage>"),
    (8, "<DeviceInfo>"),
    (13, "<Manufacturer>([.$manufacturer])</Manufacturer>"),
    (13, "<SerialNo>([.$sn])</SerialNo>"),
    (8, "</DeviceInfo>"),
    (0, "([#IF .$otpalg==1])        <Key Id=\"([.$sn])\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:hotp\">([#ELSIF .$otpalg==2])           <Key Id=\"([.$sn])\" Algorithm=\"urn:ietf:params:xml:ns:keyprov:pskc:totp\">([#ELSE])        <Key Id=\"([.$sn])\" Error: Invalid OTP Algorithm ID ([.$otpalg])>([#ENDIF])"),
    (12, "<AlgorithmParameters>"),
    (16, "<ResponseFormat Length=\"([.$otplen])\" Encoding=\"DECIMAL\"/>"),
    (12, "</AlgorithmParameters>"),
    (12, "<Data>"),
    (12, "<Secret>"),
    (0, "([#IF $otp_kc_protect_t==0])                <PlainValue>([.$tk_key])</PlainValue>"),
    (0, "([#ELSIF OR($otp_kc_protect_t==1, $otp_kc_protect_t==2)])                <EncryptedValue>"),
    (20, "<xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>"),
    (20, "<xenc:CipherData>"),
    (24, "<xenc:CipherValue>([.$tk_key])</xenc:CipherValue>"),
    (20, "</xenc:CipherData>"),
    (16, "</EncryptedValue>"),
    (16, "<ValueMAC>([.$tk_mac])</ValueMAC>"),
    (0, "([#ELSIF $otp_kc_protect_t==3])                <EncryptedValue>"),
    (20, "<xenc:EncryptionMethod Algorithm=\"([$enc_uri])\"/>"),
    (20, "<xenc:CipherData>"),
    (24, "<xenc:CipherValue>([.$tk_key])</xenc:CipherValue>"),
    (20, "</xenc:CipherData>"),
    (16, "</EncryptedValue>"),
    (0, "([#ENDIF])            </Secret>"),
    (0, "([#IF .$otpalg==1])            <Counter>"),
    (16, "<PlainValue>([.$tk_counter])</PlainValue>"),
    (12, "</Counter>"),
    (0, "([#ELSIF .$otpalg==2])            <Time>"),
    (16, "<PlainValue>([.$tk_t0])</PlainValue>"),
    (12, "</Time>"),
    (12, "<TimeInterval>"),
    (16, "<PlainValue>([.$tk_x])</PlainValue>"),
    (12, "</TimeInterval>"),
    (0, "([#ENDIF])            </Data>"),
    (12, "<Policy>"),
    (16, "<StartDate>([.$tk_birth])</StartDate>"),
    (16, "<ExpiryDate>([.$tk_death])</ExpiryDate>"),
    (12, "</Policy>"),
    (8, "</Key>"),
    (4, "</KeyPackage>"),
    (0, "([#ENDFOR])</KeyContainer>"),
]


def template():
    # Lines joined by line feeds, none after the last.
    return "\n".join(" " * indent + text for indent, text in LINES)


def main():
    text = template()
    if sys.argv[1:] == ["text"]:
        sys.stdout.write(text)
        return
    data = text.encode("ascii")
    print(len(data), "bytes,", len(LINES), "lines")
    print(hashlib.sha256(data).hexdigest())


if __name__ == "__main__":
    main()
