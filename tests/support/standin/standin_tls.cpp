/*
 * Builds throwaway TLS and code-signing credentials with OpenSSL and keeps them as PEM files. The
 * two ensure functions share one pattern: return the paths when every file exists, otherwise make
 * P-256 keys, pass them through makeCert and write the results. makeCert fills in a certificate,
 * adds extensions through addExtension and signs last. signDetached works from a private key file
 * alone, such as the one ensurePublisherFiles writes. OpenSSL objects and open files are held by
 * unique_ptr, so early returns release them.
 */
#include "standin/standin_tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace tavlin::standin {

namespace {

// One deleter for all the handle types; overloading picks the matching release call. unique_ptr
// skips it for null, so a failed fopen never reaches fclose.
struct Free
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(FILE *p) const { std::fclose(p); }
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;
using FilePtr = std::unique_ptr<FILE, Free>;

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL whose keys to use: "hash" is computed from the subject's public
    // key and "keyid" is taken from the issuer, so both certificates must be filled in that far
    // before this call.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so ext is freed here whether or not adding worked; -1 appends
    // it.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

enum class CertUse { Ca, Server, CodeSigning };

// Without an issuer the certificate is self-signed, with its own name and key. altNames is used
// for CertUse::Server only. Returns null when an extension or the signature fails.
CertPtr makeCert(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey, CertUse use,
                 const char *altNames = "IP:127.0.0.1,DNS:localhost,DNS:standin.invalid")
{
    CertPtr cert(X509_new());
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from a day ago, so a clock slightly behind this one still accepts it, until 3650 days
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60L * 60 * 24);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 3650);
    X509_set_pubkey(cert.get(), key);
    // This points into the certificate, so the entries below change it directly and nothing needs
    // freeing.
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tavlin stand-in"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // The subject must be complete by now: for a self-signed certificate it is also copied as the
    // issuer name.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    bool ok = true;
    if (use == CertUse::Ca) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        // Server certificates refer to this identifier through their "keyid" extension.
        ok = ok && addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else if (use == CertUse::CodeSigning) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        ok = ok && addExtension(cert.get(), signer, NID_ext_key_usage, "codeSigning");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok = ok && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
        ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    // The signature covers all the fields above, so nothing may change after it.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        return nullptr;
    return cert;
}

bool writeCert(const std::filesystem::path &path, X509 *cert)
{
    FilePtr f(std::fopen(path.c_str(), "wb"));
    return f && PEM_write_X509(f.get(), cert) == 1;
}

bool writeKey(const std::filesystem::path &path, EVP_PKEY *key)
{
    FilePtr f(std::fopen(path.c_str(), "wb"));
    // No cipher or passphrase is given, so the key is stored unencrypted and signDetached can read
    // it without a prompt.
    return f && PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

} // namespace

TlsFiles ensureTlsFiles(const std::filesystem::path &stateDir, std::string *error)
{
    TlsFiles files{stateDir / "ca.pem", stateDir / "server.pem", stateDir / "server-key.pem",
                   stateDir / "server-misnamed.pem"};
    std::error_code ec;
    // One missing file is enough to remake all four, because they must come from the same CA. With
    // ec, a failed lookup counts as missing instead of throwing.
    if (std::filesystem::exists(files.caCert, ec) && std::filesystem::exists(files.serverCert, ec)
        && std::filesystem::exists(files.serverKey, ec) && std::filesystem::exists(files.misnamedCert, ec))
        return files;
    std::filesystem::create_directories(stateDir, ec);

    KeyPtr caKey(EVP_EC_gen("P-256"));
    KeyPtr serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        *error = "could not make keys";
        return {};
    }
    CertPtr ca = makeCert(caKey.get(), "Tavlin stand-in CA", 1, nullptr, nullptr, CertUse::Ca);
    CertPtr server = ca ? makeCert(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), CertUse::Server) : nullptr;
    // Shares serverKey, so server-key.pem fits either certificate. Serial 4 keeps it distinct from
    // serial 2 under the same CA.
    CertPtr misnamed = ca ? makeCert(serverKey.get(), "127.0.0.1", 4, ca.get(), caKey.get(), CertUse::Server,
                                     "DNS:elsewhere.invalid")
                          : nullptr;
    if (!server || !misnamed) {
        *error = "could not make certificates";
        return {};
    }
    if (!writeCert(files.caCert, ca.get()) || !writeCert(files.serverCert, server.get())
        || !writeCert(files.misnamedCert, misnamed.get())
        || !writeKey(files.serverKey, serverKey.get())) {
        *error = "could not write certificates to " + stateDir.string();
        return {};
    }
    // The CA key is not kept: a new server certificate comes with a new CA.
    return files;
}

PublisherFiles ensurePublisherFiles(const std::filesystem::path &dir, const std::string &commonName,
                                    std::string *error)
{
    PublisherFiles files{dir / "publisher.pem", dir / "publisher-key.pem"};
    std::error_code ec;
    // An existing pair is returned as it is; commonName matters only when a new one is made.
    if (std::filesystem::exists(files.cert, ec) && std::filesystem::exists(files.key, ec))
        return files;
    std::filesystem::create_directories(dir, ec);
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert = key ? makeCert(key.get(), commonName.c_str(), 3, nullptr, nullptr, CertUse::CodeSigning) : nullptr;
    if (!cert) {
        *error = "could not make the publisher certificate";
        return {};
    }
    if (!writeCert(files.cert, cert.get()) || !writeKey(files.key, key.get())) {
        *error = "could not write the publisher certificate to " + dir.string();
        return {};
    }
    return files;
}

std::string signDetached(const std::filesystem::path &keyFile, const std::string &bytes)
{
    FilePtr f(std::fopen(keyFile.c_str(), "rb"));
    KeyPtr key(f ? PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr) : nullptr);
    std::unique_ptr<EVP_MD_CTX, Free> ctx(EVP_MD_CTX_new());
    size_t size = 0;
    // The last call, given no buffer, only asks for the largest possible signature size.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSignUpdate(ctx.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestSignFinal(ctx.get(), nullptr, &size) != 1)
        return {};
    std::string signature(size, '\0');
    if (EVP_DigestSignFinal(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size) != 1)
        return {};
    // The final size can be smaller than the one asked for: a P-256 signature may take 70 bytes of
    // the 72 reserved, and the spare zero bytes must not stay in the result.
    signature.resize(size);
    return signature;
}

} // namespace tavlin::standin
