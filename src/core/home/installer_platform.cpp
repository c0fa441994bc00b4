/*
 * Decides whether an installer carries the configured publisher's signature and hands a file to
 * the system to open, with one implementation for Windows and one for other platforms. Windows has
 * WinVerifyTrust judge the embedded signature and then compares the signer's name; elsewhere
 * OpenSSL checks a detached SHA-256 signature against the key in the configured certificate. Both
 * functions return an empty string on success and the reason otherwise. They share no state and
 * launching checks no signature, so a caller has to verify first.
 */
#include "core/home/installer_platform.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
#else
#include <QProcess>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#endif

#include <memory>

namespace tavlin {

#ifdef _WIN32

namespace {

// The display name of the certificate that signed the file, after the trust check passed.
QString signerName(HANDLE stateData)
{
    // Index 0 picks the first signer and then that signer's own certificate, not one of its
    // issuers. Any step may give null, and the name is then empty.
    CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(stateData);
    CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0)
                                           : nullptr;
    CRYPT_PROVIDER_CERT *cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (!cert || !cert->pCert)
        return {};
    wchar_t name[512] = {};
    CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
    return QString::fromWCharArray(name);
}

} // namespace

QString verifyInstallerSignature(const QString &path, const QByteArray &,
                                 const InstallerPublisher &publisher)
{
    // Must come before the comparison below: signerName also returns an empty string when it finds
    // no certificate, and two empty names would match.
    if (publisher.name.isEmpty())
        return QStringLiteral("no publisher is configured");
    const std::wstring file = path.toStdWString();
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // Keeps the provider's state open after the call so that signerName can read the certificate
    // from it.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    QString error;
    // The status is negative on failure, so it is cast to unsigned and padded to eight hex digits,
    // as in 0x800b0100.
    if (status != ERROR_SUCCESS)
        error = QStringLiteral("the code signature does not verify (0x%1)")
                    .arg(quint32(status), 8, 16, QLatin1Char('0'));
    else if (signerName(data.hWVTStateData) != publisher.name)
        error = QStringLiteral("signed by someone other than the configured publisher");
    // Releases the state that the verify call opened, on success and failure alike. It has to
    // follow signerName, which reads that state.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return error;
}

QString launchExternalApp(const QString &path)
{
    const std::wstring file = path.toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), L"", L"", SW_SHOW));
    // ShellExecuteW reports success as a value above 32; a missing file gives 2 and so
    // "ShellExecute failed (2)".
    return result > 32 ? QString() : QStringLiteral("ShellExecute failed (%1)").arg(qint64(result));
}

#else

namespace {

// One deleter serves all four OpenSSL types, the overload being chosen by the pointer's type.
struct Free
{
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    void operator()(BIO *p) const { BIO_free(p); }
};

} // namespace

QString verifyInstallerSignature(const QString &path, const QByteArray &signature,
                                 const InstallerPublisher &publisher)
{
    if (publisher.certFile.isEmpty())
        return QStringLiteral("no publisher certificate is configured");
    if (signature.isEmpty())
        return QStringLiteral("the installer is not signed");
    QFile certFile(publisher.certFile);
    if (!certFile.open(QIODevice::ReadOnly))
        return QStringLiteral("the publisher certificate cannot be read: ") + certFile.errorString();
    const QByteArray pem = certFile.readAll();
    // The BIO reads straight from pem's memory without copying it, so pem must outlive it.
    std::unique_ptr<BIO, Free> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    std::unique_ptr<X509, Free> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    // A null key covers both text that is no PEM certificate and a certificate whose key cannot be
    // extracted.
    std::unique_ptr<EVP_PKEY, Free> key(cert ? X509_get_pubkey(cert.get()) : nullptr);
    if (!key)
        return QStringLiteral("the publisher certificate is not a PEM certificate");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the installer cannot be read: ") + file.errorString();
    std::unique_ptr<EVP_MD_CTX, Free> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return QStringLiteral("the signature check cannot start");
    QByteArray chunk;
    // Feeds the file in 64 KiB pieces, so a large installer is never held in memory whole.
    while (!(chunk = file.read(1 << 16)).isEmpty()) {
        if (EVP_DigestVerifyUpdate(ctx.get(), chunk.constData(), size_t(chunk.size())) != 1)
            return QStringLiteral("the signature check failed");
    }
    // An empty read ends the loop at the end of the file and on an error alike; only this tells a
    // failing disk from a wrong signature.
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("the installer cannot be read: ") + file.errorString();
    const int verified = EVP_DigestVerifyFinal(
        ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        size_t(signature.size()));
    // Only 1 means a match. Failures may be 0 or negative, so a plain truth test would accept some
    // of them.
    return verified == 1 ? QString() : QStringLiteral("the signature does not match the publisher");
}

QString launchExternalApp(const QString &path)
{
    // Success means only that xdg-open was started, not that it managed to open the file.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path})
               ? QString()
               : QStringLiteral("the system opener (xdg-open) could not be started");
}

#endif

} // namespace tavlin
