#pragma once

#include <filesystem>
#include <string>

namespace tavlin::standin {

// The stand-in's own certificate authority and the server certificate it signs (for
// 127.0.0.1 and localhost), as PEM files in the state folder. Made on first start, reused
// afterwards; the app trusts ca.pem through its configuration.
struct TlsFiles
{
    std::filesystem::path caCert;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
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
