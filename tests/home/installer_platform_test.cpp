/*
 * Tests what a self-update rests on: whether an installer's signature is accepted, whether a
 * version text is a number, what the version line says and where a download is put. The signature
 * fixture makes two publishers and one installer file in a temporary folder. Its verify() passes
 * that same file each time, so the cases differ in the signature, the certificate or the bytes
 * last written. An empty result means accepted, any text a refusal.
 */
#include "core/home/installer_platform.h"
#include "core/home/self_update.h"
#include "standin/standin_tls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// A publisher and a stranger, each with a key and certificate made here with OpenSSL.
class InstallerSignatureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        m_publisher = standin::ensurePublisherFiles(path("publisher"), "Tavlin test publisher", &error);
        m_stranger = standin::ensurePublisherFiles(path("stranger"), "Someone else", &error);
        ASSERT_FALSE(m_publisher.cert.empty() || m_stranger.cert.empty()) << error;
        m_installer = QString::fromStdString(path("tavlinsetup.exe").string());
        write(m_installer, kInstaller);
    }

    std::filesystem::path path(const char *name) const { return std::filesystem::path(m_dir.path().toStdString()) / name; }
    // The bytes are on disk once f goes out of scope, before verify() is handed the file's name. A
    // failed open ends only this helper, not the test that called it.
    static void write(const QString &file, const std::string &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    QString verify(const std::string &signature, const std::filesystem::path &cert) const
    {
        return verifyInstallerSignature(m_installer, QByteArray::fromStdString(signature),
                                        {QString(), QString::fromStdString(cert.string())});
    }

    // The length is given because the literal holds a zero byte: 18 characters of text and 3 more
    // bytes make 21, while a plain C string would end at 18.
    const std::string kInstaller = std::string("MZ installer bytes\0\x01\x02", 21);
    QTemporaryDir m_dir;
    standin::PublisherFiles m_publisher, m_stranger;
    QString m_installer;
};

TEST_F(InstallerSignatureTest, OnlyTheConfiguredPublishersSignatureOverTheExactBytesIsAccepted)
{
    const std::string signature = standin::signDetached(m_publisher.key, kInstaller);
    ASSERT_FALSE(signature.empty());
    EXPECT_EQ(verify(signature, m_publisher.cert), QString());

    EXPECT_NE(verify(standin::signDetached(m_stranger.key, kInstaller), m_publisher.cert), QString())
        << "signed by someone else";
    EXPECT_NE(verify({}, m_publisher.cert), QString()) << "unsigned";
    EXPECT_NE(verify("not a signature", m_publisher.cert), QString()) << "garbage signature";
    EXPECT_NE(verify(signature, {}), QString()) << "no publisher configured";
    EXPECT_NE(verify(signature, path("missing.pem")), QString()) << "publisher certificate missing";
    EXPECT_NE(verify(signature, m_publisher.key), QString()) << "a key is not a certificate";

    write(m_installer, kInstaller + "x");
    EXPECT_NE(verify(signature, m_publisher.cert), QString()) << "tampered: one byte appended";
    // Starts again from the original, not from the file with the extra byte: index 3 turns from
    // 'i' (0x69) into 'h' (0x68) and the length stays 21.
    std::string flipped = kInstaller;
    flipped[3] ^= 1;
    write(m_installer, flipped);
    EXPECT_NE(verify(signature, m_publisher.cert), QString()) << "tampered: one bit changed";
    QFile::remove(m_installer);
    EXPECT_NE(verify(signature, m_publisher.cert), QString()) << "file gone";
}

TEST(SelfUpdateTest, BuildNumbersAreDecimalDigitsAroundWhiteSpace)
{
    // 99999999999 is all digits but more than an int can hold (2147483647), so it must give no
    // number rather than a wrapped one.
    const struct
    {
        const char *text;
        std::optional<int> number;
    } cases[] = {
        {"42", 42}, {" 42\n", 42}, {"\t0007\r\n", 7}, {"", std::nullopt}, {"  \n", std::nullopt},
        {"-3", std::nullopt}, {"+3", std::nullopt}, {"4 2", std::nullopt}, {"1.2", std::nullopt},
        {"<html>404</html>", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseBuildNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_EQ(versionLineText(12, 12), QStringLiteral("버전 12을 사용 중입니다."));
    EXPECT_EQ(versionLineText(12, 13), QStringLiteral("버전 13을 설치하여 사용하세요. (현재 버전 12 사용중)"));
}

TEST(SelfUpdateTest, TheDownloadFolderIsPrivateAndOutlivesTheProcessObjects)
{
    const QString folder = makePrivateDownloadFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    // The mask leaves out the owner's bits, which are not checked; a single bit for group or
    // others is enough to fail.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    const QString another = makePrivateDownloadFolder();
    EXPECT_NE(another, folder);
    // The function hands back only a path, with no object whose end would remove the folder, so
    // the test does it.
    QDir(folder).removeRecursively();
    QDir(another).removeRecursively();
}

} // namespace
} // namespace tavlin
