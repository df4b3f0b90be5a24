/*
 * Builds a certificate authority and a server certificate signed by it with OpenSSL, then hands
 * them to Qt as PEM text. Each certificate goes through the same order: key, basic fields, issuer
 * name, extensions, signature. The signature comes last because it covers all the rest. OpenSSL
 * objects are held by owning pointers, so an exception from check() on the way still frees them.
 */
#include "dev_certificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace korvath::devserver {
namespace {

struct KeyFree { void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); } };
struct CertFree { void operator()(X509 *cert) const { X509_free(cert); } };
struct BioFree { void operator()(BIO *bio) const { BIO_free(bio); } };
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("certificate generation failed: ") + what);
}

KeyPtr newKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

// The context gives both certificates to OpenSSL because key identifiers are worked out from them:
// "hash" reads the subject's public key, and "keyid" copies the issuer's own identifier. The key
// must be set before this is called.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    const int added = X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is freed whatever the outcome, and before check()
    // can throw.
    X509_EXTENSION_free(ext);
    check(added == 1, "add extension");
}

// The result is still unsigned and has no issuer; generate() adds both.
CertPtr newCertificate(EVP_PKEY *key, const char *commonName)
{
    CertPtr cert(X509_new());
    check(cert != nullptr, "certificate");
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    check(X509_set_version(cert.get(), 2) == 1, "version");
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // With the top bit clear the serial fits in 16 bytes; otherwise its encoding would need a
    // leading zero byte to stay positive.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    check(bn != nullptr, "serial number");
    check(BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr, "serial field");
    BN_free(bn);
    // An hour of slack either way keeps a skewed test clock from failing the handshake.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Korvath development"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    return cert;
}

QByteArray toPem(X509 *cert)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "pem");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The pointer leads into the BIO's own memory, so the bytes are copied before the BIO is freed
    // on return.
    return QByteArray(data, int(size));
}

QByteArray toPem(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted and Qt can load it without a
    // passphrase.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key pem");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

} // namespace

DevCertificates DevCertificates::generate()
{
    KeyPtr caKey = newKey();
    CertPtr ca = newCertificate(caKey.get(), "Korvath throw-away CA");
    check(X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) == 1, "ca issuer");
    // pathlen:0 lets this authority sign server certificates but no further authorities below it.
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "ca signature");

    KeyPtr serverKey = newKey();
    CertPtr server = newCertificate(serverKey.get(), "127.0.0.1");
    // A client builds the chain by matching this name with the authority's subject.
    check(X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) == 1, "issuer");
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // Clients compare the host they asked for with these entries, so both the address and the name
    // localhost are listed.
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // This relies on the subject key identifier added to the authority above.
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0, "server signature");

    DevCertificates result;
    // The authority's private key is not passed on; it is freed on return, so nothing more can be
    // signed with it.
    result.authority = QSslCertificate(toPem(ca.get()), QSsl::Pem);
    result.server = QSslCertificate(toPem(server.get()), QSsl::Pem);
    result.serverKey = QSslKey(toPem(serverKey.get()), QSsl::Ec, QSsl::Pem);
    // Qt's constructors report unreadable PEM as a null object and do not throw, so the test is
    // made here.
    check(!result.authority.isNull() && !result.server.isNull() && !result.serverKey.isNull(), "qt import");
    return result;
}

const DevCertificates &DevCertificates::ofThisProcess()
{
    // A failure throws out of the initialisation, and the next call tries again.
    static const DevCertificates certificates = generate();
    return certificates;
}

} // namespace korvath::devserver
