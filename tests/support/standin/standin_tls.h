#pragma once

#include <filesystem>
#include <string>

namespace tavlin::standin {

// The stand-in's own certificate authority and the server certificate it signs (for
// 127.0.0.1, localhost and standin.invalid, the name a proxy test reaches it by), as PEM files in the state folder. Made on first start, reused
// afterwards; the app trusts ca.pem through its configuration.
struct TlsFiles
{
    std::filesystem::path caCert;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
    // The same key and CA, the subject naming 127.0.0.1 but the alternative names only
    // another host: what a careless CA may hand out.
    std::filesystem::path misnamedCert;
};

// Loads or makes the files; an error text when that fails.
TlsFiles ensureTlsFiles(const std::filesystem::path &stateDir, std::string *error);

// A publisher's self-signed code-signing certificate and its private key, as PEM files in
// `dir` (made when missing): what the app is configured to trust for installers.
struct PublisherFiles
{
    std::filesystem::path cert;
    std::filesystem::path key;
};
PublisherFiles ensurePublisherFiles(const std::filesystem::path &dir, const std::string &commonName,
                                    std::string *error);

// The detached SHA-256 signature of `bytes` with the PEM private key; "" when signing fails.
std::string signDetached(const std::filesystem::path &keyFile, const std::string &bytes);

} // namespace tavlin::standin
