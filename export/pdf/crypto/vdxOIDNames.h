// The object identifiers the certificate and signature code knows, and the
// DER content octets of each.
#pragma once
#include <QByteArray>

enum TOIDName {
    OID_undef,
    OID_rsaEncryption,
    OID_pkcs7_data,
    OID_pkcs7_signedData,
    OID_pkcs7_envelopedData,
    OID_pkcs7_signedAndEnvelopedData,
    OID_pkcs7_digestedData,
    OID_pkcs7_encryptedData,
    OID_pkcs9_emailAddress,
    OID_pkcs9_contentType,
    OID_pkcs9_messageDigest,
    OID_friendlyName,
    OID_localKeyID,
    OID_x509Certificate,
    OID_pbeWithSHA1And128BitRC4,
    OID_pbeWithSHA1And40BitRC4,
    OID_pbeWithSHA1And3_KeyTripleDES_CBC,
    OID_pbeWithSHA1And2_KeyTripleDES_CBC,
    OID_pbeWithSHA1And128BitRC2_CBC,
    OID_pbeWithSHA1And40BitRC2_CBC,
    OID_keyBag,
    OID_pkcs_8ShroudedKeyBag,
    OID_certBag,
    OID_crlBag,
    OID_secretBag,
    OID_safeContentsBag,
    OID_md5,
    OID_sha1,
    OID_commonName,
    OID_surname,
    OID_serialNumber,
    OID_countryName,
    OID_localityName,
    OID_stateOrProvinceName,
    OID_streetAddress,
    OID_organizationName,
    OID_organizationUnitName,
    OID_title,
    OID_postalCode,
    OID_givenName,
    OID_initials,
    OID_generationQualifier,
    OID_dnQualifier,
    OID_pseudonym,
    OID_sha256,
    // Password-based encryption of today's PKCS#12 files (PKCS #5 v2).
    OID_pkcs5PBES2,
    OID_pkcs5PBKDF2,
    OID_hmacWithSHA1,
    OID_hmacWithSHA256,
    OID_hmacWithSHA384,
    OID_hmacWithSHA512,
    OID_aes128_CBC,
    OID_aes192_CBC,
    OID_aes256_CBC,
    OID_des_EDE3_CBC,
    // SHA-2 digests of longer MACs, and Camellia keys.
    OID_sha384,
    OID_sha512,
    OID_camellia128_CBC,
    OID_camellia192_CBC,
    OID_camellia256_CBC,
};
constexpr int kOIDNameCount = int(OID_camellia256_CBC) + 1;

// The content octets of the identifier's DER encoding (OID_undef: one 00).
const QByteArray &OIDTable(TOIDName name);
// The dotted form ("1.3.14.3.2.26"); "0" for OID_undef.
const char *OIDDotted(TOIDName name);
// The first name whose content octets equal Data, else OID_undef.
TOIDName OIDNameOfContent(const QByteArray &data);
