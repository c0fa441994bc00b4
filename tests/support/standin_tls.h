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

} // namespace tavlin::standin
